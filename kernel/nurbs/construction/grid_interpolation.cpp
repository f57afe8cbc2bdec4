/*
 * Finds the surface through a grid of points by solving one linear system for its control points.
 * The grid is first laid down as the control net itself, which checks that the knots fit and
 * brings in the weights. Each matrix row then holds the shares of the control points at one grid
 * point's parameters, and the solution replaces the net. Those parameters are Greville abscissae
 * or the points' `uv`, which can be set beforehand by projection onto the surface of the first
 * net.
 */
#include "kernel/nurbs/construction/grid_interpolation.h"

#include "kernel/nurbs/construction/collocation.h"
#include "kernel/nurbs/projection/projection.h"

using iTorv::NurbsSurf;

namespace {

knots knotsFor(const knots* given, int count, int degree) {
  // Three points with a wanted degree of 3 get degree 2 over [0, 2].
  return given ? *given : knots(count - 1, std::min(count - 1, degree), 0, count - 1);
}

// Null unless the knots fit the grid.
std::unique_ptr<NurbsSurf> gridAsNet(const CDataPointGrid& grid, const GridFitOptions& options) {
  auto surface =
      std::make_unique<NurbsSurf>(knotsFor(options.uKnots, grid.rows(), options.degreeU),
                                  knotsFor(options.vKnots, grid.cols(), options.degreeV));
  // One control point for each grid point makes the system square.
  const bool fits =
      surface->getNumCtrlPtsU() == grid.rows() && surface->getNumCtrlPtsV() == grid.cols() &&
      (options.weights.empty() || options.weights.size() == surface->ctrlNet().size());
  if (!surface->isComplete() || !fits) return nullptr;
  for (int j = 0; j < grid.cols(); ++j) {
    for (int i = 0; i < grid.rows(); ++i) {
      // The u index runs fastest, as in the rows and columns of the matrix: with 4 grid rows,
      // point (1, 2) has position 9.
      const double weight = options.weights.empty() ? 1 : options.weights[i + j * grid.rows()];
      surface->setCtrlPtXyzW(i, j, grid(i, j).Point, weight);
    }
  }
  return surface;
}

Vector grevilleParams(const NurbsSurf& surface, int i, int j) {
  return {surface.uKnots().grevilleAbscissa(i), surface.vKnots().grevilleAbscissa(j)};
}

// The share of each control point in the point at `uv`.
SparseRow rationalBasisRow(const NurbsSurf& surface, const Vector& uv) {
  const SparseMatrix inU = collocationMatrix(surface.uKnots(), {&uv[0], 1});
  const SparseMatrix inV = collocationMatrix(surface.vKnots(), {&uv[1], 1});
  SparseRow row;
  double sum = 0;
  for (const auto& [i, alongU] : inU[0].entries) {
    for (const auto& [j, alongV] : inV[0].entries) {
      row.append(i + j * inU.columns(), alongU * alongV * surface.ctrlPt(i, j)[3]);
      sum += row.entries.back().value;
    }
  }
  // Dividing by the weighted sum makes the shares add up to 1. Basis values 0.5 and 0.5 with
  // weights 1 and 3 give 0.5 and 1.5, hence 0.25 and 0.75.
  for (SparseRow::Entry& entry : row.entries) entry.value /= sum;
  return row;
}

}  // namespace

std::unique_ptr<NurbsSurf> SolveSparseLScg_MTSAVE(CDataPointGrid& grid,
                                                  const GridFitOptions& options) {
  auto surface = gridAsNet(grid, options);
  if (!surface) return nullptr;
  // This writes the `uv` that the matrix rows read when `useGreville` is off, so it has to come
  // before the loop.
  if (options.reparametrize) parametrizeGridPoints(grid, &surface->uKnots(), &surface->vKnots());

  const int count = grid.rows() * grid.cols();
  SparseMatrix matrix(count, count);
  matrix.progress = options.progress;
  // One step for each row, and one more after the solve, where a cancel is still noticed.
  matrix.startProgress(count + 1);
  std::array<Vector, 3> targets;
  for (int row = 0; row < count; ++row) {
    if (!matrix.stepProgress()) return nullptr;
    const int i = row % grid.rows();
    const int j = row / grid.rows();
    matrix[row] = rationalBasisRow(
        *surface, options.useGreville ? grevilleParams(*surface, i, j) : grid(i, j).uv);
    for (int c = 0; c < 3; ++c) targets[c].append(grid(i, j).Point[c]);
  }
  const auto net = solveCollocation(matrix, targets, 3, "SolveSparseLScg_MTSAVE::");
  if (!net || !matrix.stepProgress()) return nullptr;
  for (int row = 0; row < count; ++row) {
    surface->setCtrlPt(row % grid.rows(), row / grid.rows(),
                       {(*net)[0][row], (*net)[1][row], (*net)[2][row]});
  }
  return surface;
}

bool parametrizeGridPoints(CDataPointGrid& grid, const knots* uKnots, const knots* vKnots) {
  const auto base = gridAsNet(grid, {uKnots, vKnots});
  if (!base) return false;
  // A control point lies over its Greville abscissae, which is a better start than any sample.
  CDataPointList feet;
  // The feet are collected with j running fastest, and the loop that writes them back relies on
  // the grid being iterated in the same order. Projecting these copies leaves the grid untouched
  // until then.
  for (int i = 0; i < grid.rows(); ++i) {
    for (int j = 0; j < grid.cols(); ++j) {
      feet.emplace_back(grid(i, j).Point, grevilleParams(*base, i, j));
    }
  }
  projectPoints(*base, CDataPointSubset(feet), 20);
  auto foot = feet.begin();
  for (CDataPoint& point : grid) {
    point.uv = Vector(base->uKnots().wrapParam(foot->uv[0]), base->vKnots().wrapParam(foot->uv[1]));
    ++foot;
  }
  return true;
}
