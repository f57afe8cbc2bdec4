/*
 * Checks a factorisation of symmetric systems with linear constraints against a plain elimination
 * of the whole matrix. The helpers build the kernel block and the constraint columns from random
 * points, and directSolution joins them into the reference system. The last test carries the
 * comparison over to the interpolant, by its values and not its coefficients.
 */
#include "kernel/base/solvers/saddle_point_cholesky.h"

#include <gtest/gtest.h>

#include <Eigen/LU>
#include <limits>
#include <random>

#include "kernel/base/solvers/rbf.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

MatrixXd randomPoints(int count) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-20, 20);
  MatrixXd points(count, 3);
  // Fills column by column: all x first, then y, then z.
  for (double& value : points.reshaped()) value = coordinate(random);
  return points;
}

// The distances r of the points, and exp(-r² / 9): conditionally negative definite with the
// constant, and positive definite.
MatrixXd kernelOf(const MatrixXd& points, bool gaussian) {
  const int n = static_cast<int>(points.rows());
  MatrixXd matrix(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double r = (points.row(i) - points.row(j)).norm();
      // The diagonal is 0 for distances and 1 for the Gaussian, so distances alone can never be
      // positive definite.
      matrix(i, j) = gaussian ? std::exp(-r * r / 9) : r;
    }
  }
  return matrix;
}

// The constant and the coordinates.
MatrixXd affineTerms(const MatrixXd& points) {
  MatrixXd terms(points.rows(), 4);
  terms << VectorXd::Ones(points.rows()), points;
  return terms;
}

// The whole system, eliminated with full pivoting.
VectorXd directSolution(const MatrixXd& a, const MatrixXd& p, const VectorXd& b) {
  // With a as A and p as P, the matrix is [A P; Pᵀ 0]. The last m right-hand sides are zero, which
  // demands Pᵀx = 0 of the first n unknowns; the m multipliers follow them in the result. The zero
  // block rules out elimination without pivoting.
  const auto n = a.rows(), m = p.cols();
  MatrixXd whole = MatrixXd::Zero(n + m, n + m);
  whole << a, p, p.transpose(), MatrixXd::Zero(m, m);
  VectorXd side = VectorXd::Zero(n + m);
  side.head(n) = b;
  return whole.fullPivLu().solve(side);
}

// Several panels of the factorisation and a narrower last one.
TEST(SaddlePoint, AgreesWithAFullEliminationAndKeepsItsConstraints) {
  const MatrixXd points = randomPoints(700);
  const VectorXd b = points.col(0).array().sin() + points.col(1).array().cos();
  const struct {
    bool gaussian;
    bool constrained;
    // The factor that makes the matrix positive definite where the constraints hold: -1 for
    // distances, 1 for the Gaussian.
    double sign;
  } cases[] = {{false, true, -1}, {true, false, 1}, {true, true, 1}};
  for (const auto& [gaussian, constrained, sign] : cases) {
    SCOPED_TRACE(gaussian);
    const MatrixXd a = kernelOf(points, gaussian);
    // Without constraints P keeps its rows but has no columns, so the constraint check below then
    // passes trivially.
    const MatrixXd p = constrained ? affineTerms(points) : MatrixXd(points.rows(), 0);
    SaddlePointCholesky factors;
    ASSERT_TRUE(factors.factorize(a, p, sign));
    const VectorXd solution = factors.solve(b);
    const VectorXd expected = directSolution(a, p, b);
    EXPECT_LT((solution - expected).norm(), 1e-8 * expected.norm());
    EXPECT_LT((p.transpose() * solution.head(a.rows())).norm(), 1e-9 * b.norm());
  }
}

TEST(SaddlePoint, RefusesAnIndefiniteSingularOrBrokenSystem) {
  const MatrixXd points = randomPoints(40);
  const MatrixXd distances = kernelOf(points, false);
  const MatrixXd terms = affineTerms(points);
  MatrixXd dependent(40, 2);
  // The second column is twice the first, so the constraints have rank 1 instead of 2.
  dependent << terms.col(1), 2 * terms.col(1);
  MatrixXd broken = distances;
  // Set on both sides of the diagonal, so the matrix stays symmetric in its pattern and either
  // triangle contains the bad element.
  broken(3, 5) = broken(5, 3) = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    MatrixXd a, p;
    double sign;
  } cases[] = {
      {"distances without their constraint", distances, MatrixXd(40, 0), -1},
      {"the wrong sign", distances, terms, 1},
      {"dependent constraints", distances, dependent, -1},
      {"an element that is not a number", broken, terms, -1},
      {"more constraints than unknowns", distances.topLeftCorner(3, 3), terms.topRows(3), -1}};
  for (const auto& [what, a, p, sign] : cases) {
    SaddlePointCholesky factors;
    // Refusal must come from factorize itself, so solve is not called.
    EXPECT_FALSE(factors.factorize(a, p, sign)) << what;
  }
}

// The interpolant is unique: the field must be the one that the whole system gives, in a basis of
// its own.
TEST(Rbf, ALargeLinearFieldIsTheInterpolantOfAFullElimination) {
  const MatrixXd points = randomPoints(700);
  const VectorXd values = (points.col(0) / 9).array().sin() * (points.col(2) / 7).array().cos();
  iPolScatteredDataRBF field;
  field.setKernelType(iPolScatteredDataRBF::kLinear);
  for (int i = 0; i < points.rows(); ++i) {
    // The values go into the first component alone, the one compared below.
    field.addPoint(Vector(points(i, 0), points(i, 1), points(i, 2)), Vector(values[i], 0.0, 0.0));
  }
  ASSERT_TRUE(field.compute());
  const MatrixXd terms = affineTerms(points);
  const VectorXd expected = directSolution(kernelOf(points, false), terms, values);
  for (const Eigen::Vector3d& probe :
       {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(15, -12, 3), Eigen::Vector3d(35, 30, -40)}) {
    // One distance from the probe to each centre, in the order of the weights in expected.
    const VectorXd distances = (points.rowwise() - probe.transpose()).rowwise().norm();
    // The weighted distances plus c0 + c1 x + c2 y + c3 z, the last four unknowns in the column
    // order of affineTerms. The probe (35, 30, -40) lies outside the cube of points, so
    // extrapolation is compared too.
    const double direct = distances.dot(expected.head(points.rows())) +
                          expected.tail(4).dot(Eigen::Vector4d(1, probe[0], probe[1], probe[2]));
    EXPECT_NEAR(field.evaluate(Point3d(probe[0], probe[1], probe[2]))[0], direct, 1e-8);
  }
}

}  // namespace
