#pragma once

#include <span>

#include "kernel/nurbs/spline/nurbs_surf.h"

struct FacetOptions {
  double dTol = 0.01;  ///< How far a chord may stray from the curve.
  /// Measure every chord. Otherwise steps follow the curvature at their start, and one that begins
  /// on a straight stretch runs on to the next corner.
  bool checkChord = true;
  int maxStepsPerSpan = 2000;  ///< Between two corners; only `checkChord` makes more.
  bool exactSearch = false;    ///< Make each chord as long as `dTol` allows.
  bool rangeOnly = false;      ///< Do not stop at the curve's corners.
  double maxChordLength = -1;  ///< If positive, longer chords are cut into equal parameter steps.
};

/// The ascending parameters of a polyline along the curve: both ends and at most about 100000
/// between them. Empty for a surface.
MK::List<double> facetCurve(const CParametricGeometry& curve, const FacetOptions& options);

/// `count` + 1 evenly spaced parameters from end to end; none for a count below 1.
MK::List<double> uniformParams(const CParametricGeometry& curve, int count);

std::vector<Point3d> pointsAtParams(const CParametricGeometry& curve,
                                    std::span<const double> params);

/// The polyline through the points at `params`, on uniform knots of its own. That of a closed curve
/// is closed, without the last parameter. Null for fewer than two.
std::unique_ptr<iTorv::NurbsSurf> polylineCurve(const CParametricGeometry& curve,
                                                std::span<const double> params);

/// `polylineCurve` of a checked facetting, which `params` receives.
std::unique_ptr<iTorv::NurbsSurf> facetToPolyline(const CParametricGeometry& curve, double dTol,
                                                  MK::List<double>* params = nullptr,
                                                  double maxChordLength = -1);
