#pragma once

#include "kernel/nurbs/construction/curve_list.h"

struct LoftOptions {
  int degree = 3;  ///< Across the sections; lowered to what their number allows.
  bool closed = false;
  double sectionFraction = 0.5;  ///< Where in their ranges the sections' distances are measured.
  bool alignDirections = true;   ///< As `alignCurveDirections`; never for a closed surface.
  bool refineOnBaseCurve = true;
  bool removeSeamKnots = true;  ///< Takes needless knots out of a closed surface.
};

/// The surface through the sections, null ones left out, with u along them and v from the first to
/// the last. `params` receives their v. Null, with a diagnostic, when the surface would swing.
std::unique_ptr<iTorv::NurbsSurf> interpolCurves(ConstNurbsSpan sections,
                                                 const LoftOptions& options = {},
                                                 Vector* params = nullptr);

/// The surface through curves of one knot vector at given parameters of `across`, which has a
/// control point for each.
std::unique_ptr<iTorv::NurbsSurf> interpolateCurvesSparse(ConstNurbsSpan curves,
                                                          const Vector& params,
                                                          const knots& across);

/// The band from the curve moved by b × direction, at v = 0, to the curve moved by a × direction.
std::unique_ptr<iTorv::NurbsSurf> extrudeCurveBand(const iTorv::NurbsSurf* curve,
                                                   const Vector& direction, double a, double b);
