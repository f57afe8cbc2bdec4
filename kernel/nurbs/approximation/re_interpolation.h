#pragma once

#include <memory>

#include "kernel/base/containers.h"
#include "kernel/base/progress.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Any curve as a plain NURBS curve that stays within a distance of it.

/// Parameters on the input and the matching ones on the new curve.
struct CurveCorrespondence {
  MK::List<double> inputParams;
  MK::List<double> newParams;
  MK::List<double> unused;
};

/// Interpolates points sampled on the curve, and samples more densely where the interpolant strays
/// beyond `dTol`, for at most five rounds with `checkDeviation`. A surface goes to
/// `reInterpolateSurface`. Null on a cancel and when no interpolant can be made.
std::unique_ptr<iTorv::NurbsSurf> reInterpolate(const CParametricGeometry& curve, double dTol,
                                                int degree, bool checkDeviation,
                                                const CProgressFeature* progress = nullptr,
                                                CurveCorrespondence* correspondence = nullptr);

/// The surface through its iso-curves at the Greville points of its re-interpolated first side.
std::unique_ptr<iTorv::NurbsSurf> reInterpolateSurface(
    const CParametricGeometry& surface, double dTol, int degree, bool checkDeviation,
    const CProgressFeature* progress = nullptr, CurveCorrespondence* correspondence = nullptr);

struct ApproximationOptions {
  bool improve = true;        ///< Tear the fit towards the curve afterwards.
  bool uniformKnots = false;  ///< While tearing.
  bool fixEnds = false;       ///< Hold the ends while tearing, and do not cut the result there.
  bool withTangents = false;  ///< Fit the samples' tangents too.
  bool loose = false;         ///< Fit within 1.5 `dTol`, and accept spikes.
};

/// The least-squares fit of samples at equal arc length, torn towards the curve with `improve`.
/// `succeeded` tells whether the result lies within the tolerance. A second try at a fifth of
/// `dTol` follows a failed first one.
std::unique_ptr<iTorv::NurbsSurf> approximateCurve(const CParametricGeometry* curve, double dTol,
                                                   int degree, const ApproximationOptions& options,
                                                   bool* succeeded = nullptr,
                                                   CurveCorrespondence* correspondence = nullptr);
/// That, when its length lies within 15 % of the curve's; otherwise once more at a fifth of
/// `dTol`, and null when that misses too.
std::unique_ptr<iTorv::NurbsSurf> lengthCheckedApproximation(
    const CParametricGeometry* curve, double dTol, int degree, const ApproximationOptions& options,
    bool* succeeded = nullptr, CurveCorrespondence* correspondence = nullptr);

/// `interpolateAtGreville` for a NURBS curve, the same at the ends and Greville abscissae of the uv
/// curve for a curve on a surface whose uv curve is a NURBS; `reInterpolate` for any other.
std::unique_ptr<iTorv::NurbsSurf> reInterpolateOnGreville(const CParametricGeometry& curve,
                                                          double dTol, int degree,
                                                          bool checkDeviation);
