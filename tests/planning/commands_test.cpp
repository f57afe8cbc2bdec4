/*
 * Tests how commands run through a router: what is sent to the remote partner, what marks the case
 * as modified, how often the slices render and how undo steps travel as text. Some tests add rows
 * to the fixture's router and run it, others go through the document's own commands. Both share
 * one recording partner, which is cleared, together with the modified flag, wherever a loop judges
 * each command by itself.
 */
#include <QCoreApplication>
#include <set>

#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/render_requests.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;
using testing::Pair;

// Keeps what is sent, in order; of a command only the id and the state are kept, so the tests
// cannot see the object or text that went with it.
struct RecordingPartner final : IRemoteMirror {
  std::vector<std::pair<oxaGuiCommand, int>> commands;
  std::vector<std::string> actions;

  void sendRemoteGuiCommand(oxaGuiCommand command, int state, const ON_UUID&, oxaGuiCommand,
                            const QString&) override {
    commands.emplace_back(command, state);
  }
  void sendRemoteAction(const std::string& text) override { actions.push_back(text); }
};

// A table of its own, so that the rows here do not meet the program's.
class Commands : public PlanningTest {
 protected:
  Commands() { doc.surroundings().remoteMirror = &partner; }
  void addFinishing(oxaGuiCommand id) {
    router.add({id, [](Command&) { return Ending::Finish; }});
  }

  RecordingPartner partner;
  CommandRouter router{doc};
};

TEST_F(Commands, AreMirroredAndModifyTheCaseAsTheirKindDemands) {
  for (const auto id : {ShowImplant, ShowDentalSpline, ResetViews, ImplantInsert, ImplNextLength})
    addFinishing(id);
  // A handler that ends with Stop is neither mirrored nor marks the case, as the last row of the
  // table expects.
  router.add({Segmentation, [](Command&) { return Ending::Stop; }});

  const struct {
    oxaGuiCommand id;
    bool mirrored, modifies;
  } cases[] = {
      {ShowImplant, true, false},   {ShowDentalSpline, true, false}, {ResetViews, true, false},
      {ImplantInsert, false, true}, {ImplNextLength, true, true},    {ImplantDelete, true, true},
      {VRShortCut1, true, false},   {VoxelEditor, false, false},     {Segmentation, false, false},
  };
  // ImplantDelete, VRShortCut1 and VoxelEditor have no row in this router, yet are judged like the
  // rest: mirroring and marking do not depend on a handler being there.
  for (const auto& [id, mirrored, modifies] : cases) {
    partner.commands.clear();
    session.SetModifiedFlag(false);
    router.execute({id, kCommandOn});
    EXPECT_EQ(!partner.commands.empty(), mirrored) << guiCommandToStdString(id);
    EXPECT_EQ(session.isModified(), modifies) << guiCommandToStdString(id);
  }
}

// Every id, with a row that finishes: the two lists are the published ones, by number.
TEST_F(Commands, EveryCommandIsMirroredAndMarksTheCaseAsListed) {
  const std::set<int> notMirrored = {13, 33, 35, 36, 37, 38, 40, 41, 42, 44, 48, 49, 52, 53, 76, 85,
                                     148, 159, 174, 175, 178, 183, 184, 185, 187, 196, 197, 199,
                                     227, 252, 253, 254, 255, 268, 270, 271, 272, 273, 274, 275,
                                     280, 285, 286, 291, 292, 294, 295, 296, 309, 316, 317, 318,
                                     // Sent by its own step, and a fit is sent as its start.
                                     301, 24};
  // The exports save what they mark themselves.
  std::set<int> displayOnly = {40, 41, 167, 177, 178, 212, 234, 235, 236, 238, 243};
  for (int id = 115; id <= 139; ++id) displayOnly.insert(id);
  // Opening a step, or its button's look, changes nothing that is saved: an approval that changes
  // the step's state marks the case in its handler.
  displayOnly.insert({2, 172, 263, 264, 265});

  for (int id = 0; id < static_cast<int>(NoGuiCommand); ++id) {
    const auto command = static_cast<oxaGuiCommand>(id);
    addFinishing(command);
    partner.commands.clear();
    session.SetModifiedFlag(false);
    router.execute({command, kCommandOn});
    // A command that goes out under another id is not sent as itself: ReferenceFit is announced as
    // ReferenceFitStarted, so it counts as not mirrored here.
    const bool sentAsItself = !partner.commands.empty() && partner.commands[0].first == command;
    EXPECT_EQ(sentAsItself, !notMirrored.contains(id)) << id;
    EXPECT_EQ(session.isModified(), !displayOnly.contains(id)) << id;
  }
}

TEST_F(Commands, AReplayIsNotSentBackButAFitIsAlwaysAnnounced) {
  addFinishing(ShowGrid);
  addFinishing(ReferenceFit);
  router.execute({.id = ShowGrid, .state = kCommandOn, .mirrorToPartner = false});
  router.execute({.id = ReferenceFit, .state = kCommandOn, .mirrorToPartner = false});
  EXPECT_THAT(partner.commands, ElementsAre(Pair(ReferenceFitStarted, kCommandOn)));
}

TEST_F(Commands, OnlyTwoIsOnAndAToggleInverts) {
  bool grid = false;
  router.addSwitch(
      ShowGrid, [&] { return grid; }, [&](bool on) { grid = on; });
  // The order matters, as each toggle starts from the value before it: 2 gives on, 1 gives off
  // although it is not zero, then -1 turns off to on and the next -1 on to off.
  for (const auto& [state, expected] : {std::pair{2, true}, {1, false}, {-1, true}, {-1, false}}) {
    router.run({ShowGrid, state});
    EXPECT_EQ(grid, expected) << state;
  }
  // The toggle is sent as the state it led to, so the partner is told "off" rather than to invert.
  EXPECT_THAT(partner.commands.back(), Pair(ShowGrid, kCommandOff));
}

TEST_F(Commands, AnUnknownIdChangesNothing) {
  const test::CapturedDiagnostics diagnostics;
  for (const int id : {26, 355, 400, -7}) EXPECT_FALSE(doc.executeCommand(oxaGuiCommand(id)));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("unknown command400\n"));
  EXPECT_FALSE(session.isModified());
  EXPECT_TRUE(partner.commands.empty());
}

TEST_F(Commands, NestedCommandsRenderOnceButADialogDoesNotHoldTheRenderUp) {
  int renders = 0, rendersUnderDialog = -1;
  const QObject owner;
  doc.ui().subscribe(Refresh::RenderSlices, &owner, [&] { ++renders; });
  addFinishing(ImplNextLength);
  router.add({ImplNextDiameter, [&](Command& command) {
                router.execute({ImplNextLength});
                router.execute({ImplNextLength});
                // A dialog's own event loop, as long as it takes the queue to deliver.
                if (command.on) test::awaitDelivery(doc.ui());
                rendersUnderDialog = renders;
                return Ending::Finish;
              }});

  // Three commands finish here, two of them inside the first, and nothing renders until the queue
  // delivers: 0 renders inside, 1 afterwards.
  router.run({ImplNextDiameter, kCommandOff});
  EXPECT_EQ(rendersUnderDialog, 0);
  test::awaitDelivery(doc.ui());
  EXPECT_EQ(renders, 1);

  // Waiting inside the handler delivers the render of the two inner commands at once, so the count
  // goes from 1 to 2 before the outer command ends.
  router.run({ImplNextDiameter, kCommandOn});
  EXPECT_EQ(rendersUnderDialog, 2);
}

struct Marked : oxaUndoCommandBase {
  Marked(oxaUndoKind kind, std::string_view text = {}) : oxaUndoCommandBase(kind), payload(text) {}
  void writeToStream(std::ostream& stream) const override {
    oxaUndoCommandBase::writeToStream(stream);
    stream << payload;
  }
  std::string payload;
};

TEST_F(Commands, AnUndoStepReachesThePartnerByteForByte) {
  // The length is given because the text holds a zero byte, at which a plain C string would end;
  // the leading space would be lost to a reader that skips white space.
  const std::string payload(" \0\n1", 4);
  doc.workflow().pushUndoCommand(std::make_unique<Marked>(UndoChangeColor));
  doc.workflow().pushUndoCommand(std::make_unique<Marked>(UndoXForm, payload));
  // Two steps were pushed but one action arrived: the colour step is not sent this way.
  ASSERT_THAT(partner.actions, ElementsAre(testing::StartsWith("2001 ")));

  UndoActionReaders readers;
  readers.add(UndoXForm, [](std::string_view text) {
    return text.empty() ? nullptr : std::make_unique<Marked>(UndoXForm, text);
  });
  const auto rebuilt = readers.createActionFromStream(partner.actions[0]);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(static_cast<Marked&>(*rebuilt).payload, payload);
  // 2007 has no reader here, and the reader added for UndoXForm returns null when no payload is
  // left.
  for (const char* text : {"", "x", "2001", "2001 7", "2001 7 ", "2007 3 abc"}) {
    EXPECT_FALSE(readers.createActionFromStream(text)) << text;
  }
}

TEST_F(Commands, BrickAndMarkersGoTogetherByTheBricksSwitchAndMoveOnlyInTheirStep) {
  CaseOptions& options = session.options();
  options.m_bShowReference = true;
  options.m_bShowRefMarker = false;
  // No state is given, so the command inverts, and the brick's flag decides: shown becomes hidden
  // for both, though the markers were hidden already.
  doc.executeCommand(ShowReferenceRefMarker);
  EXPECT_FALSE(options.m_bShowReference || options.m_bShowRefMarker) << "the brick was shown";
  doc.executeCommand(ShowReferenceRefMarker);
  EXPECT_TRUE(options.m_bShowReference && options.m_bShowRefMarker);
  EXPECT_FALSE(options.m_bMoveBrickAllowed || options.m_bMoveReferenceAllowed);

  // With this step active, switching on also allows moving and switching off takes it back; above,
  // the same pair was shown but stayed fixed.
  stepBar.active = Reference;
  doc.executeCommand(ShowReferenceRefMarker, kCommandOn);
  EXPECT_TRUE(options.m_bMoveBrickAllowed && options.m_bMoveReferenceAllowed);
  doc.executeCommand(ShowReferenceRefMarker, kCommandOff);
  EXPECT_FALSE(options.m_bMoveBrickAllowed || options.m_bMoveReferenceAllowed);
}

}  // namespace
