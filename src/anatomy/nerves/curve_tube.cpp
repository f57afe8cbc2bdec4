/*
 * Turns a parametric curve into a polyline and runs the caller's tube filter on it, which leaves
 * the centre line as the filter's input and the tube as its output.
 */
#include "anatomy/nerves/curve_tube.h"

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkTubeFilter.h>

#include "kernel/nurbs/facetting/facet_curve.h"

bool buildCurveTube(const CParametricGeometry* curve, vtkTubeFilter* tube, double tolerance,
                    double radius) {
  if (!tube) return false;
  MK::List<double> params;
  if (curve) {
    FacetOptions options;
    options.dTol = tolerance;
    // A limit for each span, so a curve of several spans can pass 2000 in all; hence the count
    // below.
    options.maxStepsPerSpan = 2000;
    options.maxChordLength = -1;
    params = facetCurve(*curve, options);
    // The whole curve in at most 2000 chords.
    if (params.count() > 2001) params = uniformParams(*curve, 2000);
  }
  vtkNew<vtkPoints> points;
  for (const double t : params) {
    const Vector p = curve->pointAt(t, 0);
    points->InsertNextPoint(p[0], p[1], p[2]);
  }
  const vtkIdType count = points->GetNumberOfPoints();
  vtkNew<vtkCellArray> lines;
  lines->AllocateEstimate(1, count);
  lines->InsertNextCell(count);
  for (vtkIdType i = 0; i < count; ++i) lines->InsertCellPoint(i);
  vtkNew<vtkPolyData> polyline;
  polyline->SetPoints(points);
  polyline->SetLines(lines);
  tube->SetInputData(polyline);
  tube->SetRadius(radius);
  tube->SetNumberOfSides(12);
  // Run for an empty polyline too, so that an earlier curve's tube does not stay in the output.
  tube->Update();
  return count >= 2;
}
