#pragma once

#include <vtkNew.h>

class IWidgetHost;
class IWidgetView;
class oxaPolyData;
class vtkSliderWidget;

/// The attributes that say how a virtual tooth is scaled. The last four count steps.
enum class ScaleParameter { UseScale, Global, X, Y, Z };

int getScaleParameter(const oxaPolyData& object, ScaleParameter parameter);
void setScaleParameter(oxaPolyData& object, int value, ScaleParameter parameter);
void setUseScale(oxaPolyData& object, bool on);
bool isScaleEnabled(const oxaPolyData& object);

/// Scales an object about the middle of its bounds, in whole steps, for as long as it exists.
class ScaleSlider {
 public:
  ScaleSlider(oxaPolyData& object, IWidgetView& view, IWidgetHost& host);
  ~ScaleSlider();

 private:
  vtkNew<vtkSliderWidget> m_slider;
};
