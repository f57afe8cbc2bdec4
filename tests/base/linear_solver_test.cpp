/*
 * Checks the dense matrix, the iterative solvers and the hole-filling grid on systems whose
 * answers are known in advance. The direct tests call factorize() first and solve() after it, then
 * multiply by the same matrix to test the answer. The iterative solvers need no such step: they
 * start from the vector they are handed and leave the result in it. The line fit with the unknowns
 * 5 and -3 recurs in both groups, which holds them to one answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kernel/base/solvers/dense_least_squares.h"
#include "kernel/base/solvers/matrix.h"
#include "kernel/base/solvers/sparse_matrix.h"
#include "kernel/base/solvers/vector_grid.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"

namespace {

using test::IsNear;
using Type = Matrix::Type;

// Row i lists just its entries up to the diagonal, i + 1 of them; the symmetric types take the
// upper half from these.
Matrix lowerTriangle(Type type, const std::vector<Vector>& rows) {
  Matrix matrix(static_cast<int>(rows.size()), type);
  for (int i = 0; i < matrix.rows(); ++i) std::ranges::copy(rows[i], matrix.row(i).begin());
  return matrix;
}

SparseMatrix sparse(const std::vector<Vector>& rows) {
  SparseMatrix matrix(static_cast<int>(rows.size()), rows[0].size());
  for (int i = 0; i < matrix.rows(); ++i) matrix[i].assign(rows[i]);
  return matrix;
}

// The best line through (0, 6), (1, 0) and (2, 0) is 5 - 3 t, with the residuals 1, -2 and 1.
const std::vector<Vector> kLineRows{{1, 0}, {1, 1}, {1, 2}};
const Vector kLineHeights(6, 0, 0);

TEST(Matrix, EveryTypeSolvesItsSystem) {
  const struct {
    Matrix matrix;
    Vector b, x;
  } cases[] = {
      {Matrix::fromRows({{0, 2, 1}, {1, 0, 0}, {3, 1, -1}}), {7, 1, 2}, {1, 2, 3}},
      {Matrix::fromRows(kLineRows), kLineHeights, {5, -3}},
      {Matrix::fromRows(kLineRows).normalMatrix(), {6, 0}, {5, -3}},
      {lowerTriangle(Type::PositiveDefinite, {{4}, {2, 5}, {-2, 1, 6}}), {2, 15, 18}, {1, 2, 3}},
      {lowerTriangle(Type::Symmetric, {{0}, {1, 0}, {2, 3, 0}}), {8, 10, 8}, {1, 2, 3}},
      {Matrix(0, Type::Symmetric), {}, {}}};
  for (auto [matrix, b, x] : cases) {
    ASSERT_TRUE(matrix.factorize()) << b;
    EXPECT_THAT(matrix.solve(b), IsNear(x));
    // The residual times the columns vanishes for exact and least squares solutions alike: for the
    // line it is (-1, 2, -1), whose products with the columns (1, 1, 1) and (0, 1, 2) are both 0.
    // This also requires that the matrix still multiplies by its original entries after
    // factorize().
    EXPECT_THAT(rowTimesMatrix(matrix * x - b, matrix), IsNear(Vector(x.size())));
  }
}

// The distances of points on a line: symmetric, indefinite, with a zero diagonal; the larger one is
// eliminated in several panels, the last one narrower.
TEST(Matrix, ALargeSymmetricSystemWithAZeroDiagonalSolvesAcrossItsPanels) {
  for (int size : {130, 601}) {
    Matrix matrix(size, Type::Symmetric);
    Vector x(size), b(size);
    for (int i = 0; i < size; ++i) {
      x[i] = std::sin(0.3 * i);
      for (int j = 0; j <= i; ++j) matrix(i, j) = 0.7 * (i - j);
    }
    for (int i = 0; i < size; ++i) {
      // The matrix was given its lower triangle only, so the right-hand side is summed from the
      // distances themselves, over whole rows.
      for (int j = 0; j < size; ++j) b[i] += 0.7 * std::abs(i - j) * x[j];
    }
    ASSERT_TRUE(matrix.factorize()) << size;
    EXPECT_THAT(matrix.solve(b), IsNear(x, 1e-9)) << size;
  }
}

TEST(Matrix, ASingularOrBrokenSystemLeavesNothingToSolveWith) {
  const test::CapturedDiagnostics diagnostics;
  for (Matrix matrix :
       {Matrix::fromRows({{10, 30}, {70, 210}}), Matrix::fromRows({{1, NAN}, {0, 1}}),
        lowerTriangle(Type::Symmetric, {{1}, {2, 4}}),
        lowerTriangle(Type::PositiveDefinite, {{1}, {2, 1}})}) {
    EXPECT_FALSE(matrix.factorize());
    EXPECT_THROW(matrix.solve({1, 1}), std::logic_error);
  }
  // Eliminating column 0 of {{1}, {2, 1}} leaves the pivot 1 - 2 * 2 = -3 in column 1. The other
  // three matrices fail without a message.
  EXPECT_EQ(diagnostics.text(), "LLt singular or not pos def. -3 col=1\n");
}

TEST(Matrix, MisuseThrowsAndACancelStops) {
  Matrix matrix = lowerTriangle(Type::PositiveDefinite, {{2}, {0, 5}});
  ASSERT_TRUE(matrix.factorize());
  EXPECT_THROW(matrix.solve({1, 2, 3}), std::logic_error);
  EXPECT_THROW(matrix.nullSpace(), std::logic_error);
  EXPECT_THROW(matrix.deleteRow(0), std::logic_error);
  EXPECT_THROW((void)Matrix(2, Type::Diagonal).factorize(), std::logic_error);
  EXPECT_THROW(Matrix(2, Type::Diagonal)(0, 1) = 1, std::logic_error);

  CSimpleProgress progress(false);
  progress.setCancelled(true);
  matrix.progress = &progress;
  EXPECT_FALSE(matrix.factorize());
}

TEST(Matrix, DependentColumnsAreDroppedAndTheNullSpaceIsOrthonormal) {
  // Column 1 is twice column 0 and column 2 is zero, which leaves rank 2. Row 0 is the sum of rows
  // 1 and 2, and row 3 is three times row 1 plus twice row 2, so the right-hand side (2, 1, 1, 5)
  // can be met exactly.
  Matrix matrix = Matrix::fromRows({{1, 2, 0, 1}, {1, 2, 0, 0}, {0, 0, 0, 1}, {3, 6, 0, 2}});
  ASSERT_TRUE(matrix.factorize(Matrix::OnSingular::DropColumns, 1e-10));
  EXPECT_EQ(matrix.rank(), 2);
  EXPECT_THAT(matrix * matrix.solve({2, 1, 1, 5}), IsNear({2, 1, 1, 5}));

  const Matrix basis = matrix.nullSpace();
  ASSERT_EQ(basis.cols(), 2);
  for (const Vector& mix : {Vector(1, 0), Vector(0, 1)}) {
    // The null space is that of the rows: a basis vector holds one factor for each of the 4 rows,
    // and the rows so combined cancel.
    EXPECT_THAT(rowTimesMatrix(basis * mix, matrix), IsNear(Vector(4)));
    EXPECT_THAT(basis.normalMatrix() * mix, IsNear(mix));
  }

  Matrix unconstrained(3, 0);
  ASSERT_TRUE(unconstrained.factorize(Matrix::OnSingular::DropColumns));
  EXPECT_EQ(unconstrained.nullSpace() * Vector(1, 2, 3), Vector(1, 2, 3));
}

TEST(Matrix, MultipliesLosesARowAndWritesItself) {
  Matrix matrix = Matrix::fromRows(kLineRows);
  matrix.multiplyRight(Matrix::fromRows({{1, 2}, {3, 4}}));
  matrix.deleteRow(1);
  std::ostringstream text;
  matrix.write(text);
  EXPECT_EQ(text.str(), "Matrix Output\nA[0][*]=[1,2]\nA[1][*]=[7,10]\nend Matrix Output\n");
}

TEST(IterativeSolvers, ReachTheLeastSquaresSolutionAtAnyScale) {
  for (double scale : {1.0, 1e9}) {
    Vector x(2);
    int iterations = 0;
    const double cost =
        solveSparseLSCG(sparse(kLineRows), scale * kLineHeights, x, 50, 0, &iterations);
    EXPECT_THAT(x / scale, IsNear({5, -3}));
    // The cost is half the sum of the squared residuals, (1 + 4 + 1) / 2 = 3, and grows with the
    // square of the scale.
    EXPECT_NEAR(cost / scale / scale, 3, 1e-12);
    EXPECT_LT(iterations, 10);
  }
  const test::CapturedDiagnostics quiet;
  Vector x(2);
  solveLScg(Matrix::fromRows(kLineRows), kLineHeights, x, 50);
  EXPECT_THAT(x, IsNear({5, -3}, 1e-7));
}

// Rows listed out of column order, one column in two entries, and more rows than one block of
// the products takes: the points of the line 5 - 3 t.
TEST(IterativeSolvers, LeastSquaresAddsSplitEntriesOverManyRows) {
  const int n = 10000;
  SparseMatrix matrix(n, 2);
  Vector heights(n);
  for (int i = 0; i < n; ++i) {
    const double t = i / 1000.0;
    matrix[i].append(1, t / 4);
    matrix[i].append(0, 1);
    // Both entries of column 1 must add up to t; if this one replaced the first, the slope would
    // come out as -4.
    matrix[i].append(1, 3 * t / 4);
    heights[i] = 5 - 3 * t;
  }
  Vector x(2);
  EXPECT_NEAR(solveSparseLSCG(matrix, heights, x, 50), 0, 1e-12);
  EXPECT_THAT(x, IsNear({5, -3}, 1e-9));
}

TEST(IterativeSolvers, LeastSquaresRespectsItsLimitsAndReportsABrokenSystem) {
  SparseMatrix matrix = sparse(kLineRows);
  Vector x(2);
  int iterations = 0;
  solveSparseLSCG(matrix, kLineHeights, x, 50, 4, &iterations);
  // From zero the first direction is (6, 0), along which the cost is least at (2, 0). The limit of
  // 4 ends the search there, where 0 lets it go on to (5, -3).
  EXPECT_THAT(x, IsNear({2, 0}));
  EXPECT_EQ(iterations, 1);

  const Vector before = x;
  EXPECT_EQ(solveSparseLSCG(matrix, {NAN, 0, 0}, x, 50), INFINITY);
  CSimpleProgress progress(false);
  progress.setCancelled(true);
  matrix.progress = &progress;
  solveSparseLSCG(matrix, kLineHeights, x, 50);
  // Neither the broken right-hand side nor the cancelled run may touch the start vector.
  EXPECT_EQ(x, before);
}

TEST(IterativeSolvers, SquareSystemsConvergeOrKeepTheBestIterate) {
  const std::vector<Vector> rows{{4, 2, -2}, {2, 5, 1}, {-2, 1, 6}};
  Vector x(3);
  EXPECT_LT(solveSparseCG(sparse(rows), {2, 15, 18}, x, 10, 1e-26), 1e-26);
  EXPECT_THAT(x, IsNear({1, 2, 3}));
  x.fill(0);
  Matrix::fromRows(rows).solveCG({2, 15, 18}, x, 1, 0);
  EXPECT_THAT(x, IsNear({1, 2, 3}));

  x = {0, 0};
  // The matrix is not symmetric, so the method's first step makes things worse: it goes from (0,
  // 0) to (1, 1) and raises the squared residual from 2 to 162. The start is therefore the best
  // iterate, and its 2 is returned.
  EXPECT_EQ(solveSparseCG(sparse({{1, -9}, {9, 1}}), {1, 1}, x, 10, 0), 2);
  EXPECT_EQ(x, Vector(0, 0));
}

TEST(VectorGrid, ABorderOnABilinearPatchFillsWithThatPatch) {
  for (double weightSlope : {0.001, 0.1}) {
    const auto node = [&](int i, int j) {
      return Vector(i + 50, 2 * j, i * j, 1 + weightSlope * i);
    };
    VectorGrid grid(7, 5);
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 7; ++i) {
        if (i % 6 == 0 || j % 4 == 0) grid(i, j) = node(i, j);
      }
    }
    grid.fillHoles(0.98);
    Vector expected = node(2, 3);
    // Where the border weights are almost equal, the filled weight is exactly 1 instead of 1.002;
    // the other three components still follow the patch.
    if (weightSlope < 0.01) expected[3] = 1;
    EXPECT_THAT(grid(2, 3), IsNear(expected, 1e-7));
  }
}

TEST(VectorGrid, TheBlendWeighsEdgeAgainstCornerNeighbours) {
  VectorGrid grid(3, 3);
  for (int n : {0, 2, 6, 8}) grid(n % 3, n / 3) = {0, 0, 1};
  for (int n : {1, 3, 5, 7}) grid(n % 3, n / 3) = {0, 0, 3};
  grid.fillHoles(0.5);
  // The mean of the edge neighbours is 3, while half their sum less a quarter of the corner sum is
  // 12 / 2 - 4 / 4 = 5; equal shares of the two give 4.
  EXPECT_THAT(grid(1, 1), IsNear({0, 0, 4, 1}));
}

}  // namespace
