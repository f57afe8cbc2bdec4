/*
 * Runs the minimiser, its line search, the search for a best angle and the nonlinear least squares
 * solver on problems with known answers. Small subclasses supply the functions: the solver calls
 * back into evaluate() with a trial point, and the subclass returns values and, when asked,
 * derivatives. The same callbacks carry the checks and the faults, such as a trial point outside
 * its bounds, a failing evaluation or a value that is not a number.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "kernel/base/rotation.h"
#include "kernel/base/solvers/best_alpha.h"
#include "kernel/base/solvers/conjugate_gradient.h"
#include "kernel/base/solvers/line_search.h"
#include "kernel/base/solvers/nls.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"

namespace {

using std::numbers::pi;
using test::IsNear;

using Objective = std::function<double(const Vector& x, Vector& gradient)>;

class Problem : public CConjugateGradient {
 public:
  Problem(int unknowns, Objective objective, bool goldstein = true)
      : CConjugateGradient(unknowns, goldstein), m_objective(std::move(objective)) {}

  // No value is below minus infinity, so a problem stops early only once a test raises this.
  double doneBelow = -INFINITY;

 private:
  double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                  const Vector& direction) override {
    const Vector at = x + alpha * direction;
    // Checked at every trial point, not just at the result. Without bounds both vectors are empty
    // and the loop does not run.
    for (int i = 0; i < lower.size(); ++i) {
      EXPECT_TRUE(at[i] > lower[i] - 1e-12 && at[i] < upper[i] + 1e-12) << at;
    }
    // The objectives write a gradient on every call; when none is asked for it goes to scratch
    // space, so that the caller's gradient stays as it was.
    return m_objective(at, withGradient ? gradient : workVector);
  }
  bool isDone(const Vector&, double value) override { return value < doneBelow; }

  Objective m_objective;
};

double rosenbrock(const Vector& x, Vector& gradient) {
  const double valley = x[1] - x[0] * x[0];
  gradient = {-400 * x[0] * valley - 2 * (1 - x[0]), 200 * valley};
  return 100 * valley * valley + (1 - x[0]) * (1 - x[0]);
}

// Lowest at (-1, 2); along x = 0 at y = 1.5.
double tiltedBowl(const Vector& x, Vector& gradient) {
  const double u = x[0] + 1;
  const double v = x[1] - 2;
  gradient = {2 * u + v, u + 2 * v};
  return u * u + u * v + v * v;
}

// Lowest at 1, with the value -4; not a number left of 0.
double negativeWithAPole(const Vector& x, Vector& gradient) {
  gradient = {1 - 1 / x[0]};
  return x[0] - std::log(x[0]) - 5;
}

TEST(Minimiser, ReachesKnownMinimaAlsoOnABound) {
  const struct {
    const char* name;
    Objective objective;
    Vector start, lower, upper, minimum;
  } cases[] = {{"valley", rosenbrock, {-1.2, 1}, {}, {}, {1, 1}},
               {"valley cut off", rosenbrock, {-1.2, 1}, {-2, -2}, {0.5, 2}, {0.5, 0.25}},
               {"bowl", tiltedBowl, {300, -70}, {}, {}, {-1, 2}},
               {"onto a bound", tiltedBowl, {3, 5}, {0, -9}, {9, 9}, {0, 1.5}},
               {"from outside", tiltedBowl, {-5, 20}, {0, -9}, {9, 9}, {0, 1.5}},
               {"into a corner", tiltedBowl, {3, -5}, {0, -9}, {9, 1}, {0, 1}},
               {"off a corner", tiltedBowl, {-4, -4}, {-4, -4}, {9, 9}, {-1, 2}},
               {"pole", negativeWithAPole, {40}, {}, {}, {1}}};
  for (const auto& known : cases) {
    // Odd variants switch the Goldstein search off, and variants 2 and 3 use numeric gradients, so
    // each case runs in all four combinations.
    for (int variant = 0; variant < 4; ++variant) {
      SCOPED_TRACE(testing::Message() << known.name << ", variant " << variant);
      Problem problem(known.start.size(), known.objective, variant % 2 == 0);
      problem.numericGradient = variant >= 2;
      problem.lower = known.lower;
      problem.upper = known.upper;
      problem.fMin = -1e9;
      Vector x = known.start;
      const double value = problem.minimize(x, 200);
      EXPECT_THAT(x, IsNear(known.minimum, problem.numericGradient ? 1e-3 : 1e-6));
      Vector gradient;
      EXPECT_NEAR(value, known.objective(x, gradient), 1e-14);
      // An unknown that a bound holds reports no slope, although the function has one there.
      for (int i = 0; i < known.lower.size(); ++i) {
        // Only unknowns that sit on a bound are looked at. At (0, 1.5) the tilted bowl still has
        // the slope 2 * 1 - 0.5 = 1.5 along x, which the minimiser must report as 0.
        if (std::min(x[i] - known.lower[i], known.upper[i] - x[i]) > 1e-8) continue;
        EXPECT_EQ(problem.gradient()[i], 0);
        EXPECT_GT(std::abs(gradient[i]), 0.1);
      }
    }
  }
}

TEST(Minimiser, DirectionsAreConjugate) {
  // Steepest descent would need hundreds of iterations for these curvatures from 1 to 36.
  Problem problem(6, [](const Vector& x, Vector& gradient) {
    for (int i = 0; i < 6; ++i) gradient[i] = (i + 1) * (i + 1) * (x[i] - 1);
    return dot(gradient, x - Vector{1, 1, 1, 1, 1, 1}) / 2;
  });
  Vector x(6);
  // On a quadratic in six unknowns, conjugate directions with exact steps arrive after at most six
  // of them.
  EXPECT_LT(problem.minimize(x, 7), 1e-16);
}

TEST(Minimiser, StopsAtTheProblemsWishItsLimitAndARunaway) {
  Problem valley(2, rosenbrock);
  Vector x(-1.2, 1);
  valley.doneBelow = 100;
  // The start has the value 100 * 0.44 * 0.44 + 2.2 * 2.2 = 24.2, already below 100, so x must
  // come back unchanged.
  EXPECT_DOUBLE_EQ(valley.minimize(x, 50), 24.2);
  EXPECT_EQ(x, Vector(-1.2, 1));
  valley.doneBelow = 0;
  valley.minimize(x, 0);
  // The function has no values below 0, so only the limit can end this run; a limit of 0 still
  // allows ten iterations.
  EXPECT_EQ(valley.iteration(), 10);

  // From the far side of a parabola a contraction and one interpolation reach its minimum.
  const SearchLine parabola{.valueAt = [](double alpha) { return std::pow(1 - 2 * alpha, 2); },
                            .slopeAt = {},
                            .startValue = 1,
                            .startSlope = -4,
                            .squaredLength = 4};
  EXPECT_NEAR(goldsteinLineSearch(parabola, 1).value().alpha, 0.5, 1e-12);

  // This line falls without end and the next one rises from the start, so neither has a step to
  // accept and the result is empty.
  const SearchLine slope{.valueAt = [](double alpha) { return -alpha; }, .slopeAt = {}};
  EXPECT_FALSE(goldsteinLineSearch(slope, 1e5));
  const SearchLine wall{.valueAt = [](double alpha) { return alpha; }, .slopeAt = {}};
  EXPECT_FALSE(goldsteinLineSearch(wall, 1));
}

TEST(BestAlpha, FindsTheNearestOrthogonalPositionEvenFromTheWorst) {
  const test::CapturedDiagnostics quiet;
  const auto angle = [](const Vector& v) {
    return CFindBestAlpha({1, 0, 0}, {0, 0, 2}, v).angle();
  };
  // Turned by pi / 4 about z, (1, 1, 0) lies along y and is orthogonal to x. Neither the axis's
  // length of 2 nor a part of the vector along the axis, as the 5 below, changes the angle.
  EXPECT_NEAR(angle({1, 1, 0}), pi / 4, 1e-15);
  EXPECT_NEAR(angle({-1, 1, 5}), -pi / 4, 1e-15);
  // Both quarter turns are equally near here, so the sign is left open. A vector on the axis, as
  // in the next line, is orthogonal at any angle and gives 0.
  EXPECT_NEAR(std::abs(angle({1, 0, 0})), pi / 2, 1e-15);
  EXPECT_EQ(angle({0, 0, 1}), 0);
}

// Three Euler angles and a shift that carry a set of points onto their images.
class RigidFit : public CNLS {
 public:
  explicit RigidFit(const Vector& motion) : CNLS(6, 3 * kCount) {
    for (int i = 0; i < kCount; ++i) {
      m_points[i] = {30 * std::cos(0.1 * i), 40 * std::sin(0.1 * i), 20 + i % 7};
      m_images[i] =
          EulerRotationDerivatives(motion[0], motion[1], motion[2]).rotation() * m_points[i] +
          Vec3d(&motion[3]);
    }
  }

  // Counts down with each evaluation: with 0 the first one fails, with 1 the second.
  int evaluationsLeft = 1000;
  double noise = 0;

 private:
  static constexpr int kCount = 30;

  bool evaluate(bool withJacobian, const Vector& at, Vector& r, SparseMatrix& jacobian) override {
    const EulerRotationDerivatives euler(at[0], at[1], at[2]);
    // Each point has three rows, one per coordinate: row 7 is the y coordinate of point 2.
    for (int row = 0; row < 3 * kCount; ++row) {
      const Point3d& point = m_points[row / 3];
      const int axis = row % 3;
      r[row] = dot(euler.rotation()[axis], point) + at[3 + axis] - m_images[row / 3][axis] + noise;
      if (!withJacobian) continue;
      // The rows keep their entries from the evaluation before, and append() would add to those.
      jacobian[row].clear();
      for (int k = 0; k < 3; ++k) jacobian[row].append(k, dot(euler.derivatives()[k][axis], point));
      jacobian[row].append(3 + axis, 1);
    }
    return evaluationsLeft-- > 0;
  }

  std::array<Point3d, kCount> m_points;
  std::array<Point3d, kCount> m_images;
};

const Vector kMotion{0.9, -0.5, 1.2, 12, -30, 7};

TEST(NonLinearLeastSquares, RecoversAKnownRigidMotion) {
  RigidFit fit(kMotion);
  EXPECT_TRUE(fit.solve(10));
  EXPECT_THAT(fit.x, IsNear(kMotion, 1e-7));
  EXPECT_TRUE(fit.solve(0));
}

TEST(NonLinearLeastSquares, HalvesAStepThatOvershoots) {
  // Undamped Newton steps on the arc tangent diverge from any start beyond 1.4.
  struct ArcTangent : CNLS {
    ArcTangent() : CNLS(1, 1) {}
    bool evaluate(bool, const Vector& at, Vector& r, SparseMatrix& jacobian) override {
      r[0] = std::atan(at[0]);
      jacobian[0].assign({1 / (1 + at[0] * at[0])});
      return true;
    }
  } problem;
  // The first full step is -101 * atan(10), about -148.6, and lands near -138.6, where the arc
  // tangent is larger in size than at 10. Halving three times brings it to about -8.6, the first
  // point with a smaller residual.
  problem.x = {10};
  EXPECT_TRUE(problem.solve(20));
  EXPECT_NEAR(problem.x[0], 0, 1e-6);
}

TEST(NonLinearLeastSquares, NoFailureCountsAsSuccess) {
  CSimpleProgress cancelled(false);
  cancelled.setCancelled(true);
  RigidFit fits[] = {RigidFit(kMotion), RigidFit(kMotion), RigidFit(kMotion), RigidFit(kMotion)};
  fits[0].evaluationsLeft = 0;
  fits[1].evaluationsLeft = 1;
  fits[2].noise = NAN;
  fits[3].progress = &cancelled;
  for (RigidFit& fit : fits) {
    EXPECT_FALSE(fit.solve(10));
    // However the run fails, the unknowns must still be the zeros they started from, even when the
    // first evaluation succeeded.
    EXPECT_EQ(fit.x, Vector(6));
  }
  // Running out of iterations before the fit is reached counts as a failure too.
  EXPECT_FALSE(RigidFit(kMotion).solve(1));
}

}  // namespace
