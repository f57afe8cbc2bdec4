/*
 * Runs two sides of a remote session in one process and checks that what one side changes appears
 * in the other's case. The fixture opens one case twice, so both documents know the same object
 * ids. A Program gives a document a shell that queues outgoing messages, a mirror that fills the
 * queue and a replay that applies what arrives. deliverTo carries the queue across, and nothing
 * reaches the other side before it is called. Many cases end by checking that the receiver's own
 * queue is still empty, since a replay that was mirrored back would go round between the partners.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>

#include <vtkPolyData.h>

#include <vtkCamera.h>
#include <vtkRenderer.h>
#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "app/remote/nerve_message.h"
#include "app/remote/remote_mirror.h"
#include "app/remote/remote_replay.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "comm/remote/remote_envelope.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/window_interfaces.h"
#include "support/commands/application_event.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/fake_shell.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/sample_implant.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "views/view_group.h"
#include "widgets/image/image_viewer.h"
#include "widgets/nerves/nerve_widget.h"

namespace test {
namespace {

/// One program's side of a session: its case, its shell and what it sends.
struct Program {
  // Puts the document into a session and connects it to this side's shell and mirror. Edits made
  // to the document before a Program exists for it are therefore not queued in this shell.
  explicit Program(ViewedDocument& viewed) : viewed(viewed) {
    shell->inSession = true;
    viewed.doc.account().shell = shell;
    viewed.doc.surroundings().remoteMirror = &mirror;
    mirror.setMirroring(true);
  }
  // The document outlives this object, so its pointer to the mirror has to go before the mirror
  // does.
  ~Program() { viewed.doc.surroundings().remoteMirror = nullptr; }

  /// Hands what this side has queued to `other`, as its poll would, in the session `sessionId`.
  void deliverTo(Program& other, const QString& sessionId = "session") {
    // The queue is taken out whole and left empty before the first message is handled. A later
    // count of remoteMessages is then of new messages alone.
    for (const std::string& message : std::exchange(shell->remoteMessages, {})) {
      // A message that dispatchRemoteMessage turns into no event is passed over, and the ones
      // behind it are still handled.
      if (auto event = dispatchRemoteMessage(message, sessionId)) other.replay.handle(*event);
    }
  }

  // Null when the id belongs to no object of this case or to one that is not an oxaPolyData, so
  // the tests use it to ask whether an object is there.
  oxaPolyData* find(const ON_UUID& id) const {
    return dynamic_cast<oxaPolyData*>(viewed.doc.session().model().findObjectByUuid(id));
  }

  ViewedDocument& viewed;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  // Members are built in the order of their declaration: the replay takes the mirror and has to
  // stand after it.
  RemoteMirror mirror{viewed.doc};
  ::RemoteReplay replay{viewed.doc, mirror};
};

/// Runs `deliver` in the application's event loop, as the program's poll runs it, and tells
/// whether it quit the program. A quit asked for outside that loop would be kept by Qt and end
/// every later loop of the run at once.
bool quitsTheProgram(const std::function<void()>& deliver) {
  // Both timers have this object as their context. When `deliver` quits, the second timer may
  // still be pending, and it is dropped when the object goes out of scope instead of firing in a
  // later loop.
  const QObject scope;
  QTimer::singleShot(0, &scope, [&] {
    deliver();
    // Reached only when `deliver` has not quit: the loop ends as soon as it turns after a quit.
    QTimer::singleShot(0, &scope, [] { QCoreApplication::exit(1); });
  });
  // A quit ends the loop with 0, and the fallback timer ends it with 1, so the return value alone
  // tells the two apart.
  return QCoreApplication::exec() == 0;
}

// Two documents of one saved case, a and b, with a box mesh whose id is the same in both. The
// fixture has the name of the class under test, which is why Program writes that class as
// ::RemoteReplay.
class RemoteReplay : public testing::Test {
 protected:
  // The order matters: the mesh is added to a before a is reopened as b, so that b gets the object
  // with its id. A mesh added afterwards would exist on one side only.
  RemoteReplay() {
    a.showPhantom();
    const Point3f c(ViewedDocument::kPhantomCentre);
    // A cube of edge 8, 4 to either side of the phantom's centre.
    const CFlatMesh mesh = boxMesh(c - Vec3f(4, 4, 4), c + Vec3f(4, 4, 4));
    id = a.doc.objects()
             .addPolyData(meshToPolyData(&mesh), "CommonLJ", QColor(0, 200, 0))
             ->ModelObjectId();
    b = a.reopen(folder.path());
    environment.catalogue = &catalogue;
    environment.prompts = &a.prompts;
  }

  /// Both sides plan the lower jaw with the sample catalogue.
  void planImplants() {
    // Tests that insert the sample implant call this first, so that both sides are in editing mode
    // on the same jaw when the insertion is made or arrives.
    for (ViewedDocument* side : {&a, b.get()}) {
      side->doc.session().setMode(kEditingMode, false, false);
      side->doc.session().setCurrentJaw(kLowerJaw);
    }
  }

  /// The sample's 4 by 10 at tooth 36, at its place on the arch.
  static oxaImplant* insertSample(ViewedDocument& side) {
    // Quadrant 3 and position 6 are tooth 36. The result can be null, which the callers check
    // before they use it.
    return side.doc.implants().insertImplantFromDescription(3, 6, kSampleImplant,
                                                            ImplantPlanner::Standing::ByCaller);
  }

  static void expectSamePlacement(const oxaImplant& one, const oxaImplant& other) {
    const ON_Xform first = one.getPlacement();
    const ON_Xform second = other.getPlacement();
    // Walks the 4 by 4 matrix by one index: 7 is row 1, column 3. The comparison is exact, so a
    // placement has to cross the session without being rounded.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(first.m_xform[i / 4][i % 4], second.m_xform[i / 4][i % 4]);
    }
  }

  ScratchFolder folder;
  ScopedImplantEnvironment environment;
  ViewedDocument a;
  std::unique_ptr<ViewedDocument> b;
  ON_UUID id;
  // Reads the prompts of a, so it has to be declared after a.
  Catalogue catalogue = buildRepositories({}, a.prompts, sampleCataloguePath());
};

TEST_F(RemoteReplay, AMoveInOneProgramPutsTheObjectThereInTheOther) {
  Program first(a);
  Program second(*b);
  ASSERT_TRUE(second.find(id));
  // Switched off beforehand so that the end of the test can tell "left as found" from "switched on
  // after the replay".
  second.mirror.setMirroring(false);

  const ON_Xform moved = ON_Xform::Translation(ON_3dVector(3, -2, 1.5));
  // The same matrix goes out twice, with a view and the last flag set, then without either. It is
  // a place and not a step: after both messages x has to be 3, not 6.
  sendRemoteXForm(a.doc, id, moved, ViewType::Axial, 0, true);
  sendRemoteXForm(a.doc, id, moved, ViewType::Unassigned, 0, false);
  a.doc.objects().setObjectTransformByUuid(id, moved, ViewType::Unassigned);
  first.deliverTo(second);

  const ON_Xform there = getObjectUserDataXform(second.find(id));
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(there.m_xform[row][column], moved.m_xform[row][column]) << row << column;
    }
  }
  // Replayed with mirroring paused and left as found: nothing goes back.
  EXPECT_TRUE(second.shell->remoteMessages.empty());
  EXPECT_FALSE(second.mirror.isMirroring());
}

TEST_F(RemoteReplay, ARemovedObjectLeavesTheOtherCaseAndComesBackWithItsRestore) {
  Program first(a);
  Program second(*b);
  // Receives the removed object and its attributes. The restore below needs both, the object
  // itself and the layer index it had.
  ONX_Model_Object record;
  a.doc.objects().removeObjectById(record, id);
  first.deliverTo(second);
  EXPECT_FALSE(second.find(id));

  ASSERT_TRUE(
      a.doc.objects().restoreObject(record.m_object.get(), record.m_attributes.m_layer_index));
  // The delivery above emptied the queue, so this one message comes from the restore.
  ASSERT_EQ(first.shell->remoteMessages.size(), 1u);
  EXPECT_THAT(first.shell->remoteMessages[0], testing::StartsWith("UnRemoveObject="));
  first.deliverTo(second);
  // Found under the same id as before, so later messages about the object still reach it.
  EXPECT_TRUE(second.find(id));
  EXPECT_TRUE(second.shell->remoteMessages.empty());
}

TEST_F(RemoteReplay, NothingOfAnotherOrAnEndedSessionChangesTheCase) {
  Program first(a);
  Program second(*b);
  const ON_Xform before = getObjectUserDataXform(second.find(id));
  // Compares the sixteen numbers of the matrix in one run, starting from its first element, with
  // the state before the first message.
  const auto unchanged = [&] {
    const ON_Xform now = getObjectUserDataXform(second.find(id));
    return std::equal(&now.m_xform[0][0], &now.m_xform[0][0] + 16, &before.m_xform[0][0]);
  };
  const ON_Xform moved = ON_Xform::Translation(ON_3dVector(5, 0, 0));

  sendRemoteXForm(a.doc, id, moved, ViewType::Unassigned, 0, false);
  // The move itself is valid; just the session it is delivered in differs from its own.
  first.deliverTo(second, "another session");
  EXPECT_TRUE(unchanged());

  // A leave in the name of somebody else is no leave.
  second.replay.handle(*dispatchRemoteMessage("leaveSession=1003", "session"));
  EXPECT_TRUE(second.shell->inSession);
  EXPECT_TRUE(quitsTheProgram([&] {
    // "leaveSession=" has 13 characters and "partner" 7, so 21 takes in the closing zero byte.
    // Without the length the string would end before that byte.
    second.replay.handle(
        *dispatchRemoteMessage(std::string("leaveSession=partner\0", 21), "session"));
  }));
  EXPECT_FALSE(second.shell->inSession);
  EXPECT_FALSE(second.mirror.isMirroring());

  // Sent after the leave and delivered under the right session id. It still has to be without
  // effect, because the receiver is no longer in the session.
  sendRemoteXForm(a.doc, id, moved, ViewType::Unassigned, 0, false);
  first.deliverTo(second);
  EXPECT_TRUE(unchanged());
  EXPECT_FALSE(second.mirror.isMirroring());
}

TEST_F(RemoteReplay, TheOwnersLeaveClosesTheProgramOfTheGuestWithoutItsChanges) {
  // Stands in for the main window and notes whether it was told to close.
  struct Window : IWindowShell {
    void ForceToClose() override { closed = true; }
    bool closed = false;
  } window;
  b->doc.surroundings().window = &window;
  Program second(*b);
  const std::string leave("leaveSession=partner\0", 21);

  // On the own case the program stays.
  b->doc.account().userId = b->doc.session().getUserID();
  // Set so that a leave which threw the changes away would show in the check of the flag below.
  b->doc.session().SetModifiedFlag(true);
  EXPECT_FALSE(
      quitsTheProgram([&] { second.replay.handle(*dispatchRemoteMessage(leave, "session")); }));
  EXPECT_FALSE(window.closed);
  EXPECT_TRUE(b->doc.session().isModified());

  // On the owner's, what it had is the owner's to save.
  second.shell->inSession = true;
  // Adding a character makes the account's id differ from that of the case's user, whatever that
  // id is, so b now counts as a guest on the owner's case. The session was ended by the first
  // leave and had to be opened again just above.
  b->doc.account().userId = b->doc.session().getUserID() + "7";
  EXPECT_TRUE(
      quitsTheProgram([&] { second.replay.handle(*dispatchRemoteMessage(leave, "session")); }));
  // For the guest the window is closed and the modified flag is cleared, so that closing has no
  // changes left to ask about.
  EXPECT_TRUE(window.closed);
  EXPECT_FALSE(b->doc.session().isModified());
  EXPECT_FALSE(second.shell->inSession);
  EXPECT_THAT(b->prompts.text(), testing::HasSubstr("Your remote partner left the session."));
  // The window is local to this test while b lives on until the fixture is destroyed.
  b->doc.surroundings().window = nullptr;
}

TEST_F(RemoteReplay, AColourArrivesWithItsTextAndOnlyForwardedCommandsRun) {
  Program first(a);
  Program second(*b);
  // The colour travels as the command's text, "255;128;0" for red, green and blue. A replay that
  // passed on the command without its text would have no colour to set.
  a.doc.executeCommand(oxaGuiCommand::eSetObjectColor, kCommandOn, id, oxaGuiCommand::NoGuiCommand,
                       true, "255;128;0");
  EXPECT_EQ(a.doc.session().model().getObjectColor(first.find(id)), ON_Color(255, 128, 0));
  // One edit has to give one message; a second would make the partner run the command twice.
  ASSERT_EQ(first.shell->remoteMessages.size(), 1u);
  first.deliverTo(second);
  EXPECT_EQ(b->doc.session().model().getObjectColor(second.find(id)), ON_Color(255, 128, 0));

  const CapturedDiagnostics diagnostics;
  const std::string nil = ON_UuidToString(ON_nil_uuid);
  for (const char* name : {"SetLanguage", "ExportCAD"}) {
    const std::string payload = guiCommandPayload(name, 2, nil, "NoGuiCommand", "de");
    // The messages belong to the running session, so it is the command itself that is refused. The
    // refusal has to appear in the diagnostics under the command's name.
    second.replay.handle(*dispatchRemoteMessage("GuiCommand=" + payload, "session"));
  }
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("remote command not run: SetLanguage"));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("remote command not run: ExportCAD"));
  EXPECT_TRUE(second.shell->remoteMessages.empty());
}

TEST_F(RemoteReplay, AnImplantsColourArrivesAndStaysWithTheSavedCase) {
  planImplants();
  Program first(a);
  Program second(*b);
  oxaImplant* mine = insertSample(a);
  ASSERT_TRUE(mine);
  // The implant has to exist on the other side before a colour for it can arrive, hence a delivery
  // of its own.
  first.deliverTo(second);
  // Addressed by the id of the implant's mesh, not by that of the implant.
  a.doc.executeCommand(oxaGuiCommand::eSetObjectColor, kCommandOn, mine->mesh.ModelObjectId(),
                       oxaGuiCommand::NoGuiCommand, true, "255;128;0");
  first.deliverTo(second);
  const oxaImplant* theirs = b->doc.implants().findImplantByPosition(3, 6);
  ASSERT_TRUE(theirs);
  // The colour is read in two ways, from the mesh itself and through the model, and the two have
  // to agree.
  EXPECT_EQ(theirs->mesh.color(), ON_Color(255, 128, 0));
  EXPECT_EQ(b->doc.session().model().getObjectColor(&theirs->mesh), ON_Color(255, 128, 0));

  // Saves b under another folder and opens it again, which shows that the colour is part of the
  // stored case and not just of the picture on the screen.
  const auto reopened = b->reopen(folder.path() / "partner");
  const oxaImplant* saved = reopened->doc.implants().findImplantByPosition(3, 6);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->mesh.color(), ON_Color(255, 128, 0));
}

TEST_F(RemoteReplay, AnImplantsNewKitAndToothArriveAndAShortTextChangesNothing) {
  Program first(a);
  Program second(*b);
  // The implant is put into b alone. The sender makes its message from the object it is given, so
  // a needs no implant of its own here.
  const auto implant = std::make_shared<oxaImplant>(3, 5);
  getOxaUserData(&implant->mesh);
  b->doc.session().model().addObject(implant);
  const ON_UUID implantId = implant->ModelObjectId();
  oxaImplant* theirs = implant.get();
  // The numbers as the other side has them after its change.
  first.mirror.sendRemoteImplantNumbers(*theirs);
  // Six fields parted by semicolons: quadrant, position, id, kit, 0 and abutment type. The kit has
  // a blank before it, which the reading side has to accept.
  EXPECT_EQ(first.shell->remoteMessages.at(0),
            "setImplantNumbers=3;5;" + ON_UuidToString(implantId) + "; " +
                std::to_string(theirs->getSurgicalKitEnum()) + ";0;" +
                std::to_string(theirs->getAbutmentType()));
  // Moves the receiver's implant to tooth 46, so that the 3;5 in the message has something to
  // change. Otherwise 35 would be found even if nothing had been applied.
  theirs->quadrant = 4;
  theirs->position = 6;
  first.deliverTo(second);
  EXPECT_EQ(theirs->getFdiNumber(), 35);

  // One field short: five instead of six. The tooth stays 35 although the text names 46, so
  // nothing is applied before the fields have been counted.
  second.replay.applyRemoteImplantNumbers("4;6;" + ON_UuidToString(implantId) + ";0;0");
  EXPECT_EQ(theirs->getFdiNumber(), 35);

  // A kit that this catalogue lacks is not taken in silence, nor is another put in its place.
  const int kit = theirs->getSurgicalKitEnum();
  // The unknown kit does not hold up the rest: the tooth becomes 46, the kit keeps its old number,
  // and the user is told which kit is missing.
  second.replay.applyRemoteImplantNumbers("4;6;" + ON_UuidToString(implantId) + "; 98765;0;" +
                                          std::to_string(theirs->getAbutmentType()));
  EXPECT_EQ(theirs->getFdiNumber(), 46);
  EXPECT_EQ(theirs->getSurgicalKitEnum(), kit);
  EXPECT_THAT(b->prompts.text(),
              testing::HasSubstr("surgical kit 98765 for implant 46, which your catalogue"));
}

TEST_F(RemoteReplay, ANewImplantArrivesWithItsIdsWhereItStandsAndFollowsItsDrag) {
  planImplants();
  Program first(a);
  Program second(*b);
  oxaImplant* mine = insertSample(a);
  ASSERT_TRUE(mine);
  first.deliverTo(second);
  oxaImplant* theirs = b->doc.implants().findImplantByPosition(3, 6);
  ASSERT_TRUE(theirs);
  // Implant and mesh have an id each, and both have to match. The drag below names the mesh's id,
  // and a partner that made its own ids would not find it.
  EXPECT_EQ(theirs->ModelObjectId(), mine->ModelObjectId());
  EXPECT_EQ(theirs->mesh.ModelObjectId(), mine->mesh.ModelObjectId());
  EXPECT_EQ(theirs->getOrderCode(), "SMP-ST-40-100");
  expectSamePlacement(*mine, *theirs);

  // The translation stands on the left, so it is applied after the placement and moves the implant
  // along the axes of the case, not along its own.
  const ON_Xform dragged = ON_Xform::Translation(ON_3dVector(1, -0.5, 2)) * mine->getPlacement();
  sendRemoteXForm(a.doc, mine->mesh.ModelObjectId(), dragged, ViewType::Axial, 0, true);
  sendRemoteXForm(a.doc, mine->mesh.ModelObjectId(), dragged, ViewType::Unassigned, 0, false);
  a.doc.objects().setObjectTransformByUuid(mine->mesh.ModelObjectId(), dragged,
                                           ViewType::Unassigned);
  // Taken after the insertion has arrived and before the drag does, so that a higher serial can
  // come from the drag alone.
  const std::uint64_t checked = b->doc.nerves().detector().lastSerial();
  first.deliverTo(second);
  // The drag was sent as two messages with the full placement. Ending where a ends shows that the
  // second does not move the implant again.
  expectSamePlacement(*mine, *theirs);
  EXPECT_TRUE(second.shell->remoteMessages.empty());
  // The partner's warning about the canals is of the implant where it now stands.
  EXPECT_GT(b->doc.nerves().detector().lastSerial(), checked);
}

TEST_F(RemoteReplay, AnArticleTheCatalogueLacksLeavesTheImplantAtTheToothAsItWas) {
  planImplants();
  Program second(*b);
  oxaImplant* before = insertSample(*b);
  ASSERT_TRUE(before);
  const ON_UUID id = before->ModelObjectId();
  const ON_Xform placement = before->getPlacement();
  // b is in the session while the sample is inserted, so that insertion may be waiting here. With
  // the queue cleared, the last check of this test speaks of the replay alone.
  second.shell->remoteMessages.clear();
  // Names tooth 3;6, where the sample stands, and fresh ids, so the article is what the receiver
  // cannot accept. A replay that removed the old implant before looking up the new one would leave
  // the tooth empty.
  const std::string unknown = "InsertNewImplant=Nobody;None;10.0;4.0;3;6;1;2;3;" +
                              ON_UuidToString(ON_CreateUuid()) + ";" +
                              ON_UuidToString(ON_CreateUuid()) + ";;NOT-IN-CATALOGUE;";
  second.replay.handle(*dispatchRemoteMessage(unknown, "session"));

  oxaImplant* after = b->doc.implants().findImplantByPosition(3, 6);
  // The same object and not an equal one: pointers that other parts hold stay valid.
  ASSERT_EQ(after, before);
  EXPECT_EQ(after->ModelObjectId(), id);
  EXPECT_EQ(after->getCompany(), kSample);
  EXPECT_EQ(after->getOrderCode(), "SMP-ST-40-100");
  expectSamePlacement(*after, *before);
  // The placement was copied before the message arrived; row 0, column 3 is the x part of its
  // translation.
  EXPECT_EQ(after->getPlacement().m_xform[0][3], placement.m_xform[0][3]);
  EXPECT_THAT(
      b->prompts.text(),
      testing::HasSubstr("Remote insertion of an Implant of type Nobody None 10.0 4.0 failed"));

  // Too few fields, or an id that another object of the case has, change nothing either.
  second.replay.handle(*dispatchRemoteMessage("InsertNewImplant=Nobody;None;10.0", "session"));
  // The article is in the catalogue and tooth 46 is free. What stands in the way is the implant
  // id, which already belongs to the implant at 36.
  const std::string taken = "InsertNewImplant=" + std::string(kSample) +
                            ";Straight;10.0;4.0;4;6;1;2;3;" + ON_UuidToString(id) + ";" +
                            ON_UuidToString(ON_CreateUuid()) + ";;SMP-ST-40-100;";
  second.replay.handle(*dispatchRemoteMessage(taken, "session"));
  EXPECT_FALSE(b->doc.implants().findImplantByPosition(4, 6));
  EXPECT_TRUE(second.shell->remoteMessages.empty());
}

TEST_F(RemoteReplay, TheAbutmentsSizesArriveWithoutAFocusedView) {
  planImplants();
  Program second(*b);
  oxaImplant* implant = insertSample(*b);
  ASSERT_TRUE(implant);
  // This message is binary after the equals sign: four doubles, an id of 16 bytes and eight zero
  // bytes, 56 bytes together. Such numbers contain zero bytes, so it has to be handled by its
  // length and not as text that ends at the first zero.
  std::string message = "SetAbutmentParms=";
  for (const double value : {4.5, 2.0, 3.0, 15.0}) {
    message.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  const ON_UUID id = implant->ModelObjectId();
  message.append(reinterpret_cast<const char*>(&id), sizeof id);
  message.append(std::string(8, '\0'));
  second.replay.handle(*dispatchRemoteMessage(message, "session"));
  // The values come back in the order they were appended: diameter, first length, second length,
  // angle.
  EXPECT_DOUBLE_EQ(implant->getDiamAbutment(), 4.5);
  EXPECT_DOUBLE_EQ(implant->getLength1Abutment(), 2.0);
  EXPECT_DOUBLE_EQ(implant->getLength2Abutment(), 3.0);
  EXPECT_DOUBLE_EQ(implant->getAngleAbutment(), 15.0);
}

TEST_F(RemoteReplay, ASliceArrivesInItsViewAndTheMouseSwitchHoldsOnlyInTheSession) {
  Program second(*b);
  second.mirror.setMirroring(false);
  CTarveluneView* axial = b->doc.sliceViews().getAxialView();
  ASSERT_TRUE(axial);
  // Three slices on from the present one, so a message that was ignored cannot pass by chance.
  const int slice = axial->getImageViewer()->getCurrentSlice() + 3;
  second.replay.handle(
      *dispatchRemoteMessage("SetSliceNumber=" + std::to_string(slice) + " 0", "session"));
  EXPECT_EQ(axial->getImageViewer()->getCurrentSlice(), slice);
  EXPECT_FALSE(second.mirror.isMirroring());

  // A mouse position switches mirroring on in the receiver, but not when it comes from another
  // session. The same message is sent both times, so the session id makes the difference.
  second.replay.handle(*dispatchRemoteMessage("setMousePos=1;2", "another session"));
  EXPECT_FALSE(second.mirror.isMirroring());
  second.replay.handle(*dispatchRemoteMessage("setMousePos=1;2", "session"));
  EXPECT_TRUE(second.mirror.isMirroring());
}

TEST_F(RemoteReplay, TheCameraOfATurnedViewArrivesInTheSameView) {
  Program first(a);
  Program second(*b);
  CTarveluneView* mine = a.doc.sliceViews().getVolumeView();
  CTarveluneView* theirs = b->doc.sliceViews().getVolumeView();
  ASSERT_TRUE(mine && theirs);
  vtkCamera* camera = mine->getRenderer()->GetActiveCamera();
  // Turned about two axes, so that the partner's untouched camera cannot already stand at the
  // expected place.
  camera->Azimuth(30);
  camera->Elevation(10);
  // No mouse turns the view here, so the signal is raised by hand. One signal has to queue one
  // message.
  emit a.views.group().cameraMoved(mine, false);
  ASSERT_EQ(first.shell->remoteMessages.size(), 1u);
  EXPECT_THAT(first.shell->remoteMessages[0], testing::StartsWith("setCamera=3;"));
  first.deliverTo(second);
  const double* there = theirs->getRenderer()->GetActiveCamera()->GetPosition();
  // The tolerance grows with the coordinate: 0.001 near zero and about 0.2 at 200.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(there[i], camera->GetPosition()[i], 1e-3 * (1 + std::abs(there[i])));
  EXPECT_TRUE(second.shell->remoteMessages.empty());
}

TEST(RemoteEnvelope, ANerveEditCarriesItsPositionsAndPathAndCutValuesAreRefused) {
  RCNerveCommand command;
  // The fields get values that differ from one another, with a negative index and fractions among
  // them, so that swapped or shortened fields show up.
  command.viewType = 2;
  command.markerIndex = -1;
  command.side = 1;
  command.kind = RCNerveCommand::kTrack;
  command.position = {1.5, -2, 3};
  command.previousPosition = {4, 5, 6.25};
  command.path = {{1, 2, 3}, {4, 5, 6}};
  command.tolerance = 0.25;
  command.exactFit = true;
  command.uncertain = {{{1, 2, 3}, {4, 5, 6.5}, 5.75}};
  const std::string bytes = nerveCommandBytes(command);
  // A record of 120 bytes, two positions of three doubles (48), a count of 4, two path points
  // (48), another count of 4, and one stretch of seven doubles (56): 280 bytes. The offsets used
  // below follow from this.
  EXPECT_EQ(bytes.size(), 120u + 48 + 4 + 48 + 4 + 56);
  const auto read = readNerveCommand(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->viewType, 2);
  EXPECT_EQ(read->markerIndex, -1);
  EXPECT_EQ(read->side, 1);
  EXPECT_EQ(read->kind, RCNerveCommand::kTrack);
  EXPECT_EQ(read->position, command.position);
  EXPECT_EQ(read->previousPosition, command.previousPosition);
  EXPECT_EQ(read->path, command.path);
  EXPECT_EQ(read->tolerance, 0.25);
  EXPECT_TRUE(read->exactFit);
  ASSERT_EQ(read->uncertain.size(), 1u);
  EXPECT_EQ(read->uncertain[0].from, Point3d(1, 2, 3));
  EXPECT_EQ(read->uncertain[0].to, Point3d(4, 5, 6.5));
  EXPECT_EQ(read->uncertain[0].length, 5.75);
  // The record alone, from a partner that sends no values, is still a command; so is one that
  // ends after the path, from a partner that sends no uncertain stretches.
  EXPECT_TRUE(readNerveCommand(bytes.substr(0, 120)));
  // 120 + 48 + 4 + 48 is 220, the end of the path. What is missing after it is read as no
  // stretches.
  const auto older = readNerveCommand(bytes.substr(0, 220));
  ASSERT_TRUE(older);
  EXPECT_EQ(older->path, command.path);
  EXPECT_TRUE(older->uncertain.empty());
  // Cuts that fall inside a part: the record (119), the positions (130), the path's count (171),
  // its points (200), the stretches' count (222) and a stretch (250, and 279, one byte short).
  // Half a part is refused, while a message that ends exactly behind the record or the path is
  // accepted.
  for (const std::size_t cut : {119u, 130u, 171u, 200u, 222u, 250u, 279u}) {
    EXPECT_FALSE(readNerveCommand(bytes.substr(0, cut))) << cut;
  }
  std::string huge = bytes.substr(0, 168);
  const std::uint32_t count = 0xffffffff;
  // Offset 168 is where the path's count stands. It now claims 4294967295 points with no byte
  // behind it, and has to be refused by what is left to read.
  huge.append(reinterpret_cast<const char*>(&count), sizeof count);
  EXPECT_FALSE(readNerveCommand(huge));
  std::string stretches = bytes.substr(0, 220);
  stretches.append(reinterpret_cast<const char*>(&count), sizeof count);
  // One whole stretch follows the huge count, so it is the count that fails and not a missing
  // first entry.
  stretches.append(56, '\0');
  EXPECT_FALSE(readNerveCommand(stretches));
}

TEST_F(RemoteReplay, AMarkerSetOnACanalArrivesOnThePartnersCanal) {
  Program first(a);
  Program second(*b);
  // Both sides show the canal and build its widgets, so that each has a widget to apply the marker
  // to.
  for (ViewedDocument* side : {&a, b.get()}) {
    side->doc.session().setCurrentJaw(kLowerJaw);
    side->doc.display().setNerveShown(true, 0);
    side->doc.nerves().refreshNerveWidgets();
  }
  oxaNerveWidget* widget = a.doc.nerves().nerveWidget(ViewType::Axial, 0);
  ASSERT_TRUE(widget && b->doc.nerves().nerveWidget(ViewType::Axial, 0));
  const auto& canal = phantom::truth().leftCanal;
  RCNerveCommand insert;
  insert.viewType = int(ViewType::Axial);
  insert.force = true;
  insert.position = Point3d(canal.front().data());
  // Applied to the widget of a with false as the second argument. The delivery below relies on the
  // change being queued for the partner in that case.
  ASSERT_TRUE(widget->applyRemoteCommand(insert, false));
  first.deliverTo(second);
  const oxaNerve* theirs = b->doc.nerves().findNerve(0);
  ASSERT_TRUE(theirs);
  ASSERT_EQ(theirs->markerPositions().size(), 1u);
  EXPECT_EQ(theirs->markerPositions(), a.doc.nerves().findNerve(0)->markerPositions());
  EXPECT_TRUE(second.shell->remoteMessages.empty());

  // A tracked canal arrives with the stretches that the tracking could not follow.
  RCNerveCommand track;
  track.viewType = int(ViewType::Axial);
  track.kind = RCNerveCommand::kTrack;
  // Takes every fourth point of the canal, so path[2] is canal[8] and path[4] is canal[16].
  for (std::size_t i = 0; i < canal.size(); i += 4) track.path.emplace_back(canal[i].data());
  track.tolerance = 1.5;
  track.uncertain = {{track.path[2], track.path[4], 9.5}};
  widget->applyRemoteCommand(track, false);
  first.deliverTo(second);
  // Read through the pointer fetched before the tracking: the replay changes the nerve in place
  // and does not put a new one there.
  ASSERT_GT(theirs->markerCount(), 2);
  ASSERT_EQ(theirs->uncertainStretches().size(), 1u);
  EXPECT_EQ(theirs->uncertainStretches()[0].from, track.path[2]);
  EXPECT_EQ(theirs->uncertainStretches()[0].length, 9.5);
  // The stretch has to be drawn as well as stored, so its tube must have points.
  EXPECT_GT(theirs->uncertainTube()->GetNumberOfPoints(), 0);
}

}  // namespace
}  // namespace test
