/*
 * Puts a slider into a view that scales an object in whole steps. The object stores the step count
 * as an attribute, and its placement holds the resulting scale. The callback turns the slider's
 * value into a count and multiplies the placement by the change since the stored one. Count and
 * placement therefore have to change together, or the next factor starts from a wrong base.
 */
#include "widgets/objects/scale_slider.h"

#include <vtkCommand.h>
#include <vtkSliderRepresentation2D.h>
#include <vtkSliderWidget.h>
#include <vtkSmartPointer.h>

#include <QCoreApplication>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "widgets/widget_host.h"
#include "widgets/widget_view.h"

namespace {

const char* keyOf(ScaleParameter parameter) {
  constexpr std::array keys{"useScale", "scaleGlobalN", "scaleGlobalNx", "scaleGlobalNy",
                            "scaleGlobalNz"};
  // The enum's value is the index, so the keys have to keep its order. A value beyond the list
  // makes at() throw.
  return keys.at(static_cast<size_t>(parameter));
}

double stepSizeOf(const oxaPolyData& object) {
  const double size = doubleAttributeOr(&object, "scaleGlobalFactor", 0);
  // A step has to lie between 0 and 1, since 1 - stepSize must stay positive for the powers and
  // logarithms below. Anything else, a missing attribute included, gives 0.03.
  return size > 0 && size < 1 ? size : 0.03;
}

double scaleOfSteps(int steps, double stepSize) {
  return std::pow(steps > 0 ? 1 + stepSize : 1 - stepSize, std::abs(steps));
}

int stepsOfScale(double scale, double stepSize) {
  const int sign = scale >= 1 ? 1 : -1;
  // Truncates towards zero: with steps of 0.03, a scale of 1.1 gives 3.22 and so 3, and 0.9 gives
  // -3. The small addend keeps an exact power, which may come out as 2.9999999, from losing a
  // step.
  return sign * static_cast<int>(std::log(scale) / std::log(1 + sign * stepSize) + 1e-9);
}

class oxaScaleSliderCallback : public vtkCommand {
 public:
  oxaScaleSliderCallback(oxaPolyData& object, IWidgetHost& host) : m_object(object), m_host(host) {}

  void Execute(vtkObject* caller, unsigned long, void*) override {
    const double value =
        static_cast<vtkSliderWidget*>(caller)->GetSliderRepresentation()->GetValue();
    const double stepSize = stepSizeOf(m_object);
    const int before = getScaleParameter(m_object, ScaleParameter::Global);
    const int steps = stepsOfScale(value, stepSize);
    // Ends most calls while the slider moves within one step, and the closing event if the last
    // move was already applied.
    if (steps == before) return;

    // A step down does not undo a step up, so both are counted from the tooth's own size.
    const double factor = scaleOfSteps(steps, stepSize) / scaleOfSteps(before, stepSize);
    const ON_3dVector center(m_object.GetBBox().Center());
    setScaleParameter(m_object, steps, ScaleParameter::Global);
    setObjectUserDataXform(
        &m_object, getObjectUserDataXform(&m_object) * ON_Xform::Translation(center) *
                       ON_Xform::Scale(factor, factor, factor) * ON_Xform::Translation(-center));
    m_host.objectEdited(m_object);
  }

 private:
  oxaPolyData& m_object;
  IWidgetHost& m_host;
};

}  // namespace

int getScaleParameter(const oxaPolyData& object, ScaleParameter parameter) {
  return intAttributeOr(&object, keyOf(parameter), 0);
}

void setScaleParameter(oxaPolyData& object, int value, ScaleParameter parameter) {
  setIntAttribute(&object, value, keyOf(parameter));
}

void setUseScale(oxaPolyData& object, bool on) {
  setScaleParameter(object, on, ScaleParameter::UseScale);
}

bool isScaleEnabled(const oxaPolyData& object) {
  return getScaleParameter(object, ScaleParameter::UseScale) == 1;
}

ScaleSlider::ScaleSlider(oxaPolyData& object, IWidgetView& view, IWidgetHost& host) {
  vtkNew<vtkSliderRepresentation2D> look;
  // With steps of 0.03 this range allows counts from -22 to 23.
  look->SetMinimumValue(0.5);
  look->SetMaximumValue(2);
  look->SetValue(
      scaleOfSteps(getScaleParameter(object, ScaleParameter::Global), stepSizeOf(object)));
  look->SetTitleText(
      qUtf8Printable(QCoreApplication::translate("ui-slider-scale", "Scale the virtual tooth")));
  look->GetPoint1Coordinate()->SetCoordinateSystemToNormalizedDisplay();
  look->GetPoint1Coordinate()->SetValue(0.1, 0.1);
  look->GetPoint2Coordinate()->SetCoordinateSystemToNormalizedDisplay();
  look->GetPoint2Coordinate()->SetValue(0.65, 0.1);
  look->SetLabelHeight(0.04);
  look->SetTitleHeight(0.04);

  // Otherwise VTK's activation key could switch the slider off.
  m_slider->KeyPressActivationOff();
  m_slider->SetInteractor(view.getInteractor());
  m_slider->SetDefaultRenderer(view.getRenderer());
  m_slider->SetRepresentation(look);
  m_slider->SetAnimationModeToJump();
  const auto callback = vtk::TakeSmartPointer(new oxaScaleSliderCallback(object, host));
  // Both events run the same callback, so the value at release is applied even if no move reported
  // it.
  m_slider->AddObserver(vtkCommand::InteractionEvent, callback);
  m_slider->AddObserver(vtkCommand::EndInteractionEvent, callback);
  m_slider->EnabledOn();
}

ScaleSlider::~ScaleSlider() {
  // The callback refers to the object and the host, so it is detached before the slider is
  // switched off. VTK reports an error when a widget without an interactor is disabled, hence the
  // test.
  m_slider->RemoveAllObservers();
  if (m_slider->GetInteractor()) m_slider->EnabledOff();
}
