/*
 * Runs the digital wax-up through the real window: the step button opens the submenu, its fourth
 * entry opens a tooth chart in the axial view, and a synthetic mouse click on a ring places a
 * library tooth. The fixture first loads a phantom volume and chooses planning with a model, since
 * the step is offered in that state. The tests then read the result from the document, the panel
 * and the recorded prompts.
 */
#include <vtkRenderer.h>

#include <QMouseEvent>
#include <QResource>

#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/poly_data.h"
#include "controls/tool_button.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_row.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/frames/slice_frames.h"
#include "views/render_widget.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/viewport.h"

namespace {

using enum oxaGuiCommand;

/// The window with the phantom's CT in a case planned on a model scan, and the tooth library
/// beside the program.
class DigitalWaxupWindow : public WindowTest {
 protected:
  // Registers the resource file once for the suite, before the first window of these tests is
  // built.
  static void SetUpTestSuite() {
    ASSERT_TRUE(QResource::registerResource(
        QString::fromStdString(test::buildPath("bin/tarvelune-binary.rcc").string())));
  }

  // The phantom image is made once and shared by the tests, while the document and window are new
  // for each. The volume is shown before the process type and the editing mode are set, and
  // settle() comes last so that the bars have caught up before a test looks for buttons.
  DigitalWaxupWindow() {
    static const ImagePointer image = test::imageOf(phantom::makeVolume());
    test::showImported(doc, image);
    doc.workflow().setProcessType(kPlanningWithModel, false);
    session.setActiveMode(kEditingMode, false, true);
    settle();
  }

  // Finds the ring by its tooth number, projects its centre into the axial view and sends a click
  // there. Going through the widget's events exercises the picking as well, which a direct call on
  // the chart would bypass.
  void clickRing(const oxaDentalNotationWidget& chart, int fdi) {
    CTarveluneView& axial = window->viewGrid().axialView();
    for (int ring = 0; ring < chart.buttonCount(); ++ring) {
      if (chart.toothOf(ring).number() != fdi) continue;
      const Point3d at = worldToDisplay(*axial.getRenderer(), chart.centreOf(ring));
      QWidget& widget = *axial.getRenderWidget();
      // VTK counts display rows from the bottom and Qt from the top, so y is flipped: in a widget
      // 400 high, row 100 becomes 299.
      const QPoint pixel = QPointF(at.x(), widget.height() - 1 - at.y()).toPoint();
      // The pointer is moved onto the ring before the press. The second value is the set of
      // buttons held during the event, hence none once the button is released.
      for (const auto& [type, button] : {std::pair{QEvent::MouseMove, Qt::NoButton},
                                         {QEvent::MouseButtonPress, Qt::LeftButton},
                                         {QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent event(type, pixel, Qt::LeftButton, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
      }
      settle();
      // Returning here leaves the failure below for a chart that has no ring of this number.
      return;
    }
    ADD_FAILURE() << "no ring " << fdi;
  }

  StepRow& row = window->stepBar().toolbar().steps();
  processSubmenu& submenu = window->stepBar().submenu();
};

// The step's last entry opens the tooth chart for wax-up teeth; a click on a ring places the
// library's tooth there, closes the chart and leaves the tooth in hand.
TEST_F(DigitalWaxupWindow, TheStepsEntryOpensTheChartAndARingPlacesATooth) {
  ASSERT_TRUE(row.isStepButtonVisible(kWaxupStep));
  click(row.getStepButton(kWaxupStep));
  ASSERT_EQ(window->stepBar().getActiveCommand(), PRWaxup);
  ToolButton& design = submenu.entryButton(4);
  ASSERT_TRUE(design.isVisible()) << "Virtually design your wax up teeth";
  click(&design);

  oxaDentalNotationWidget* chart = doc.anatomy().getDentalNotationWidget();
  ASSERT_TRUE(chart && chart->GetEnabled());
  EXPECT_EQ(chart->insertMode, 1);
  clickRing(*chart, 36);

  oxaPolyData* tooth = doc.session().findObjectByName("DigitalWaxup-36");
  ASSERT_TRUE(tooth) << prompts.text();
  // The number 36 is split into quadrant 3 and tooth 6.
  EXPECT_TRUE(doc.anatomy().findDigitalWaxup()->hasToothAt({3, 6}));
  EXPECT_FALSE(chart->GetEnabled());
  EXPECT_EQ(doc.selection().getActiveObject(), tooth);
  EXPECT_EQ(window->middleToolbars().panel().findLabel(2)->text(), "36") << "the tooth's number";
  EXPECT_EQ(prompts.shown.size(), 0u) << prompts.text();

  // The window's undo takes the tooth away, and its redo brings the same one back.
  click(window->findChild<QWidget*>("btnUndo"));
  EXPECT_FALSE(doc.session().findObjectByName("DigitalWaxup-36"));
  // The wax-up object itself has to survive the undo, as it is still asked for the tooth that
  // went.
  EXPECT_FALSE(doc.anatomy().findDigitalWaxup()->hasToothAt({3, 6}));
  click(window->findChild<QWidget*>("btnRedo"));
  // Compares addresses: redo has to bring back the same object, not an equal copy, so that
  // pointers held elsewhere stay valid.
  EXPECT_EQ(doc.session().findObjectByName("DigitalWaxup-36"), tooth);
}

// While teeth are being placed the panel no longer offers the wax-up scan that was in hand.
TEST_F(DigitalWaxupWindow, WhileTeethArePlacedThePanelLeavesTheWaxupScan) {
  // The scan gets the name that the program uses for the lower jaw's wax-up, which is how the
  // panel comes to show it as "Wax up".
  doc.objects().addPolyData(test::tetrahedron(2), getWaxupObjectName(kLowerJaw),
                            QColor(10, 20, 30));
  click(row.getStepButton(kWaxupStep));
  // The label is kept and read again after the update, so the panel has to change its text in
  // place rather than replace the widget.
  const MidToolbarLabel* title = window->middleToolbars().panel().findLabel(3);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Wax up");
  click(&submenu.entryButton(4));
  // Without this check the title could change for another reason and the test would still pass.
  ASSERT_TRUE(doc.anatomy().isEditingActiveObject());
  window->middleToolbars().updateMiddleToolbars();
  settle();
  EXPECT_NE(title->text(), "Wax up");
}

}  // namespace
