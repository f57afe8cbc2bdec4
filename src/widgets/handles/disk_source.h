#pragma once

#include <vtkPolyDataAlgorithm.h>

/// A flat ring of quads that faces `Normalvector`, or an arc of it whose middle points at
/// `ArcAimPoint`.
class oxaDiskSource : public vtkPolyDataAlgorithm {
 public:
  static oxaDiskSource* New();
  vtkTypeMacro(oxaDiskSource, vtkPolyDataAlgorithm);

  // clang-format off
  vtkSetClampMacro(InnerRadius, double, 0, VTK_DOUBLE_MAX);
  vtkGetMacro(InnerRadius, double);
  vtkSetClampMacro(OuterRadius, double, 0, VTK_DOUBLE_MAX);
  vtkGetMacro(OuterRadius, double);
  vtkSetClampMacro(RadialResolution, int, 1, VTK_INT_MAX);
  /// Facets in a full turn.
  vtkSetClampMacro(CircumferentialResolution, int, 3, VTK_INT_MAX);
  /// Of a full turn; exactly 1 closes the ring.
  vtkSetClampMacro(ArcFraction, double, 0, VTK_DOUBLE_MAX);
  vtkGetMacro(ArcFraction, double);
  vtkSetVector3Macro(Center, double);
  vtkGetVector3Macro(Center, double);
  vtkSetVector3Macro(ArcAimPoint, double);
  vtkGetVector3Macro(ArcAimPoint, double);
  vtkSetVector3Macro(Normalvector, double);
  vtkGetVector3Macro(Normalvector, double);
  // clang-format on

 protected:
  oxaDiskSource() { SetNumberOfInputPorts(0); }

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputs) override;

 private:
  double InnerRadius = 0.25;
  double OuterRadius = 0.5;
  int RadialResolution = 1;
  int CircumferentialResolution = 10;
  double ArcFraction = 1;
  double Center[3] = {};
  double ArcAimPoint[3] = {};
  double Normalvector[3] = {0, 0, 1};
};
