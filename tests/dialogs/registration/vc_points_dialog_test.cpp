/*
 * Drives the point-picking dialog against a fake host that records the commands, stored numbers
 * and picked points it is sent. The tests put picks straight into the dialog's list or load them
 * through the host, then refresh the dialog and look at its form. Since the host and the dialog
 * call each other, the host needs a pointer back to the dialog before its clear commands and
 * loaded points can reach the dialog's list. The last tests show the dialog in six modes and
 * measure whether its titles fit.
 */
#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "casefile/document/document.h"
#include "casefile/objects/points.h"
#include "controls/dialog_placement.h"
#include "controls/group_box_style.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "dialogs/registration/vc_points_host.h"
#include "tests/support/event_waits.h"
#include "tests/support/scripted_prompts.h"
#include "ui_vc_points_dialog.h"

namespace {

using enum oxaGuiCommand;
using testing::ElementsAre;
using testing::Pair;

/// A case to pick on, recording what the dialog sends.
struct FakeCase final : IPointListHost {
  // Mutable, like the document, because the const methods prompts() and model() hand out
  // references that can be changed.
  mutable ScriptedPrompts scripted;
  mutable oxaDocument document;
  // Commands with their state, in the order sent. Tests clear it before the step they check, so
  // that commands from opening the dialog don't count.
  std::vector<std::pair<oxaGuiCommand, int>> sent;
  // Stands for the numbers stored with the case; a missing key makes caseNumber() return the
  // caller's fallback.
  std::map<std::string, double> numbers;
  bool locked = false;
  oxaGuiCommand active = NoGuiCommand;
  std::vector<CPointOnMesh> added;
  std::vector<std::pair<double, double>> recoloured;
  // Not owned, and null until a test sets it. While it is null, clear commands are recorded but
  // empty no list, and loaded points go to added alone.
  DlgVCPoints* dialog = nullptr;

  void sendCommand(oxaGuiCommand command, int state, const ON_UUID&) override {
    sent.emplace_back(command, state);
    // The clear commands empty the dialog's list, as the document's do.
    if (dialog &&
        (command == VCSurfacesFitRoughClearSelection ||
         command == VCSurfacesFitFineClearSelection || command == PRWaxupFitClearSelection))
      dialog->pickedPoints().clear();
  }
  UserPrompts& prompts() const override { return scripted; }
  oxaDocument& model() const override { return document; }
  void pointListSaved() override {}
  double caseNumber(const char* key, double fallback) const override {
    const auto found = numbers.find(key);
    return found == numbers.end() ? fallback : found->second;
  }
  void setCaseNumber(const char* key, double value) override { numbers[key] = value; }
  bool isFitSurfaceLocked() const override { return locked; }
  oxaGuiCommand activeCommand() const override { return active; }
  vtkProp3D* pickProp() const override { return nullptr; }
  // Recorded in added as well as put in the dialog's list, so a test can check what was loaded
  // even after the list changes.
  void addPickedPoint(const CPointOnMesh& point) override {
    added.push_back(point);
    if (dialog) dialog->pickedPoints().push_back(point);
  }
  void renderVolumeView() override {}
  void recolourDistances(double lowest, double highest) override {
    recoloured.emplace_back(lowest, highest);
  }
  void modeEnded(oxaGuiCommand) override {}
  QPoint placeHelpWindow() override { return {}; }
  int windowWidth() const override { return 1000; }
};

/// A mesh on screen that points are picked on.
struct Scan {
  // The mesh stays empty: picks are built from coordinates, and it is the actor that tells one
  // scan from another.
  vtkNew<vtkPolyData> mesh;
  vtkNew<vtkPolyDataMapper> mapper;
  vtkNew<vtkActor> actor;
  Scan() {
    mapper->SetInputData(mesh);
    actor->SetMapper(mapper);
  }
  // The points lie on the x axis with their normal along z. Two calls with the same x on one Scan
  // describe the same pick, which the undo test relies on.
  CPointOnMesh at(double x) const {
    const CPointOnMesh::Vec point{x, 0, 0}, normal{0, 0, 1};
    return CPointOnMesh(&point, &normal, actor, nullptr);
  }
};

struct Dialog {
  // Must stay declared before dialog: members are built in this order, the dialog is given the
  // host's address, and it is destroyed before the host.
  FakeCase host;
  DlgVCPoints dialog;
  explicit Dialog(oxaGuiCommand mode) : dialog(&host, static_cast<int>(mode)) {
    // Set before the mode is chosen and the window shown, so that a clear command sent from there
    // on reaches the dialog's list.
    host.dialog = &dialog;
    dialog.setMode(static_cast<int>(mode));
    dialog.show();
    dialog.showForMode();
  }
  Ui::DlgVCPointsClass& ui() { return dialog.form(); }
  void pick(const Scan& scan, int count) {
    // Bypasses the host, so the dialog doesn't learn of the new picks until updateForMode() below.
    // x starts from 0 in each call: picking 2 and then 1 on the same scan gives x = 0, 1, 0.
    for (int i = 0; i < count; ++i) dialog.pickedPoints().push_back(scan.at(i));
    dialog.updateForMode();
  }
};

TEST(DlgVCPoints, TheRoughFitTakesPairsOnTwoScansEvenOnALockedSurface) {
  Dialog open(VCSurfacesFitRough);
  Scan reference, compared;
  // Locked before the first pick, so the button has to be enabled by the pairs themselves: three
  // points against two are not enough, three against three are.
  open.host.locked = true;
  open.pick(reference, 3);
  open.pick(compared, 2);
  EXPECT_FALSE(open.ui().pushButton_Action->isEnabled());
  open.pick(compared, 1);
  EXPECT_TRUE(open.ui().pushButton_Action->isEnabled());
  // The name goes before the comma and is empty here, as no list has been saved or loaded; the
  // number counts the picks on both scans.
  EXPECT_EQ(open.ui().lineEdit_CurrentNamePointList->text(), "Active Point List: , #6");
  // The pairs are not kept as a list.
  EXPECT_FALSE(open.ui().pushButton_SavePointList->isVisible());
  EXPECT_FALSE(open.ui().lineEdit_CurrentNamePointList->isVisible());
  EXPECT_FALSE(open.ui().pushButton_DeletePointList->isVisible());

  // Six points on one locked scan leave the button as it was.
  open.dialog.pickedPoints().clear();
  // Updating with no points switches the button off. Without this step it would still be on from
  // the six paired points, and the check after the next picks would say nothing about the lock.
  open.dialog.updateForMode();
  open.pick(reference, 6);
  EXPECT_FALSE(open.ui().pushButton_Action->isEnabled());
  // Changing the lock has no effect by itself; the dialog asks for it in updateForMode().
  // Unlocked, six points on one scan do enable the button, and locking again doesn't take that
  // back.
  open.host.locked = false;
  open.dialog.updateForMode();
  EXPECT_TRUE(open.ui().pushButton_Action->isEnabled());
  open.host.locked = true;
  open.dialog.updateForMode();
  EXPECT_TRUE(open.ui().pushButton_Action->isEnabled());

  open.host.sent.clear();
  // The fit goes out before the clear. In the other order the picks would already be gone when the
  // host is asked to fit.
  open.ui().pushButton_Action->click();
  EXPECT_THAT(open.host.sent, ElementsAre(Pair(VCSurfacesFitRoughDoFit, -1),
                                          Pair(VCSurfacesFitRoughClearSelection, -1)));
  EXPECT_TRUE(open.dialog.pickedPoints().empty());
}

TEST(DlgVCPoints, TheRegionAnalysisNeedsThreePointsAndShowsItsResults) {
  Dialog open(VCAnalyseDefineRegion);
  Scan scan;
  open.pick(scan, 3);
  EXPECT_TRUE(open.ui().groupBox_ColorScaling->isVisible());
  EXPECT_TRUE(open.ui().rectangular_ROI->isVisible());
  EXPECT_TRUE(open.ui().pushButton_Action->isEnabled());
  // Takes a point away without telling the dialog, leaving two. The Enter event then makes it
  // count again, as when the mouse comes back to the window.
  open.dialog.pickedPoints().pop_back();
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(&open.dialog, &enter);
  EXPECT_FALSE(open.ui().pushButton_Action->isEnabled());

  // Called directly, because click() does nothing on a disabled button.
  open.dialog.clickAction();
  EXPECT_EQ(open.ui().groupBox_Results->title(), "Results of Analyse");
  EXPECT_TRUE(open.ui().groupBox_Results->isVisible());
  // The label shows what a click will do: "<<" folds the open results away, ">>" opens them.
  EXPECT_EQ(open.ui().pushButton_Extend->text(), "<<");
  open.ui().pushButton_Extend->click();
  EXPECT_FALSE(open.ui().groupBox_Results->isVisible());
  EXPECT_EQ(open.ui().pushButton_Extend->text(), ">>");

  double radius = 0, width = 0, height = 0;
  // No distance is given before a region is chosen. After the two clicks below the call succeeds
  // with a radius of 1, while getAnalyseRange() still returns false.
  EXPECT_FALSE(open.dialog.getAnalyseDistance(radius));
  open.ui().useRect->click();
  EXPECT_TRUE(open.ui().radioButton_1->isEnabled());
  open.ui().radioButton_1->click();
  EXPECT_TRUE(open.dialog.getAnalyseDistance(radius));
  EXPECT_DOUBLE_EQ(radius, 1);
  EXPECT_FALSE(open.dialog.getAnalyseRange(width, height));
}

TEST(DlgVCPoints, TheColourBoundsKeepHalfAMillimetreApartAndAreStoredWithTheCase) {
  Dialog open(VCAnalyseDefineRegion);
  EXPECT_DOUBLE_EQ(open.ui().doubleSpinBox_MinDist->value(), -1);
  // The bound being edited wins and the other one gives way: with the upper bound at -1 the lower
  // moves to -1 - 0.5 = -1.5. Both are stored, though one was edited.
  open.ui().doubleSpinBox_MaxDist->setValue(-1);
  EXPECT_DOUBLE_EQ(open.ui().doubleSpinBox_MinDist->value(), -1.5);
  EXPECT_DOUBLE_EQ(open.host.numbers["VCSurfaceAnalyseMaxDist"], -1);
  EXPECT_DOUBLE_EQ(open.host.numbers["VCSurfaceAnalyseMinDist"], -1.5);
  // The same rule in the other direction: the upper bound stood at -1 and is pushed to 1 + 0.5 =
  // 1.5.
  open.ui().doubleSpinBox_MinDist->setValue(1);
  EXPECT_DOUBLE_EQ(open.ui().doubleSpinBox_MaxDist->value(), 1.5);
  // Must be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_FALSE(open.host.recoloured.empty());
  EXPECT_THAT(open.host.recoloured.back(), Pair(1, 1.5));
  open.ui().doubleSpinBox_Offset->setValue(0.75);
  EXPECT_DOUBLE_EQ(open.host.numbers["VCSurfaceAnalyseOffset"], 0.75);

  // Shown again, the boxes take the case's values.
  open.host.numbers = {{"VCSurfaceAnalyseMaxDist", 2}, {"VCSurfaceAnalyseMinDist", -2}};
  open.dialog.showForMode();
  EXPECT_DOUBLE_EQ(open.ui().doubleSpinBox_MaxDist->value(), 2);
  EXPECT_DOUBLE_EQ(open.ui().doubleSpinBox_MinDist->value(), -2);
  // The replaced map holds no offset, so the box returns to the fallback 0 instead of keeping the
  // 0.75 entered before.
  EXPECT_DOUBLE_EQ(open.ui().doubleSpinBox_Offset->value(), 0);
}

TEST(DlgVCPoints, SavingUnderTheSameNameRenewsTheListAndANewNameMakesASecond) {
  Dialog open(PRWaxupFit);
  Scan scan;
  open.pick(scan, 4);
  // Saving takes two steps: this one opens the name entry, and pushButton_SaveWithName stores the
  // list under the name typed there.
  open.dialog.clickSavePointList();
  open.ui().lineEdit_NamePointList->setText("Upper");
  open.ui().pushButton_SaveWithName->click();
  auto lists = open.host.document.getPointLists(Scope::CurrentVersion);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->PointCount(), 4);
  // The list keeps the name of the mode it was made in, by which the dialog later decides where to
  // offer it.
  EXPECT_EQ(attributeText(lists[0], "guiCommandName"), "PRWaxupFit");
  EXPECT_EQ(open.ui().lineEdit_CurrentNamePointList->text(), "Active Point List: Upper, #4");

  // Emptying the picks doesn't let the current list go, so the next save proposes "Upper" again
  // and replaces its four points with five.
  open.dialog.pickedPoints().clear();
  open.pick(scan, 5);
  open.dialog.clickSavePointList();
  EXPECT_EQ(open.ui().lineEdit_NamePointList->text(), "Upper");
  open.ui().pushButton_SaveWithName->click();
  // Fetched again after each save, as the earlier vector shows the lists as they were before it.
  lists = open.host.document.getPointLists(Scope::CurrentVersion);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->PointCount(), 5);
  // Normals are saved beside the points, one for each; a renewal that added to the old ones would
  // give nine.
  EXPECT_EQ(lists[0]->m_N.size(), 5u);

  open.dialog.clickSavePointList();
  open.ui().lineEdit_NamePointList->setText("Lower");
  open.ui().pushButton_SaveWithName->click();
  lists = open.host.document.getPointLists(Scope::CurrentVersion);
  ASSERT_EQ(lists.size(), 2u);
  // The first list keeps its place, name and five points: saving under a new name doesn't rename
  // the current list.
  EXPECT_EQ(attributeText(lists[0], "name"), "Upper");
  EXPECT_EQ(lists[0]->PointCount(), 5);

  // An empty name saves nothing.
  open.dialog.clickSavePointList();
  open.ui().lineEdit_NamePointList->clear();
  open.ui().pushButton_SaveWithName->click();
  EXPECT_EQ(open.host.document.getPointLists(Scope::CurrentVersion).size(), 2u);
}

TEST(DlgVCPoints, ASavedListIsOfferedInItsOwnModeAndLoadsAsPicks) {
  FakeCase host;
  auto waxup = std::make_shared<oxaPointList>();
  setAttribute(waxup.get(), "Upper", "name");
  setAttribute(waxup.get(), "PRWaxupFit", "guiCommandName");
  waxup->m_P = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  // One normal for three points: loading must not read past the end of m_N for the second and
  // third. The third pick is checked below and still has the normal 0, 0, 1.
  waxup->m_N = {{0, 0, 1}};
  auto anyMode = std::make_shared<oxaPointList>();
  setAttribute(anyMode.get(), "Any", "name");
  host.document.addObject(waxup);
  host.document.addObject(anyMode);

  DlgVCPoints template_(&host, static_cast<int>(PRTemplateFit));
  // "Upper" carries the name of another mode and is left out; a list without a mode name, such as
  // "Any", is offered in both dialogs.
  EXPECT_EQ(template_.form().comboBox_PointLists->count(), 1);
  EXPECT_EQ(template_.form().comboBox_PointLists->itemText(0), "Any");

  DlgVCPoints dialog(&host, static_cast<int>(PRWaxupFit));
  // Needed before the list is selected below, so that the loaded points land in the dialog's own
  // list and its count reads #3.
  host.dialog = &dialog;
  ASSERT_EQ(dialog.form().comboBox_PointLists->count(), 2);
  // Each entry carries the id of its list as text, so lists with the same name can still be told
  // apart.
  EXPECT_EQ(dialog.form().comboBox_PointLists->itemData(0).toString().toStdString(),
            ON_UuidToString(waxup->id));
  dialog.show();
  dialog.showForMode();
  dialog.clickManuallyDefinePoints();
  EXPECT_TRUE(dialog.form().groupBox_SelectPointList->isVisible());
  EXPECT_TRUE(dialog.form().pushButton_UseExistingPointList->isChecked());

  dialog.clickSelectItem(0);
  ASSERT_EQ(host.added.size(), 3u);
  EXPECT_EQ(dialog.currentPointList(), waxup.get());
  EXPECT_EQ(host.added[1].getPoint(), (CPointOnMesh::Vec{4, 5, 6}));
  CPointOnMesh::Vec point{}, normal{};
  host.added[2].getPointAndNormal(point, normal);
  EXPECT_EQ(normal, (CPointOnMesh::Vec{0, 0, 1}));
  EXPECT_TRUE(dialog.form().groupBox_CreatePointList->isVisible());
  EXPECT_EQ(dialog.form().lineEdit_CurrentNamePointList->text(), "Active Point List: Upper, #3");

  host.sent.clear();
  dialog.form().pushButton_DeletePointList->click();
  // The fake host records the deletion but removes nothing from the document, so the dialog itself
  // must drop its current list.
  EXPECT_EQ(host.sent.front(), std::pair(eDeleteObject, 0));
  EXPECT_EQ(dialog.currentPointList(), nullptr);
}

// Lists saved or deleted elsewhere while the dialog is open are offered, or let go, once it is
// told to rebuild.
TEST(DlgVCPoints, RebuildingOffersTheListsTheCaseHasNowAndLetsADeletedCurrentOneGo) {
  Dialog open(PRWaxupFit);
  Ui::DlgVCPointsClass& ui = open.ui();
  EXPECT_EQ(ui.comboBox_PointLists->count(), 0);
  auto upper = std::make_shared<oxaPointList>();
  setAttribute(upper.get(), "Upper", "name");
  upper->m_P = {{1, 2, 3}};
  open.host.document.addObject(upper);

  // Adding to the document doesn't notify the dialog; its box changes when it is told to rebuild.
  open.dialog.createPointList();
  ASSERT_EQ(ui.comboBox_PointLists->count(), 1);
  EXPECT_EQ(ui.comboBox_PointLists->itemText(0), "Upper");
  EXPECT_TRUE(ui.pushButton_UseExistingPointList->isEnabled());
  open.dialog.clickSelectItem(0);
  EXPECT_EQ(open.dialog.currentPointList(), upper.get());

  // The test's shared_ptr keeps the object alive after its removal. The dialog must therefore find
  // out from the document that its current list is gone.
  ASSERT_TRUE(open.host.document.removeObject(upper.get()));
  open.dialog.createPointList();
  EXPECT_EQ(ui.comboBox_PointLists->count(), 0);
  EXPECT_EQ(open.dialog.currentPointList(), nullptr);
  EXPECT_FALSE(ui.pushButton_UseExistingPointList->isEnabled());
}

TEST(DlgVCPoints, ModesAndTheirCommands) {
  FakeCase host;
  DlgVCPoints dialog(&host, static_cast<int>(VCSurfacesFitFine));
  // A refused mode returns false and leaves the former one in place. The plus button's fine fit is
  // given to the constructor further down instead.
  EXPECT_FALSE(dialog.setMode(static_cast<int>(PlusButtonCoarseFit)));
  EXPECT_EQ(dialog.mode(), static_cast<int>(VCSurfacesFitFine));
  EXPECT_TRUE(dialog.setMode(static_cast<int>(PRCommonFit)));
  EXPECT_EQ(dialog.windowTitle(), "Common Fine Fit");

  dialog.clickTryAutoFit();
  // An automatic fit sends the do-fit command with state 1, where the action button of the rough
  // fit sends -1.
  EXPECT_THAT(host.sent, ElementsAre(Pair(PRCommonFitDoFit, 1)));
  dialog.clickUndoLastPoint();
  EXPECT_EQ(host.sent.back(), std::pair(PRCommonFitUndoSelPoint, -1));

  dialog.setMode(static_cast<int>(VCSurfacesFitFine));
  host.sent.clear();
  dialog.clickTryAutoFit();
  // A mode without an automatic fit sends nothing and tells the user so through a prompt.
  EXPECT_TRUE(host.sent.empty());
  ASSERT_EQ(host.scripted.shown.size(), 1u);
  EXPECT_EQ(host.scripted.shown[0].text, "No Autofit for this mode");
  EXPECT_EQ(host.scripted.shown[0].title, "Fit not possible");

  dialog.showRmsInfo("0.042");
  // The prompts pile up in shown, so this one is the second, at index 1.
  ASSERT_EQ(host.scripted.shown.size(), 2u);
  EXPECT_EQ(host.scripted.shown[1].text, "surface distance rms information:0.042");

  // The plus button's fits collect points and clear with the comparison's commands.
  DlgVCPoints plus(&host, static_cast<int>(PlusButtonFineFit));
  host.sent.clear();
  plus.clickAction();
  plus.clickClearSelection();
  // The single entry comes from clickClearSelection(); clickAction() sends no command in this
  // mode.
  EXPECT_THAT(host.sent, ElementsAre(Pair(VCSurfacesFitFineClearSelection, -1)));
}

TEST(DlgVCPoints, UndoingAPickTakesOffOnlyTheFirstOfTwoAlike) {
  FakeCase host;
  DlgVCPoints dialog(&host, static_cast<int>(VCSurfacesFitFine));
  Scan scan;
  // Two equal picks in a row, as after a double click. Removing all that match would leave one
  // point, and removing one leaves two.
  dialog.pickedPoints() = {scan.at(1), scan.at(2), scan.at(2)};
  EXPECT_TRUE(dialog.undoPickPointOnMesh(scan.at(2)));
  ASSERT_EQ(dialog.pickedPoints().size(), 2u);
  // A point that isn't in the list gives false and leaves the picks alone.
  EXPECT_FALSE(dialog.undoPickPointOnMesh(scan.at(3)));
  EXPECT_EQ(dialog.pickedPoints().size(), 2u);
}

TEST(DlgVCPoints, TheDialogStandsBesideTheHelpWindow) {
  // Positions too near the top left are moved in to 20, 20. Of the others, x = 700 is pulled back
  // to 550 for the widths 1000 and 300, while x = 100 has room and stays.
  EXPECT_EQ(besideHelpWindow({5, 10}, 1000, 300), QPoint(20, 20));
  EXPECT_EQ(besideHelpWindow({700, 40}, 1000, 300), QPoint(550, 40));
  EXPECT_EQ(besideHelpWindow({100, 40}, 1000, 300), QPoint(100, 40));
}

}  // namespace

namespace {

// The style draws a group box's title in its label rectangle and cuts off what does not fit.
bool titleFits(const QGroupBox& box) {
  QStyleOptionGroupBox option;
  // initFrom() takes over the general widget state such as rectangle, font metrics and direction,
  // but not the title or the parts of a group box. Without the two lines after it the label
  // rectangle would not be that of this title.
  option.initFrom(&box);
  option.text = box.title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect label =
      box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
  // Both checks are needed: a label may be wide enough for its text and still run past the right
  // edge of the box.
  return label.width() >= box.fontMetrics().horizontalAdvance(box.title()) &&
         label.right() <= box.width();
}

// The window manager writes the title, with the program's name, beside the window's icon and its
// buttons: the fine fits' windows, 199 pixels wide, showed "Fitting... elune".
TEST(DlgVCPoints, TheWindowLeavesRoomForItsWholeTitleInEachMode) {
  // The display name is global to the application, so it is kept here and put back at the end for
  // the tests that run later.
  const QString name = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("Tarvelune");
  for (const oxaGuiCommand mode : {VCSurfacesFitRough, VCSurfacesFitFine, VCAnalyseDefineRegion,
                                   PRWaxupFit, PRTemplateFit, PRCommonFit}) {
    Dialog open(mode);
    open.dialog.show();
    // expandedTo() takes the larger of each dimension, so the wait below ends once neither is
    // under the minimum. A size of 199 x 300 with a minimum of 400 x 200 expands to 400 x 300,
    // which differs, and the wait goes on.
    const QDialog& dialog = open.dialog;
    // The window takes the size its layout fixes once the window system has answered.
    ASSERT_TRUE(test::waitUntil(
        [&] { return dialog.size().expandedTo(dialog.minimumSize()) == dialog.size(); }));
    EXPECT_GE(dialog.width(), widthForWholeTitle(dialog)) << dialog.windowTitle().toStdString();
  }
  QGuiApplication::setApplicationDisplayName(name);
}

TEST(DlgVCPoints, EveryGroupShowsItsWholeTitleInEachMode) {
  // Installed before the first dialog is built, so that all of them are laid out with it in place.
  installGroupBoxTitleRoom();
  for (const oxaGuiCommand mode : {VCSurfacesFitRough, VCSurfacesFitFine, VCAnalyseDefineRegion,
                                   PRWaxupFit, PRTemplateFit, PRCommonFit}) {
    Dialog open(mode);
    Scan scan;
    // Picks change which groups and buttons a mode shows, so they are made before the titles are
    // measured.
    open.pick(scan, 4);
    // The dialog grows to what its shown groups need once the window system has answered, which
    // on a busy display comes after the size that it was shown with.
    const QDialog& dialog = open.dialog;
    ASSERT_TRUE(test::waitUntil(
        [&] { return dialog.size().expandedTo(dialog.minimumSize()) == dialog.size(); }));
    for (const QGroupBox* box : open.dialog.findChildren<QGroupBox*>()) {
      // A hidden group may not have been laid out, so its size says nothing, and an empty title
      // has nothing to cut off.
      if (!box->isVisible() || box->title().isEmpty()) continue;
      EXPECT_TRUE(titleFits(*box)) << box->objectName().toStdString() << " in mode "
                                   << static_cast<int>(mode) << ": " << box->width() << " px";
    }
  }
}

}  // namespace
