/*
 * Checks a text label and its representation: how the box fits the text, where a corner places it,
 * which events a press and release fire, and what is reported when the text changes with no
 * renderer set. The fixture joins window, renderer, interactor and label and enables the label, so
 * its tests start from a working one. They then change the text or the box, or invoke events on
 * the interactor, and read the result from the representation or from observers. The last test
 * makes a representation of its own, outside that window.
 */
#include <gmock/gmock.h>
#include <vtkCallbackCommand.h>
#include <vtkCoordinate.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkStdString.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkTextRenderer.h>

#include <sstream>

#include "widgets/labels/text_widget.h"

namespace {

/// A label in an off-screen window of 400 by 300 pixels, made as its users make it.
class TextWidget : public testing::Test {
 protected:
  TextWidget() {
    window->SetOffScreenRendering(1);
    window->SetSize(400, 300);
    window->AddRenderer(renderer);
    interactor->SetRenderWindow(window);
    label->SetInteractor(interactor);
    label->SetCurrentRenderer(renderer);
    label->CreateDefaultRepresentation();
    // Comes after CreateDefaultRepresentation, which makes the object that representation()
    // returns, and before the text is fitted, which needs a renderer to measure against.
    representation()->SetRenderer(renderer);
    label->SetTextActor(vtkNew<vtkTextActor>());
    label->SelectableOff();
    label->ResizableOff();
    label->setTextColor(1, 1, 0.5);
    label->setBorderColor(0, 0, 0);
    representation()->SetFitBorderToText(true);
    label->setEnabledAndRender(1, true);
  }

  oxaTextRepresentation* representation() const {
    return static_cast<oxaTextRepresentation*>(label->GetRepresentation());
  }

  /// The box in pixels of the window.
  std::array<double, 2> boxSize() const {
    const double* size = representation()->GetPosition2Coordinate()->GetValue();
    // The second coordinate holds the size as a fraction of the window, so (0.2, 0.1) is a box of
    // 80 by 30 pixels.
    return {size[0] * 400, size[1] * 300};
  }

  void mouse(unsigned long event, int x, int y) {
    interactor->SetEventPosition(x, y);
    // The move to the same pixel lets the widget find out whether the pointer is inside the box
    // before the button event arrives.
    interactor->InvokeEvent(vtkCommand::MouseMoveEvent);
    interactor->InvokeEvent(event);
  }

  vtkNew<vtkRenderWindow> window;
  vtkNew<vtkRenderer> renderer;
  vtkNew<vtkGenericRenderWindowInteractor> interactor;
  vtkNew<oxaTextWidget> label;
};

TEST_F(TextWidget, TheBoxIsThePixelBoxOfTheText) {
  vtkTextActor& text = *label->GetTextActor();
  text.GetTextProperty()->SetFontSize(18);
  text.SetInput("12.5 mm");
  int box[4];
  // Measured at the window's own DPI, since the size of a text in pixels depends on it.
  ASSERT_TRUE(vtkTextRenderer::GetInstance()->GetBoundingBox(
      text.GetTextProperty(), vtkStdString("12.5 mm"), box, window->GetDPI()));
  // The bounds are the first and last pixel, both inclusive, so 0 to 79 is a width of 80.
  EXPECT_NEAR(boxSize()[0], box[1] - box[0] + 1, 1e-6);
  EXPECT_NEAR(boxSize()[1], box[3] - box[2] + 1, 1e-6);
  EXPECT_EQ(text.GetTextScaleMode(), vtkTextActor::TEXT_SCALE_MODE_NONE);
  EXPECT_EQ(text.GetTextProperty()->GetJustification(), VTK_TEXT_CENTERED);

  // Without the fit, a new text leaves the box.
  representation()->SetFitBorderToText(false);
  const auto before = boxSize();
  text.SetInput("a much longer text");
  // Compared exactly: with the fit off, nothing should write the two fractions again.
  EXPECT_EQ(boxSize(), before);
}

TEST_F(TextWidget, AnUpperRightLabelLiesInItsCorner) {
  representation()->SetFitBorderToText(false);
  representation()->GetPosition2Coordinate()->SetValue(0.2, 0.1);
  representation()->SetWindowLocation(oxaTextRepresentation::UpperRightCorner);
  representation()->UpdateWindowLocation();
  const double* at = representation()->GetPositionCoordinate()->GetValue();
  // The corner keeps a margin of 0.01 of the window: 1 - 0.2 - 0.01 = 0.79 across and 1 - 0.1 -
  // 0.01 = 0.89 up.
  EXPECT_NEAR(at[0], 0.79, 1e-12);
  EXPECT_NEAR(at[1], 0.89, 1e-12);
  std::ostringstream printed;
  representation()->SetWindowLocation(oxaTextRepresentation::LowerRightCorner);
  representation()->Print(printed);
  EXPECT_THAT(printed.str(), testing::HasSubstr("Window Location: LowerRightCorner\n"));
}

TEST_F(TextWidget, APressInsideIsPassedOnAndTheReleaseEndsTheInteraction) {
  representation()->SetFitBorderToText(false);
  representation()->SetPosition(0.25, 0.25);
  // The box now covers x from 100 to 300 and y from 75 to 225, so (10, 10) lies outside it and
  // (200, 150) is its centre. The fit is off, or the text would set the size again.
  representation()->GetPosition2Coordinate()->SetValue(0.5, 0.5);
  window->Render();
  std::vector<unsigned long> fired;
  vtkNew<vtkCallbackCommand> listener;
  listener->SetClientData(&fired);
  // VTK takes a plain function pointer here, so the lambda can capture nothing and reaches the
  // vector through the client data.
  listener->SetCallback([](vtkObject*, unsigned long event, void* data, void*) {
    static_cast<std::vector<unsigned long>*>(data)->push_back(event);
  });
  for (const auto event : {vtkCommand::LeftButtonPressEvent, vtkCommand::EndInteractionEvent})
    label->AddObserver(event, listener);

  mouse(vtkCommand::LeftButtonPressEvent, 10, 10);
  mouse(vtkCommand::LeftButtonReleaseEvent, 10, 10);
  mouse(vtkCommand::LeftButtonPressEvent, 200, 150);
  EXPECT_EQ(label->GetWidgetState(), oxaBorderWidget::Selected);
  mouse(vtkCommand::LeftButtonReleaseEvent, 200, 150);
  EXPECT_EQ(label->GetWidgetState(), oxaBorderWidget::Start);
  // One event of each kind, in this order, also shows that the press and release outside the box
  // fired neither.
  EXPECT_EQ(fired, (std::vector<unsigned long>{vtkCommand::LeftButtonPressEvent,
                                               vtkCommand::EndInteractionEvent}));
}

// Its text may change before the label is shown: VTK's warning says so, where a message box inside
// the observer would wait for the user.
TEST_F(TextWidget, TextChangedBeforeARendererIsReportedAsVtkWarns) {
  // Hides the fixture's method of the same name. This representation is never given a renderer,
  // which is the state under test.
  vtkNew<oxaTextRepresentation> representation;
  std::string warned;
  vtkNew<vtkCallbackCommand> listener;
  listener->SetClientData(&warned);
  // The call data of a warning event is its message as a C string. Appending keeps earlier
  // messages if more than one warning comes.
  listener->SetCallback([](vtkObject*, unsigned long, void* data, void* text) {
    *static_cast<std::string*>(data) += static_cast<const char*>(text);
  });
  // Observed before the text actor is set, so that a warning from either of the next steps is
  // caught.
  representation->AddObserver(vtkCommand::WarningEvent, listener);
  vtkNew<vtkTextActor> text;
  representation->SetTextActor(text);
  text->SetInput("36");
  EXPECT_THAT(warned, testing::HasSubstr("Error in oxaTextRepresentation::CheckTextBoundary()"));
}

}  // namespace
