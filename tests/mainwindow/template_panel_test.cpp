#include <vtkPolyData.h>

#include <QApplication>
#include <QTest>

#include "casefile/document/document.h"

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "controls/tool_button.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/keyboard_shortcuts.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/step_table.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/volume_view/volume_rendering.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"

namespace {

using enum oxaGuiCommand;

// Of the Template step's sub-menu: import, direction, clamps, the two wires, arches, mucosa.
constexpr int kSleeveSupportEntry = 8;

/// The Template step on the phantom's CT and scan, with implant 46's sleeve support in the panel.
class TemplateLabelClickTest : public WindowTest {
 protected:
  TemplateLabelClickTest() {
    doc.account().settings.cf602Flag = true;
    fillCase();
    provide({});
    StepBar& bar = window->stepBar();
    click(bar.toolbar().steps().getStepButton(kTemplateStep));
    click(&bar.submenu().entryButton(kSleeveSupportEntry));
  }

  /// The phantom's CT, its scan and implant 46 in an editable version.
  void fillCase() {
    // The step hides the CT in the 3-D view and gives it back when it is left.
    static const ImagePointer ct = test::imageOf(phantom::makeVolume());
    test::showImported(doc, ct);
    session.setMode(kEditingMode, false, true);
    session.model().addVersionLayer(0, "first", "me");
    const CFlatMesh scan = test::meshOf(phantom::makeScan({.triangles = 4000}));
    doc.objects().addPolyData(meshToPolyData(&scan), getModelObjectName(kLowerJaw));
    const auto implant = std::make_shared<oxaImplant>(4, 6);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
  }

  /// Calculate, cancelled at once: it leaves the step with the CT hidden under its progress.
  void calculateAndCancel() {
    ASSERT_TRUE(doc.runGuiCommand(StentFinish));
    ASSERT_TRUE(doc.templateWorkflow().isComputing());
    prompts.answers.push_back(QMessageBox::Yes);  // cancelled: the quickest end of a computation
    doc.runGuiCommand(StentFinish);
    ASSERT_TRUE(test::waitUntil([&] { return !doc.templateWorkflow().isComputing(); }));
    settle();
  }

  oxaStent& stent() { return *doc.templateWorkflow().getStent(); }
  /// Of the middle toolbar on the screen: the design step maximises the 3-D view.
  MidToolbarLabel* label(int id) const {
    MiddleToolbars& bars = window->middleToolbars();
    MidToolbarLabel* below = bars.panel().findLabel(id);
    return below && below->isVisible() ? below : bars.maximizedPanel().findLabel(id);
  }

  /// A click on the left or right end of the label, with Alt held or not.
  void clickLabel(int id, bool left, bool alt) {
    MidToolbarLabel* target = label(id);
    ASSERT_TRUE(target && target->isVisible()) << id;
    // Keys go where the focus is.
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window.get();
    if (alt) QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
    const QPoint at(left ? 2 : target->width() - 3, target->height() / 2);
    QTest::mouseClick(target, Qt::LeftButton, alt ? Qt::AltModifier : Qt::NoModifier, at);
    if (alt) QTest::keyRelease(focus, Qt::Key_Alt);
    settle();
  }
};

TEST_F(TemplateLabelClickTest, WithAltTheLeftHalfTurnsThePlaneBackAndTheRightHalfOn) {
  ASSERT_EQ(stent().currentKind, SleeveSupport);
  const struct {
    int label;
    const char* value;
    bool (oxaStent::*trim)() const;
  } planes[] = {{46, "dMesialPlaneRotation", &oxaStent::getTrimMesial},
                {47, "dDistalPlaneRotation", &oxaStent::getTrimDistal}};
  // Another program's window may lie over the panel, as on a display that tests share: the click
  // still goes to the label, and so does its half.
  QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus);
  cover.setAttribute(Qt::WA_ShowWithoutActivating);
  for (const auto& [id, value, trim] : planes) {
    SCOPED_TRACE(id);
    if (id == 47) {
      cover.setGeometry(QRect(label(id)->mapToGlobal(QPoint()), label(id)->size()));
      cover.show();
      ASSERT_TRUE(test::waitExposed(&cover));
    }
    const bool trimmed = (stent().*trim)();
    clickLabel(id, true, true);
    EXPECT_DOUBLE_EQ(stent().getElementDouble(value), -5);
    clickLabel(id, true, true);
    EXPECT_DOUBLE_EQ(stent().getElementDouble(value), -10);
    clickLabel(id, false, true);
    EXPECT_DOUBLE_EQ(stent().getElementDouble(value), -5);
    EXPECT_EQ((stent().*trim)(), trimmed) << "a turn leaves the trim as it was";
    clickLabel(id, false, false);
    EXPECT_NE((stent().*trim)(), trimmed) << "without Alt the click switches the trim";
    EXPECT_DOUBLE_EQ(stent().getElementDouble(value), -5);
  }
  // The ovality's label turns the sleeve itself.
  clickLabel(44, true, true);
  EXPECT_DOUBLE_EQ(stent().getElementDouble("dSleeveRotation"), -5);
  clickLabel(44, false, true);
  clickLabel(44, false, true);
  EXPECT_DOUBLE_EQ(stent().getElementDouble("dSleeveRotation"), 5);
}

// A version that Calculate or an export locked offered the design tools, and each did nothing.
TEST_F(TemplateLabelClickTest, ALockedVersionShowsTheDesignToolsOffAndSaysWhyAndHowToGoOn) {
  processSubmenu& submenu = window->stepBar().submenu();
  const std::set<int> tools = submenu.offeredEntries(kTemplateStep);
  ASSERT_TRUE(tools.contains(kFirstTemplateTool) && tools.contains(kEntryCount));
  const auto expectTools = [&](bool locked) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    ASSERT_EQ(submenu.offeredEntries(kTemplateStep), tools);
    for (const int entry : tools) {
      const ToolButton& button = submenu.entryButton(entry);
      EXPECT_TRUE(button.isVisible()) << entry;
      EXPECT_EQ(button.isEnabled(), !locked) << entry;
      EXPECT_EQ(button.toolTip().contains("The version is locked"), locked) << entry;
    }
    const QString help = window->helpPresenter().getStepHelpText(StentDesign);
    EXPECT_EQ(help.contains("The version is locked"), locked);
    EXPECT_EQ(help.contains("Button_P10_3_off.png"), !locked) << "the clamps' tool";
  };
  expectTools(false);
  // Locking closes the step.
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, true, false);
  click(window->stepBar().toolbar().steps().getStepButton(kTemplateStep));
  expectTools(true);
  // Unlocked, the step's tools work again.
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  settle();
  // The refresh hid the sub-menu of the step that is still open: the first click closes the step.
  for (int turn = 0; turn < 2 && submenu.isHidden(); ++turn)
    click(window->stepBar().toolbar().steps().getStepButton(kTemplateStep));
  expectTools(false);
}

// Leaving the step for another one left the next step the 3-D view alone, and that without the CT.
TEST_F(TemplateLabelClickTest, LeavingTheStepGivesTheNextOneTheFourViewsAndTheCtBack) {
  const ViewGrid& grid = window->viewGrid();
  ASSERT_NE(grid.getMaximizedView(), nullptr);
  ASSERT_EQ(doc.volumeRendering().getViewState(), BoneView::Hidden);
  click(window->stepBar().toolbar().steps().getStepButton(kImplantsStep));
  ASSERT_EQ(doc.stepBar().getActiveCommand(), Implants);
  EXPECT_EQ(grid.getMaximizedView(), nullptr);
  EXPECT_EQ(doc.volumeRendering().getViewState(), BoneView::Volume);
}

// Calculate closes the step and keeps the maximised 3-D view without the CT for its progress. The
// step opened again took that hidden CT for the user's, and left it hidden when it was left.
TEST_F(TemplateLabelClickTest, AfterCalculateTheStepOpenedAgainStillGivesTheCtBack) {
  ASSERT_NO_FATAL_FAILURE(calculateAndCancel());
  const ViewGrid& grid = window->viewGrid();
  ASSERT_NE(doc.stepBar().getActiveCommand(), StentDesign);
  ASSERT_NE(grid.getMaximizedView(), nullptr);
  ASSERT_EQ(doc.volumeRendering().getViewState(), BoneView::Hidden);

  StepRow& steps = window->stepBar().toolbar().steps();
  click(steps.getStepButton(kTemplateStep));
  ASSERT_EQ(doc.stepBar().getActiveCommand(), StentDesign);
  click(steps.getStepButton(kImplantsStep));
  ASSERT_EQ(doc.stepBar().getActiveCommand(), Implants);
  EXPECT_EQ(grid.getMaximizedView(), nullptr);
  EXPECT_EQ(doc.volumeRendering().getViewState(), BoneView::Volume);
}

// The CT state kept from before Calculate outlived its case: in the next case the step, opened and
// left, showed the CT that the user had hidden there.
TEST_F(TemplateLabelClickTest, TheNextCaseKeepsTheCtAsItsUserLeftIt) {
  ASSERT_NO_FATAL_FAILURE(calculateAndCancel());
  ASSERT_EQ(doc.volumeRendering().getViewState(), BoneView::Hidden);

  session.resetDocument();
  fillCase();
  settle();
  doc.volumeRendering().setViewState(BoneView::Hidden);
  StepRow& steps = window->stepBar().toolbar().steps();
  click(steps.getStepButton(kTemplateStep));
  ASSERT_EQ(doc.stepBar().getActiveCommand(), StentDesign);
  click(steps.getStepButton(kImplantsStep));
  ASSERT_EQ(doc.stepBar().getActiveCommand(), Implants);
  EXPECT_EQ(doc.volumeRendering().getViewState(), BoneView::Hidden);
}

// Calculate closes the step itself, so that the template is seen in the maximised 3-D view; the
// step after it still gets the four views and the CT back.
TEST_F(TemplateLabelClickTest, TheStepAfterCalculateGetsTheFourViewsAndTheCtBack) {
  ASSERT_NO_FATAL_FAILURE(calculateAndCancel());
  const ViewGrid& grid = window->viewGrid();
  ASSERT_NE(grid.getMaximizedView(), nullptr);
  click(window->stepBar().toolbar().steps().getStepButton(kImplantsStep));
  ASSERT_EQ(doc.stepBar().getActiveCommand(), Implants);
  EXPECT_EQ(grid.getMaximizedView(), nullptr);
  EXPECT_EQ(doc.volumeRendering().getViewState(), BoneView::Volume);
}

}  // namespace

// A Calculate that gives no template leaves the user in the step to mend the design: its
// sub-menu and design tools stay, as they were before it.
TEST_F(TemplateLabelClickTest, AFailedCalculateLeavesTheStepWithItsSubMenuOpen) {
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  ASSERT_TRUE(test::waitUntil([&] { return !doc.templateWorkflow().isComputing(); }));
  settle();
  ASSERT_EQ(doc.objects().getStentSurface(), nullptr) << "the design was to give no template";
  EXPECT_THAT(prompts.text(), testing::HasSubstr("Calculation of the template geometry failed"));
  EXPECT_EQ(doc.stepBar().getActiveCommand(), StentDesign);
  const processSubmenu& submenu = window->stepBar().submenu();
  EXPECT_TRUE(submenu.isVisible());
  EXPECT_TRUE(submenu.isEnabled());
  EXPECT_EQ(submenu.currentStep(), kTemplateStep);
}
