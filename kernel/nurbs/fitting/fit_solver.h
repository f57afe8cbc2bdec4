#pragma once

#include <atomic>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/fitting/constrained_fit.h"

namespace iTorv {

/// How `solveConstrainedNurbsFit` works.
struct FitSolverOptions {
  int maxIterations = 10;
  /// The sparse path's first inner budget is doubled.
  bool doubleBudget = false;
  /// True: a sparse Jacobian solved by least-squares conjugate gradients; false: dense normal
  /// equations solved by Cholesky.
  bool sparse = true;
  /// How the linearisation lets each point's parameter follow the net: 0 not at all, 1 to first
  /// order, 2 to second order. Only points whose foot lies inside (`boundary` 0) and whose `uvMode`
  /// is not `kUvFixed` follow.
  int correction = 0;
  /// When set from another thread, the fit ends at the next point.
  const std::atomic<bool>* stop = nullptr;
  /// Weight of the conditions that make the surface's tangents orthogonal to the points'
  /// `Normal`; off at 1e-8 or below.
  double normalWeight = 0;
  /// The fit ends when the `quantile` of the points' distances falls below `distanceTolerance`;
  /// off for a quantile of 0 or below.
  double distanceTolerance = 0;
  double quantile = -1;
};

/// Fits the control net to the points by damped Gauss-Newton steps on the reduced unknowns of
/// `fit`, which keep the surface's constraints. Each point needs its `Point`, its `uv` and its
/// `dist2` at that `uv`; it ends with the parameters and distances of the last projection, and the
/// surface with the last accepted net. A keyboard interrupt, the progress reporter's cancel or
/// `stop` end it after the current step. Nothing changes without points or free unknowns.
void solveConstrainedNurbsFit(ConstrainedFit& fit, const CDataPointSubset& points,
                              const FitSolverOptions& options);
/// With a fit of its own.
void solveConstrainedNurbsFit(NurbsSurf& surface, const CDataPointSubset& points,
                              const FitSolverOptions& options);

/// The q-quantile of the points' distances (not squared); 0 without points.
double distanceQuantile(const CDataPointSubset& points, double q);

}  // namespace iTorv
