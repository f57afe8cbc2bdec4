#pragma once

class CParametricGeometry;
class vtkTubeFilter;

/// Feeds the filter a polyline through the curve, facetted within `tolerance` into at most 2000
/// chords, and runs it with `radius` and 12 sides. Without a curve the polyline is empty. True
/// when it has at least two points; false without a filter, which is then left alone.
bool buildCurveTube(const CParametricGeometry* curve, vtkTubeFilter* tube, double tolerance,
                    double radius);
