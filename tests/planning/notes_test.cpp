/*
 * Drives the planning notes through the document's commands and the notes dialog's own buttons,
 * then checks the outcome in the notes list, the settings XML, the case status, the table and the
 * fake shell. One fixture holds the state that the callbacks read: the clock, the open mode and
 * the texts typed into an entry. They are read when a callback runs, so a test changes them
 * between two clicks to shape the next step. The later tests send mouse events to the rendered
 * views, which must be drawn first so that world points map to pixels.
 */
#include <tinyxml2.h>
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>

#include <sys/resource.h>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "dialogs/notes/note_entry_dialog.h"
#include "dialogs/notes/notes_dialog.h"
#include "planning/application_services.h"
#include "planning/case/case_options.h"
#include "planning/case/case_status.h"
#include "planning/notes/annotations.h"
#include "planning/selection/selection.h"
#include "planning/views/point_selection.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/fake_shell.h"
#include "tests/support/near.h"
#include "views/camera_state.h"
#include "widgets/objects/mesh_display.h"

namespace test {
namespace {

using enum oxaGuiCommand;

// The mode stays a plain field so that a test can switch it while the dialog is open; with the
// default of 1, the case's own user may create and change notes.
struct OpenMode : IApplicationServices {
  int mode = 1;
  int getOpenMode() const override { return mode; }
};

class NotesTest : public testing::Test, public ViewedDocument {
 protected:
  // Members are initialised before this body runs, so the shell and the application already exist
  // when the document receives them. The case is given the current user's id as its owner, because
  // creating a note is disabled in a case that belongs to someone else.
  NotesTest() {
    showPhantom();
    doc.account().shell = shell;
    doc.account().userDescription = "Dr. Ann";
    doc.surroundings().application = &application;
    // The clock returns the fixture's own time, which stands still until a test advances it; notes
    // made in a row therefore share one second.
    notes.clock = [this] { return now; };
    session.model().setCaseAttribute(doc.account().getUserId(), "UserID", true);
  }

  /// Opens the dialog as the command does, with entries answered by `keywords` and `text`.
  DlgNotes& dialog() {
    doc.executeCommand(Notes, 2);
    DlgNotes& shown = *notes.notesDialog();
    // The entry dialog is filled in and answered here instead of being run, so nothing blocks. The
    // texts are taken from the fixture at each call: assigning text before a click decides what
    // that click enters.
    shown.runEntryDialog = [this](DlgNoteAdd& entry) {
      entry.findChild<QTextEdit*>("textEdit_keywords")->setPlainText(keywords);
      entry.findChild<QTextEdit*>("textEdit_Comment")->setPlainText(text);
      // An empty text stands for a user who cancels the entry.
      return text.isEmpty() ? QDialog::Rejected : QDialog::Accepted;
    };
    return shown;
  }

  // The name must be the object name of an existing button. Qt ignores click() on a disabled
  // button, so such a click passes silently and only a later check reveals it.
  static void click(QWidget& dialog, const char* name) {
    dialog.findChild<QPushButton*>(name)->click();
  }
  static QTableWidget& table(QWidget& dialog) { return *dialog.findChild<QTableWidget*>(); }

  /// "Note" elements, or children of that name of all of them.
  int historyCount(const char* element) const {
    // The settings need a root with a "Notes" element, so call this only once a note has been
    // stored. Children are added up over the stored notes: one note with two comments gives 1 for
    // "Note" and 2 for "Comment".
    int count = 0;
    const tinyxml2::XMLElement* all =
        session.settingsXml().RootElement()->FirstChildElement("Notes");
    for (auto* note = all->FirstChildElement("Note"); note;
         note = note->NextSiblingElement("Note")) {
      if (std::string_view(element) == "Note") ++count;
      for (auto* child = note->FirstChildElement(element); child;
           child = child->NextSiblingElement(element))
        ++count;
    }
    return count;
  }

  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  OpenMode application;
  Annotations& notes = doc.notes();
  QDateTime now = QDateTime({2025, 6, 1}, {12, 0, 0}, Qt::UTC);
  // Holds a character outside the 16-bit range and something that looks like a tag, to show that
  // keywords reach the shell unaltered.
  QString keywords = "🦷 <b>";
  // Both '<' and '&' are special in XML and in HTML, so a place that forgets to escape them
  // changes the text.
  QString text = "a<b & c";
};

using NotesDialog = NotesTest;
using NoteCommands = NotesTest;

TEST_F(NotesDialog, ANoteAtTheCentreIsASphereAtTheCrossingAndTellsTheShell) {
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  ASSERT_EQ(notes.notes().size(), 1u);
  const oxaNote& note = *notes.notes().front();
  ASSERT_NE(note.marker, nullptr);
  double bounds[6];
  note.marker->getMesh()->GetBounds(bounds);
  // Only the z extent is measured: twice the radius of 2 gives 4. A sphere built of facets can
  // fall short of its diameter in other directions, while its poles lie exactly on it.
  EXPECT_NEAR(bounds[5] - bounds[4], 4, 1e-6) << "a sphere of radius 2, pole to pole";
  const Point3d crossing = views.group().getSliceCrossing()->point;
  EXPECT_NEAR(note.position.x, crossing.x(), 1e-9);
  EXPECT_NEAR(note.position.z, crossing.z(), 1e-9);
  EXPECT_EQ(note.cameraStates.size(), 4u);
  EXPECT_EQ(getCaseStatus(session), kRequiresAttention);
  // The blank at the end belongs to the expected comment, as the strings are compared exactly.
  EXPECT_EQ(getCaseStatusComment(session), "Creation of Note 1 ");
  EXPECT_EQ(historyCount("Note"), 1);
  const QString id = toQString(note.id);
  ASSERT_FALSE(shell->caseComments.isEmpty());
  EXPECT_EQ(shell->caseComments.front(),
            "noteID=" + id + " keywords=" + keywords + " comment=" + text);
  EXPECT_THAT(shown.findChild<QTextEdit*>("textEdit_Comment")->toPlainText().toStdString(),
              testing::HasSubstr("a<b & c"))
      << "markup reads literally";
  // Each cell's text is read whole, the date's above all.
  const QTableWidget& rows = table(shown);
  for (int column = 0; column < rows.columnCount(); ++column) {
    const QTableWidgetItem& item = *rows.item(0, column);
    // The width needed is that of the text plus that of the icon, if there is one. The column must
    // be strictly wider, since a cell also spends some pixels on its margins.
    const int needed = rows.fontMetrics().horizontalAdvance(item.text()) +
                       (item.icon().isNull() ? 0 : rows.iconSize().width());
    EXPECT_GT(rows.columnWidth(column), needed) << item.text().toStdString();
  }

  // Set before the click, because the entry is filled from it during the click. The note's first
  // text already counts as a comment, so this one makes two, and its shell line carries no
  // keywords.
  text = "second";
  click(shown, "pushButton_NewComment");
  EXPECT_EQ(notes.notes().front()->comments.size(), 2u);
  EXPECT_EQ(historyCount("Comment"), 2);
  EXPECT_EQ(shell->caseComments.back(), "noteID=" + id + " comment=second");
}

TEST_F(NoteCommands, StatusChangesAreKeptInTheHistoryAndAttentionReachesTheCase) {
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  const ON_UUID id = notes.notes().front()->id;
  // Creating the note has already put the case in need of attention. Solving the case first makes
  // sure that the final state comes from the status change below.
  setCaseStatus(session, kSolved);
  // A new note has status 0, so 1, 2 and 0 are three real changes, and the last one is what brings
  // attention back to the case. Each must leave one history element and one log line.
  for (const int status : {1, 2, 0}) {
    now = now.addSecs(1);
    doc.runGuiCommand(NoteSetStatus, status, id);
  }
  EXPECT_EQ(historyCount("noteStatus"), 3);
  EXPECT_EQ(shell->logLines.size(), 3);
  EXPECT_EQ(notes.notes().front()->status, 0);
  EXPECT_EQ(getCaseStatus(session), kRequiresAttention);
  EXPECT_EQ(getCaseStatusComment(session), "One of the notes requires attention.");
  EXPECT_EQ(table(shown).item(0, 3)->text(), "Requires attention");
}

TEST_F(NoteCommands, JumpBringsBackModePlanesAndCameras) {
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  const oxaNote& note = *notes.notes().front();
  // Copied by value, since the planes move before it is compared.
  const SliceCrossing before = *views.group().getSliceCrossing();
  const int mode = session.options().m_nSliceViewMode;
  const std::string camera = getCameraState(axial);

  // The shift is about 7.1 long (the root of 25 + 16 + 9), well above the limit of 1 asserted
  // below. That assertion keeps the test from passing merely because nothing had moved.
  views.moveSlicesThroughPoint(before.point + Vec3d(5, -4, 3), ViewType::Axial, true);
  views.rotateSlicePlanes(2, 10);
  axial.getRenderer()->GetActiveCamera()->Zoom(1.7);
  ASSERT_GT(distanceBetween(views.group().getSliceCrossing()->point, before.point), 1);

  table(shown).selectRow(0);
  click(shown, "jumpButton");
  const SliceCrossing after = *views.group().getSliceCrossing();
  EXPECT_EQ(session.options().m_nSliceViewMode, mode);
  EXPECT_NEAR(distanceBetween(after.point, before.point), 0, 1e-9);
  EXPECT_NEAR((after.axialNormal - before.axialNormal).length(), 0, 1e-9);
  EXPECT_NEAR((after.sagittalNormal - before.sagittalNormal).length(), 0, 1e-9);
  const auto fields = parseCameraFields(getCameraState(axial));
  const auto expected = parseCameraFields(camera);
  ASSERT_EQ(fields.size(), expected.size());
  // Field 0 is left out of the numeric comparison. The tolerance grows with the value: an expected
  // 200 allows 0.00021, while the fixed part of 0.00001 covers values near zero.
  for (std::size_t i = 1; i < fields.size(); ++i)
    EXPECT_NEAR(std::stod(fields[i]), std::stod(expected[i]),
                1e-5 + 1e-6 * std::abs(std::stod(expected[i])));
  (void)note;
}

// A slice seen from the other side of its plane shows mirrored: a note neither takes a view there
// when it is made nor when it is gone back to.
TEST_F(NoteCommands, EverySliceIsSeenFromItsOwnSideAfterTheNoteAndItsJump) {
  // The order is coronal, axial, sagittal, which is also what the view number in a failure message
  // refers to.
  const auto looks = [this] {
    std::vector<Vec3d> directions;
    for (CTarveluneView* view :
         std::initializer_list<CTarveluneView*>{&coronal, &axial, &sagittal}) {
      double dop[3];
      view->getRenderer()->GetActiveCamera()->GetDirectionOfProjection(dop);
      directions.emplace_back(dop[0], dop[1], dop[2]);
    }
    return directions;
  };
  const auto expectSeenAs = [&](const std::vector<Vec3d>& wanted) {
    const auto seen = looks();
    for (std::size_t view = 0; view < seen.size(); ++view) {
      // Both directions have unit length, so the dot product is the cosine of the angle between
      // them: 0.999 allows about 2.5 degrees, whereas a view from the opposite side gives -1.
      EXPECT_GT(dot(seen[view], wanted[view]), 0.999) << "view " << view;
    }
  };
  const auto before = looks();
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  ASSERT_EQ(notes.notes().size(), 1u);
  expectSeenAs(before);

  views.moveSlicesThroughPoint(views.group().getSliceCrossing()->point + Vec3d(5, -4, 3),
                               ViewType::Axial, true);
  table(shown).selectRow(0);
  click(shown, "jumpButton");
  expectSeenAs(before);
}

TEST_F(NoteCommands, TheNotesSwitchShowsAndHidesTheMarkers) {
  click(dialog(), "pushButton_NewNoteCenter");
  // The actor is fetched once and asked after both commands, so the switch has to act on the actor
  // already on display.
  vtkActor& marker = *MeshDisplay::of(notes.notes().front()->marker)->viewActor();
  doc.executeCommand(ShowNotes, kCommandOff);
  EXPECT_FALSE(marker.GetVisibility());
  doc.executeCommand(ShowNotes, kCommandOn);
  EXPECT_TRUE(marker.GetVisibility());
}

TEST_F(NotesDialog, DeleteAsksAndUndoBringsTheRowBack) {
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  // The answer is queued before the click because the question is asked while the click is being
  // handled.
  prompts.answers = {QMessageBox::Yes};
  table(shown).selectRow(0);
  click(shown, "deleteButton");
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Are you sure"));
  EXPECT_TRUE(notes.notes().empty());
  EXPECT_EQ(table(shown).rowCount(), 0);
  doc.executeCommand(Undo);
  ASSERT_EQ(notes.notes().size(), 1u);
  EXPECT_EQ(table(shown).rowCount(), 1);
  EXPECT_NE(notes.notes().front()->marker, nullptr);
}

// The fixture's clock does not advance between the clicks, so the time cannot tell the notes
// apart; the status change and the selection must find their row by id.
TEST_F(NotesDialog, TwoNotesOfOneSecondEachKeepTheirOwnRow) {
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  click(shown, "pushButton_NewNoteCenter");
  ASSERT_EQ(notes.notes().size(), 2u);
  const ON_UUID second = notes.notes()[1]->id;
  doc.runGuiCommand(NoteSetStatus, 2, second);
  EXPECT_EQ(notes.notes()[0]->status, 0);
  EXPECT_EQ(table(shown).item(0, 3)->text(), "Requires attention");
  EXPECT_EQ(table(shown).item(1, 3)->text(), "Solved");
  shown.showNote(second);
  EXPECT_EQ(table(shown).currentRow(), 1);
}

TEST_F(NotesDialog, ViewingOnlyOrAnotherUsersCaseLeavesNothingToChange) {
  struct Case {
    int openMode;
    const char* owner;
    bool mayCreate;
    bool mayChange;
  };
  // The note is made and selected while the mode still permits it, so the change buttons are
  // judged with a note at hand.
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  table(shown).selectRow(0);
  // Creating depends on the mode and the owner, while in these cases changing follows the mode
  // alone: with mode 1 and owner "999" the new note button is off, but delete and status stay on.
  for (const Case c :
       {Case{1, "356", true, true}, Case{1, "999", false, true}, Case{0, "356", false, false}}) {
    application.mode = c.openMode;
    session.model().setCaseAttribute(c.owner, "UserID", true);
    // Mode and owner were set behind the dialog's back, so it has to be told to look again.
    shown.updateButtons();
    EXPECT_EQ(shown.findChild<QPushButton*>("pushButton_NewNoteCenter")->isEnabled(), c.mayCreate)
        << c.openMode << ' ' << c.owner;
    EXPECT_EQ(shown.findChild<QPushButton*>("deleteButton")->isEnabled(), c.mayChange);
    EXPECT_EQ(shown.findChild<QComboBox*>("comboBox_Status")->isEnabled(), c.mayChange);
  }
}

TEST_F(NoteCommands, SettingsThatDoNotParseStayAsStoredAndNotesStillWork) {
  // A failed parse leaves the XML document without a root. It must still have none at the end,
  // which shows that no history was written over the unreadable settings; historyCount cannot be
  // used here, as it needs that root.
  session.settingsXml().Parse("<broken");
  DlgNotes& shown = dialog();
  click(shown, "pushButton_NewNoteCenter");
  EXPECT_EQ(notes.notes().size(), 1u);
  doc.runGuiCommand(NoteSetStatus, 1, notes.notes().front()->id);
  EXPECT_EQ(notes.notes().front()->status, 1);
  EXPECT_EQ(session.settingsXml().RootElement(), nullptr);
}

TEST_F(NoteCommands, APickInTheAxialViewLandsOnItsPointAndTwoFastClicksEndIt) {
  const bool tips = session.options().m_bShowToolTips;
  const Point3d target = views.group().getSliceCrossing()->point + Vec3d(12, 9, 0);
  // The slices are brought to the target and the axial view is centred and drawn before the target
  // is projected, so that the pixel computed below matches what the view shows.
  views.moveSlicesThroughPoint(target, ViewType::Coronal, false);
  views.planesMoved();
  axial.centerOnPoint(target);
  axial.renderView();
  // A selection that never gets its point fails the test rather than hanging it. The guard goes
  // with the test: fired later, it reached into the next test's document.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { notes.cancelPick(); });
  guard.start(5000);
  const Point3d display = worldToDisplay(*axial.getRenderer(), target);
  const auto click = [&] {
    vtkRenderWindowInteractor& interactor = *axial.getInteractor();
    // Casting to whole pixels drops the fraction, so the picked point may miss the target
    // slightly; the checks allow half a unit.
    interactor.SetEventPosition(static_cast<int>(display.x()), static_cast<int>(display.y()));
    interactor.InvokeEvent(vtkCommand::MouseMoveEvent);
    interactor.InvokeEvent(vtkCommand::LeftButtonPressEvent);
    interactor.InvokeEvent(vtkCommand::LeftButtonReleaseEvent);
  };
  // Two clicks within one pass of the selection, once it waits for them.
  QTimer::singleShot(0, [&] {
    click();
    click();
  });
  const std::optional<Point3d> picked = notes.pickPoint();
  ASSERT_TRUE(picked);
  EXPECT_LT(std::abs(picked->x() - target.x()), 0.5);
  EXPECT_LT(std::abs(picked->y() - target.y()), 0.5);
  EXPECT_EQ(notes.activeSelection(), nullptr);
  EXPECT_EQ(session.options().m_bShowToolTips, tips);

  // Cancelling must yield no point and restore the tooltip option just as a finished pick does.
  // Neither way creates a note, since pickPoint only delivers a position.
  QTimer::singleShot(0, [&] { notes.cancelPick(); });
  EXPECT_FALSE(notes.pickPoint());
  EXPECT_EQ(session.options().m_bShowToolTips, tips);
  EXPECT_TRUE(notes.notes().empty());
}

TEST_F(NoteCommands, APickThatWaitsForItsClickLeavesTheProcessorIdle) {
  // The time the GUI thread has spent on the processor, in milliseconds.
  const auto busy = [] {
    // RUSAGE_THREAD is specific to Linux and counts the calling thread alone, so work on other
    // threads does not disturb the figure. User and system time are added: 0 s and 150000 µs give
    // 150 ms.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  };
  QTimer cancel;
  cancel.setSingleShot(true);
  QObject::connect(&cancel, &QTimer::timeout, [&] { notes.cancelPick(); });
  cancel.start(600);
  const double before = busy();
  EXPECT_FALSE(notes.pickPoint());
  // Waiting 600 ms for a click is no work: a loop that polls the events would take all of it.
  EXPECT_LT(busy() - before, 200);
}

TEST_F(NoteCommands, TheMouseOnAMarkerShowsItsNoteInTheHelpWindow) {
  // Records the texts shown and counts the requests to hide, so that a superfluous request is
  // noticed too.
  struct : IHelpPresenter {
    void showHelpText(const QString& text) override { texts.push_back(text); }
    void hideHelpWindow() override { ++hidden; }
    QStringList texts;
    int hidden = 0;
  } help;
  doc.surroundings().help = &help;
  click(dialog(), "pushButton_NewNoteCenter");
  ASSERT_EQ(notes.notes().size(), 1u);
  notes.notesDialog()->reject();
  CTarveluneView& volume = *views.getVolumeView();
  volume.renderView();
  const auto moveTo = [&](const Point3d& display) {
    vtkRenderWindowInteractor& interactor = *volume.getInteractor();
    interactor.SetEventPosition(static_cast<int>(display.x()), static_cast<int>(display.y()));
    interactor.InvokeEvent(vtkCommand::MouseMoveEvent);
  };
  // Anything recorded while the note was made and the view drawn is dropped, so the counts below
  // stem from the mouse moves alone.
  help.texts.clear();
  help.hidden = 0;
  const ON_3dPoint& position = notes.notes().front()->position;
  moveTo(worldToDisplay(*volume.getRenderer(), Point3d(position.x, position.y, position.z)));
  ASSERT_EQ(help.texts.size(), 1u);
  // The note's text is escaped while the line break before it remains markup, so the help window
  // shows the text as it was typed.
  EXPECT_EQ(help.texts.front(), "Click to focus all views on Note 1 (Dr. Ann):<br>a&lt;b &amp; c");
  // Leaving the marker hides the help once. The next move starts and ends off the marker, so it
  // must not hide anything.
  moveTo({2, 2, 0});
  EXPECT_EQ(help.hidden, 1);
  moveTo({3, 3, 0});
  EXPECT_EQ(help.hidden, 1) << "a help text of another's is left alone";
}

}  // namespace
}  // namespace test
