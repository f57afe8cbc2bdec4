/*
 * Runs the commands behind the menu entries, mostly by calling them with the window, and checks
 * what they leave in the case, on the undo stack, in the prompts and in the case folder. The
 * prompts play the user: a test queues answers, files and texts before a command and reads
 * afterwards what was shown. The tests of case changes look at confirmation and refusal, and one
 * of them walks the menu table and triggers the entries themselves. The last tests cover commands
 * on surfaces, which act on the active object or on all surfaces and must be undoable step by
 * step.
 */
#include <vtkActor.h>
#include <vtkBoxWidget.h>
#include <vtkCommand.h>
#include <vtkTextActor.h>
#include <vtkTransform.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/design/design_points.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "mainwindow/menus/file_commands.h"
#include "mainwindow/menus/free_move_boxes.h"
#include "mainwindow/menus/menu_commands.h"
#include "mainwindow/menus/menu_table.h"
#include "mainwindow/menus/window_menus.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "storage/versions.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/menu_fixture.h"
#include "tests/support/folder_digests.h"
#include "views/view.h"
#include "widgets/objects/mesh_display.h"

namespace {

using testing::HasSubstr;

// Starting from both states shows that the command is not a toggle: a version that is already
// unlocked stays so.
TEST_F(MenuCommands, UnlockingLeavesTheVersionUnlockedWhateverItWas) {
  for (const bool locked : {true, false}) {
    setVersionLocked(session.model(), session.getActiveVersionIndex(), locked);
    unlockVersion(*window);
    EXPECT_FALSE(session.isVersionLocked()) << locked;
  }
}

TEST_F(MenuCommands, AnExportedDesignComesBackAsItWas) {
  oxaStent& stent = *doc.templateWorkflow().getStent();
  // A fresh id gives the design something of its own that an import has to bring back.
  stent.setModel(ON_CreateUuid());
  const QByteArray design = stent.writeDesignText();
  const QString file = path("design.stent");
  prompts.files = {{file}};
  exportStentConstruction(*window);
  stent.setModel({});
  // Without this difference, an import that did nothing would pass as well.
  ASSERT_NE(stent.writeDesignText(), design);

  prompts.files = {{file}};
  importStentConstruction(*window);
  // The design is fetched from the workflow again, so the check holds for whatever the import left
  // in place there.
  EXPECT_EQ(doc.templateWorkflow().getStent()->writeDesignText(), design);
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(MenuCommands, ADesignFileThatCannotBeReadOrWrittenIsReportedAndTheDesignStays) {
  QFile notDesign(path("scan.stent"));
  ASSERT_TRUE(notDesign.open(QIODevice::WriteOnly));
  notDesign.write("solid nothing\nendsolid\n");
  notDesign.close();
  // Clears the earlier prompts first, so that the file name must come from the message of this
  // very import.
  const auto importFails = [&](const QString& file) {
    prompts.shown.clear();
    prompts.files = {{file}};
    importStentConstruction(*window);
    EXPECT_THAT(prompts.text(), HasSubstr(file.toStdString()));
  };
  // A case without a design is not given an empty one.
  for (const QString& file : {path("missing.stent"), notDesign.fileName()}) {
    importFails(file);
    // Asked with findStent(), since getStent() would itself create the design whose absence is
    // checked.
    EXPECT_EQ(doc.templateWorkflow().findStent(), nullptr);
  }

  // Creates the design that was absent until now. The same two files are then tried again, this
  // time with something to lose.
  oxaStent& stent = *doc.templateWorkflow().getStent();
  stent.setModel(ON_CreateUuid());
  const QByteArray design = stent.writeDesignText();
  for (const QString& file : {path("missing.stent"), notDesign.fileName()}) {
    importFails(file);
    EXPECT_EQ(stent.writeDesignText(), design);
  }
  prompts.shown.clear();
  // The folder does not exist, so the file cannot be created.
  prompts.files = {{path("no folder/design.stent")}};
  exportStentConstruction(*window);
  EXPECT_THAT(prompts.text(), HasSubstr("could not be written"));
}

// The previous version's objects are copies with ids of their own; the copied design is built on
// this version's model scan and implant, by name and by tooth.
TEST_F(MenuCommands, CopyingTheDesignTakesThatOfThePreviousVersionOnThisVersionsObjects) {
  // The scan gets the name that getModelObjectName() gives for the lower jaw, because the copied
  // design finds its model by name.
  const oxaPolyData* model =
      doc.objects().addPolyData(test::tetrahedron(2), getModelObjectName(kLowerJaw));
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  session.model().addObject(implant);
  oxaStent& first = *doc.templateWorkflow().getStent();
  first.setModel(model->ModelObjectId());
  first.selectElement(Bridge, true, true);
  first.insertElementPoint(makeDesignPoint(model, {0, 0, 1}, {0, 0, 1}), -1);
  first.insertElementPoint(makeDesignPoint(implant.get(), {0, 0, 2}, {0, 0, 1}), 0);
  first.commitCurrentElement();
  // Puts the design into the version before the next version is made from it, so that the previous
  // version has one to copy from.
  doc.templateWorkflow().storeDesign();
  const QString design = QString::fromUtf8(first.writeDesignText());
  saveAsNewVersion();
  oxaStent& second = *doc.templateWorkflow().getStent();
  // Takes the model out of the new version's design and stores that, so that the expected text can
  // only come back through the copy.
  second.setModel({});
  doc.templateWorkflow().storeDesign();
  QString before;
  ASSERT_TRUE(getStringAttribute(
      session.model().findLayer(*session.model().getCurrentVersionLayer()), before, "Stent"));
  ASSERT_NE(before, design) << "The previous version's copies should have ids of their own";

  copyStentPrevious(*window);
  EXPECT_EQ(doc.objects().getModel(), model);
  // The text holds the ids of the objects it is built on. Equal text therefore means that the
  // model and the points refer to this version's objects, not to the previous version's copies.
  EXPECT_EQ(QString::fromUtf8(doc.templateWorkflow().getStent()->writeDesignText()), design);
}

// The menu's changes of the case that stay: each asks first and then says what it changed.
class CaseChanges : public MenuCommands {};

TEST_F(CaseChanges, TheJawChangesOnlyWhenAskedAndTheDescriptionTakesItsLetters) {
  session.model().setOwnersDescription("Doe Jane LJ");
  prompts.answers = {QMessageBox::No};
  jawToggle(*window);
  EXPECT_EQ(session.currentJaw(), kLowerJaw);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.shown.back().text.toStdString(), HasSubstr("for the upper jaw in place"));
  // With "No" as the default, a confirmation by habit changes nothing.
  EXPECT_EQ(prompts.shown.back().defaultButton, QMessageBox::No);

  // Goes from the lower jaw to the upper and back, so the letters run LJ, UJ, LJ while the rest of
  // the description has to stay as it was.
  for (const auto& [jaw, letters] : {std::pair{kUpperJaw, "UJ"}, {kLowerJaw, "LJ"}}) {
    // Set before each change, so that the check below shows the command leaving no unsaved change
    // behind.
    session.SetModifiedFlag(true);
    prompts.answers = {QMessageBox::Yes};
    jawToggle(*window);
    EXPECT_EQ(session.currentJaw(), jaw);
    EXPECT_FALSE(session.isModified());
    EXPECT_EQ(session.model().getOwnersDescription(), QString("Doe Jane ") + letters);
    settle();
    EXPECT_THAT(window->windowTitle().toStdString(), HasSubstr(letters));
  }
}

TEST_F(CaseChanges, AnExportedVersionIsUnlockedOnlyWhenAsked) {
  const int index = session.getActiveVersionIndex();
  setVersionLocked(session.model(), index, true);
  // This mark on the version's layer is what makes unlocking ask first; a version that is merely
  // locked is unlocked without an answer being queued.
  setAttribute(session.model().getVersionLayer(index), QStringLiteral("true"), "export");
  prompts.answers = {QMessageBox::No};
  unlockVersion(*window);
  EXPECT_TRUE(session.isVersionLocked());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.shown.back().text.toStdString(), HasSubstr("exported or printed"));
  prompts.answers = {QMessageBox::Yes};
  unlockVersion(*window);
  EXPECT_FALSE(session.isVersionLocked());
}

// A case whose planning was read in part keeps its volume file as it is: the histogram is
// refused once, with the reason, before the volume changes, and nothing claims a save.
TEST_F(CaseChanges, TheHistogramOfADamagedCaseIsRefusedOnceBeforeAnythingChanges) {
  ASSERT_TRUE(doc.storage().saveCase());
  const QString caseFile = session.getFilePath();
  const QString geometry = doc.storage().getGeometryFilePath();
  // Cuts off the last third, 900 bytes becoming 600, so that the case still opens but its planning
  // can be read only in part.
  ASSERT_TRUE(QFile::resize(geometry, QFileInfo(geometry).size() * 2 / 3));
  session.removeAllFromViews();
  ASSERT_TRUE(doc.storage().openCase(caseFile));
  settle();
  ASSERT_TRUE(doc.storage().isDamaged());
  // Taken after the file was cut and the case reopened, so that a difference can come only from
  // the command.
  const auto before = test::digestsBelow(QFileInfo(caseFile).absolutePath());
  prompts.shown.clear();

  newHisto(*window);
  const auto refusals = std::ranges::count_if(prompts.shown, [](const Prompt& prompt) {
    return prompt.text.contains("so the case is read-only");
  });
  // Both counts are needed: the first catches a repeated refusal, the second any other message
  // beside it.
  EXPECT_EQ(refusals, 1) << prompts.text();
  EXPECT_EQ(prompts.shown.size(), 1u) << prompts.text();
  EXPECT_FALSE(session.isModified());
  EXPECT_EQ(test::digestsBelow(QFileInfo(caseFile).absolutePath()), before);
  // Nor a word of a save in the status line.
  auto* status = vtkTextActor::SafeDownCast(doc.sliceViews().getVolumeView()->getStatusTextActor());
  // A view without a status actor, or an actor without text, is read as saying nothing.
  const char* said = status && status->GetInput() ? status->GetInput() : "";
  EXPECT_THAT(said, testing::Not(HasSubstr("saved")));
}

// Each entry of every menu that changes the case or writes into its folder is refused, with the
// case's reason and before it asks anything, in a case that may not be changed: one read in part,
// one open read-only or for viewing only, and a locked version.
TEST_F(CaseChanges, NoEntryChangesACaseThatMayNotBeChanged) {
  ASSERT_TRUE(doc.storage().saveCase());
  // The same value as 1024, the option that shows all the menus, so that as many entries as
  // possible are put to the test.
  doc.account().settings.menuOptions = 1U << 10;
  enum State { ReadOnly, Viewing, Locked, Damaged };
  const struct {
    State state;
    // Damaged has to stay last: it cuts the geometry file on disk, and nothing in the loop mends
    // it for a state that would follow.
    const char* reason;
  } states[] = {{ReadOnly, "open read-only"},
                {Viewing, "open for viewing only"},
                {Locked, "This version of the case is locked"},
                {Damaged, "when it was opened, so the case is read-only"}};
  const QString caseFile = session.getFilePath();
  const QString caseFolder = QFileInfo(caseFile).absolutePath();
  for (const auto& [state, reason] : states) {
    SCOPED_TRACE(reason);
    if (state == Damaged) {
      const QString geometry = doc.storage().getGeometryFilePath();
      ASSERT_TRUE(QFile::resize(geometry, QFileInfo(geometry).size() * 2 / 3));
      session.removeAllFromViews();
      ASSERT_TRUE(doc.storage().openCase(caseFile));
      ASSERT_TRUE(doc.storage().isDamaged());
    } else {
      // The locked version is opened for editing, so that the lock alone can be the reason given.
      // The other two modes have the lock taken off for the same purpose.
      session.setMode(state == Locked     ? kEditingMode
                      : state == ReadOnly ? kReadOnlyMode
                                          : kViewingMode,
                      false, true);
      setVersionLocked(session.model(), session.getActiveVersionIndex(), state == Locked);
    }
    // The menus on screen may date from before the options or the state changed, so they are
    // rebuilt before entries are looked up.
    doc.ui().request(Refresh::Menus);
    settle();
    const auto before = test::digestsBelow(caseFolder);
    const std::size_t objects = session.model().m_object_table.size();
    const int jaw = session.currentJaw();
    int refused = 0;
    for (const MenuRow& row : menuRows()) {
      // Rows without a text have no entry to look for, and rows that leave the case alone need not
      // be refused.
      if (!row.text || !row.changesCase) continue;
      const QString text = QString::fromUtf8(row.text);
      QAction* entry = nullptr;
      for (const QAction* title : window->menuBar()->actions()) {
        for (QAction* action : title->menu()->actions()) {
          if (action->text() == text) entry = action;
        }
      }
      // A row may have no entry in the bar. The count after the loop keeps such skips from
      // emptying the test.
      if (!entry) continue;
      SCOPED_TRACE(row.text);
      prompts.shown.clear();
      // Answers, a file and texts are queued although none should be used: an entry that wrongly
      // went ahead would then run through and show up in the checks below.
      prompts.answers.assign(4, QMessageBox::Yes);
      prompts.files = {{path("scan.stl")}};
      prompts.texts = {QStringLiteral("Roe^Jim"), QStringLiteral("19800101")};
      session.SetModifiedFlag(false);
      entry->trigger();
      settle();
      EXPECT_EQ(prompts.shown.size(), 1u) << prompts.text();
      // Stands in for a missing prompt, since front() on an empty list is undefined; the checks
      // below then fail in the ordinary way.
      const Prompt said = prompts.shown.empty() ? Prompt{} : prompts.shown.front();
      // The refusal is titled with the entry's text without its mark, as "&New" would become
      // "New".
      EXPECT_EQ(said.title, QString(text).remove('&'));
      EXPECT_THAT(said.text.toStdString(), HasSubstr(reason));
      EXPECT_THAT(prompts.fileRequests, testing::IsEmpty());
      EXPECT_FALSE(session.isModified());
      EXPECT_EQ(session.model().m_object_table.size(), objects);
      EXPECT_EQ(session.currentJaw(), jaw);
      ++refused;
    }
    // Guards against passing on nothing, as when the menus were not built or the texts no longer
    // match the table.
    EXPECT_GT(refused, 40);
    // Compared once for all entries of a state, so a difference here does not tell which entry
    // wrote.
    EXPECT_EQ(test::digestsBelow(caseFolder), before);
  }
  // A damaged case keeps the lock of a version too.
  setVersionLocked(session.model(), session.getActiveVersionIndex(), true);
  prompts.shown.clear();
  unlockVersion(*window);
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_THAT(prompts.text(), HasSubstr("so the case is read-only"));
}

TEST_F(MenuCommands, ShowingAllIsAnUndoStepForEachHiddenSurface) {
  std::vector<oxaPolyData*> surfaces;
  for (const char* name : {"CommonLJ", "WaxupLJ", "StentLJ", "ModelLJ"}) {
    surfaces.push_back(doc.objects().addPolyData(test::tetrahedron(2), name));
  }
  // Three of the four are hidden. The fourth stays visible and must not cost an undo step when all
  // are shown.
  for (int i = 0; i < 3; ++i) doc.selection().setObjectVisible(surfaces[i], false);
  QUndoStack& stack = doc.workflow().getUndoStack();
  // Counted after the hiding, so that only the steps of showing are measured: a count of 3 here
  // would have to become 6.
  const int before = stack.count();
  showElements(*window);
  EXPECT_EQ(stack.count(), before + 3);
  for (const oxaPolyData* surface : surfaces) {
    EXPECT_TRUE(MeshDisplay::of(surface)->viewActor()->GetVisibility());
  }
}

TEST_F(MenuCommands, TheFreeBoxIsMadeOnceThenSwitchedOffAndOn) {
  oxaPolyData* scan = doc.objects().addPolyData(test::tetrahedron(2), "CommonLJ");
  // The command is given only the window and takes the active object, so the surface has to be
  // activated first.
  doc.selection().activateObject(scan, false, false);
  FreeMoveBoxes& boxes = window->menus().freeMoveBoxes();
  enable3dMove(*window);
  vtkBoxWidget* box = boxes.boxOf(*scan);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetEnabled());
  enable3dMove(*window);
  // The same pointer shows that the box was switched off and kept, not deleted and made anew.
  EXPECT_EQ(boxes.boxOf(*scan), box);
  EXPECT_FALSE(box->GetEnabled());
  enable3dMove(*window);
  EXPECT_EQ(boxes.boxOf(*scan), box);
  EXPECT_TRUE(box->GetEnabled());
}

TEST_F(MenuCommands, AFreeDragMovesTheSurfaceByTheBoxsMotionAsOneUndoStep) {
  oxaPolyData* scan = doc.objects().addPolyData(test::tetrahedron(2), "CommonLJ");
  const ON_Xform start = ON_Xform::Translation({1, 2, 3});
  // A start other than the identity shows whether the drag is added to the surface's placement or
  // replaces it.
  setObjectUserDataXform(scan, start);
  doc.selection().activateObject(scan, false, false);
  enable3dMove(*window);
  vtkBoxWidget& box = *window->menus().freeMoveBoxes().boxOf(*scan);
  QUndoStack& stack = doc.workflow().getUndoStack();
  const int steps = stack.count();

  const auto motion = vtkSmartPointer<vtkTransform>::New();
  motion->Translate(10, 0, 0);
  // The events of a mouse drag, sent by hand in their order: the start comes while the box is
  // still unmoved, and the motion is set before the event that reports it.
  box.InvokeEvent(vtkCommand::StartInteractionEvent);
  box.SetTransform(motion);
  box.InvokeEvent(vtkCommand::InteractionEvent);
  box.InvokeEvent(vtkCommand::EndInteractionEvent);
  const auto at = [&](ON_3dPoint p) { return getObjectUserDataXform(scan) * p; };
  // The origin was at (1, 2, 3), and 10 along x takes it to (11, 2, 3).
  EXPECT_LT(at({0, 0, 0}).DistanceTo({11, 2, 3}), 1e-6);
  // A second point tells a pure shift from a turn or a scaling about the origin: (1, 1, 1) was at
  // (2, 3, 4) and goes to (12, 3, 4).
  EXPECT_LT(at({1, 1, 1}).DistanceTo({12, 3, 4}), 1e-6);
  EXPECT_EQ(stack.count(), steps + 1);
  stack.undo();
  EXPECT_TRUE(getObjectUserDataXform(scan) == start);
}

TEST_F(MenuCommands, HidingAndResettingTheActiveSurfaceAreUndoSteps) {
  oxaPolyData* scan = doc.objects().addPolyData(test::tetrahedron(2), "CommonLJ");
  setObjectUserDataXform(scan, ON_Xform::Translation({1, 2, 3}));
  doc.selection().activateObject(scan, false, false);
  resetElementTrafo(*window);
  EXPECT_TRUE(getObjectUserDataXform(scan) == ON_Xform::Identity());
  hideElement(*window);
  EXPECT_FALSE(MeshDisplay::of(scan)->viewActor()->GetVisibility());
  // Undone in reverse order: the first undo shows the surface again, the second gives it back the
  // placement that the reset took away.
  doc.workflow().getUndoStack().undo();
  doc.workflow().getUndoStack().undo();
  EXPECT_TRUE(MeshDisplay::of(scan)->viewActor()->GetVisibility());
  EXPECT_TRUE(getObjectUserDataXform(scan) == ON_Xform::Translation({1, 2, 3}));
}

}  // namespace
