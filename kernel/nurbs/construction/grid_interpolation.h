#pragma once

#include <memory>
#include <span>

#include "kernel/base/data_point.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class CProgress;

/// Point (i, j) has i along u.
using CDataPointGrid = CInfoGrid<CDataPoint>;

struct GridFitOptions {
  /// With a control point for each grid point. By default uniform over [0, count - 1], of these
  /// degrees at most.
  const knots* uKnots = nullptr;
  const knots* vKnots = nullptr;
  int degreeU = 3;
  int degreeV = 3;
  bool useGreville = true;     ///< Otherwise the points are met at their `uv`.
  bool reparametrize = false;  ///< First `parametrizeGridPoints`.
  /// None, or one for each control point in the order of the net.
  std::span<const double> weights = {};
  CProgress* progress = nullptr;
};

/// The surface through all points of the grid, up to rounding. Null when there is none, and on a
/// cancel.
std::unique_ptr<iTorv::NurbsSurf> SolveSparseLScg_MTSAVE(CDataPointGrid& grid,
                                                         const GridFitOptions& options = {});

/// Gives each point the `uv` of its foot on the surface that has the grid for its control net.
/// Missing knots are those of a cubic. False, and no change, for knots that do not fit the grid.
bool parametrizeGridPoints(CDataPointGrid& grid, const knots* uKnots, const knots* vKnots);
