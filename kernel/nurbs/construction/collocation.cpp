/*
 * Sets up and solves interpolation as a linear system: averagedKnots picks knots that suit the
 * parameters, collocationMatrix evaluates the basis on them, and solveCollocation solves and
 * checks the result.
 */
#include "kernel/nurbs/construction/collocation.h"

#include <limits>

#include "kernel/base/log.h"
#include "kernel/base/solvers/sparse_lu.h"
#include "kernel/nurbs/knots/parameters.h"

namespace {

constexpr double kRelativeMiss = 1e-10;
constexpr std::array kMissTexts{
    "resx too large:", "resy too large:", "resz too large:", "resw too large:"};

}  // namespace

SparseMatrix collocationMatrix(const knots& along, std::span<const double> params) {
  const int count = along.getNumCtrlPts();
  SparseMatrix matrix(static_cast<int>(params.size()), count);
  for (int row = 0; row < matrix.rows(); ++row) {
    double t = params[row];
    const int span = along.findSpan(t);
    const knots::BasisValues basis = along.basisFunctions(span, t);
    for (int k = 0; k <= along.degree(); ++k) {
      // Wrapping folds the columns of a cyclic direction: with 5 control points, degree 3 and span
      // 6 they are 3, 4, 0 and 1.
      matrix[row].append(wrapIndex(span - along.degree() + k, count), basis[k]);
    }
  }
  return matrix;
}

std::optional<std::vector<Vector>> solveCollocation(const SparseMatrix& matrix,
                                                    std::span<const Vector> targets, int dimension,
                                                    std::string_view prefix) {
  auto solutions = solveSparseLU(matrix, targets);
  for (int i = 0; i < std::ssize(targets); ++i) {
    const double miss = solutions ? distanceBetween(matrix.multiply((*solutions)[i]), targets[i])
                                  : std::numeric_limits<double>::infinity();
    // The 1 keeps the bound above zero for targets near zero. The finiteness test is needed
    // because an infinite target would make the bound infinite as well.
    if (miss <= kRelativeMiss * (1 + targets[i].norm()) && std::isfinite(miss)) continue;
    logfile::diagnostics() << prefix << kMissTexts[i % dimension] << miss * miss / 2 << '\n';
    return std::nullopt;
  }
  return solutions;
}

knots averagedKnots(std::span<const double> params, int degree, double period) {
  const int count = static_cast<int>(params.size());
  if (degree < 1 || count <= degree) return {};
  std::vector<double> breaks(count + 1 - (period > 0 ? 0 : degree));
  for (int i = 0; i < std::ssize(breaks); ++i) {
    for (int k = i; k < i + degree; ++k) {
      // Each break is the mean of degree successive parameters; the integer quotient k / count
      // adds whole periods after a wrap. For 0, 1, 2, 3, 4 and degree 3 the means are 1, 2, 3, and
      // replacing the ends below gives 0, 2, 4, thus five control points.
      breaks[i] += (params[k % count] + k / count * period) / degree;
    }
  }
  if (period > 0) return knots::periodic(breaks, degree);
  breaks.front() = params.front();
  breaks.back() = params.back();
  return knots::clamped(breaks, degree);
}
