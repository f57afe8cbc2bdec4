#pragma once

#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkSmartPointer.h>

#include <array>
#include <functional>

#include "planning/arch/jaw_anatomy.h"
#include "widgets/arch/bite_plane_widget.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"

/// The grey of new bite planes.
inline constexpr std::array<double, 3> kSplineColor{0.5, 0.5, 0.5};

/// Calls a function on each event that it observes.
class oxaSplineWidgetOcclusionObserver : public vtkCommand {
 public:
  static oxaSplineWidgetOcclusionObserver* New() { return new oxaSplineWidgetOcclusionObserver; }
  void Execute(vtkObject*, unsigned long event, void*) override {
    if (onEvent) onEvent(event);
  }
  std::function<void(unsigned long event)> onEvent;
};

/// The 3-D spline copies the axial one once at the end of each drag that started on the axial one.
class oxaSplineWidgetOcclusionAxialObserver : public vtkCommand {
 public:
  static oxaSplineWidgetOcclusionAxialObserver* New() {
    return new oxaSplineWidgetOcclusionAxialObserver;
  }
  void Execute(vtkObject*, unsigned long event, void*) override {
    if (event == vtkCommand::StartInteractionEvent) interacting = true;
    if (event == vtkCommand::EndInteractionEvent && interacting) {
      interacting = false;
      if (onEnd) onEnd();
    }
  }
  std::function<void()> onEnd;
  bool interacting = false;
};

struct JawAnatomy::JawWidgets {
  vtkSmartPointer<oxaImplicitPlaneWidget> plane;
  vtkSmartPointer<oxaSplineWidgetOcclusion> spline;
  vtkSmartPointer<oxaSplineWidgetOcclusion> axial;
  vtkSmartPointer<oxaDentalNotationWidget> notation;
  vtkNew<oxaSplineWidgetOcclusionObserver> volumeObserver;
  vtkNew<oxaSplineWidgetOcclusionAxialObserver> axialObserver;
};
