/*
 * Tests the fitting of NURBS curves and surfaces to data points from the bottom up: the linear
 * equations that constraints give, the sorting of unknowns into pinned, free and dependent ones,
 * the Jacobian, single solver steps, then whole fits. The central path builds a spline with a
 * known answer, moves its inner control points away, projects the data points on that start, runs
 * solveConstrainedNurbsFit and compares nets and distances. Projection comes before the solver
 * because the points carry the parameters and squared distances that the fit works with and the
 * tests read back. Further tests cover the callers that make curves, the drawn markers, and
 * stopping by signal, flag or quantile.
 */
#include <gmock/gmock.h>

#include <csignal>

#include "kernel/base/canvas.h"
#include "kernel/nurbs/approximation/segment_approximation.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/fitting/constrained_fit.h"
#include "kernel/nurbs/fitting/constraint_assembly.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/projection/projection.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/splines.h"

using iTorv::ConstrainedFit;
using iTorv::ConstraintAssembly;
using iTorv::NurbsSurf;

namespace {

// The first argument of knots is the highest control point index, hence the - 1. Both directions
// are cubic, so each needs at least four points: bicubic(4, 5) has one span in u and two in v.
NurbsSurf bicubic(int numU, int numV) {
  return test::randomSpline(knots(numU - 1, 3, 0, 1), knots(numV - 1, 3, 0, 1), false);
}

// Works on its own copy of the surface, so one net can serve many cases. Constraints that came
// with the surface go first, because their rows would otherwise be counted together with those of
// the one under test. A null pointer gives a surface without constraints.
NurbsSurf withConstraint(NurbsSurf surface, std::unique_ptr<iTorv::CConstraint> constraint) {
  surface.removeConstraintsIf([](const auto&) { return true; });
  if (constraint) surface.addConstraint(std::move(constraint));
  return surface;
}

ConstraintAssembly assembled(const NurbsSurf& surface) {
  ConstraintAssembly assembly(surface);
  assembly.assemble();
  return assembly;
}

std::unique_ptr<CBoundaryConstraint> boundary(BoundaryPosition side, ContinuityKind kind) {
  return std::make_unique<CBoundaryConstraint>(side, kind, Vector{0, 0, 0}, Vector{0, 0, 1});
}

// Both bounds are inclusive: (1, 1, 2, 3) spans 2 x 3 = 6 control points. The points inside are
// the ones left free; the constraint fixes those outside.
std::unique_ptr<CIJRegionConstraint> region(int iMin, int jMin, int iMax, int jMax) {
  auto constraint = std::make_unique<CIJRegionConstraint>();
  constraint->iMin = iMin;
  constraint->jMin = jMin;
  constraint->iMax = iMax;
  constraint->jMax = jMax;
  return constraint;
}

// Knots and rows are inclusive ranges, hence rows - 1: knotContinuity(4, 5, 3) covers two knots
// and ends at row 2.
std::unique_ptr<CRemoveKnotsConstraint> knotContinuity(int firstKnot, int lastKnot, int rows) {
  auto constraint = std::make_unique<CRemoveKnotsConstraint>();
  constraint->firstKnot = firstKnot;
  constraint->lastKnot = lastKnot;
  constraint->lastRow = rows - 1;
  return constraint;
}

TEST(ConstraintEquations, EachKindGivesItsRows) {
  const NurbsSurf net45 = bicubic(4, 5);
  const NurbsSurf curve6 = test::randomSpline(knots(5, 3, 0, 1), knots(), false);
  struct Case {
    const char* name;
    NurbsSurf surface;
    int rows;
    int maxCells;
  };
  // The row counts are products of points and coordinates. A region that misses the 4 x 5 net
  // fixes 20 points in three coordinates, 60 rows; C2Fix holds three rows of four points, 3 * 4 *
  // 3 = 36; inPlane takes one row for each of five points; two knots in three rows of control
  // points give 2 * 3 * 3 = 18. The curve's 3 + 2 is three rows for a fixed point and two more for
  // the direction. The last number is an upper bound on the unknowns that one equation touches.
  const Case cases[] = {
      {"region over all", withConstraint(net45, region(0, 0, 3, 4)), 0, 0},
      {"region over none", withConstraint(net45, region(5, 5, 6, 6)), 60, 1},
      {"C2Fix north", withConstraint(net45, boundary(uvNorth, ContinuityKind::C2Fix)), 36, 1},
      {"inPlane west", withConstraint(net45, boundary(uvWest, ContinuityKind::inPlane)), 5, 1},
      {"orthoPlane", withConstraint(net45, boundary(uvWest, ContinuityKind::orthoPlane)), 0, 0},
      {"symmetry south",
       withConstraint(test::randomSpline(knots(2, 2, 0, 1), knots(3, 3, 0, 1), false),
                      boundary(uvSouth, ContinuityKind::symmetry)),
       9, 2},
      {"C0Fix at a corner", withConstraint(net45, boundary(uvSouthWest, ContinuityKind::C0Fix)), 0,
       0},
      {"normal south", withConstraint(net45, boundary(uvSouth, ContinuityKind::normal)), 8, 48},
      {"normalDirection west",
       withConstraint(net45, boundary(uvWest, ContinuityKind::normalDirection)), 5, 3},
      {"epsG1Fix east of a curve",
       withConstraint(curve6, boundary(uvEast, ContinuityKind::epsG1Fix)), 3 + 2, 3},
      {"knots 4 and 5 in three rows",
       withConstraint(test::randomSpline(knots(6, 3, 0, 1), knots(2, 2, 0, 1), false),
                      knotContinuity(4, 5, 3)),
       18, 5},
      {"corner weights of 2 x 2",
       withConstraint(
           test::randomSpline(knots(1, 1, 0, 1), knots(1, 1, 0, 1)),
           std::make_unique<CFixWeightsConstraint>(CFixWeightsConstraint::fixCornerWeights)),
       4, 1},
      {"all weights", withConstraint(net45, std::make_unique<CFixWeightsConstraint>()), 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConstraintAssembly assembly = assembled(c.surface);
    EXPECT_EQ(assembly.rows().size(), c.rows);
    std::size_t maxCells = 0;
    for (const auto& equation : assembly.rows()) {
      maxCells = std::max(maxCells, equation.row.cells().size());
      // A cell outside this range would address an unknown that the net does not have, so the
      // indices are checked as well as the counts.
      for (const auto& [k, value] : equation.row.cells()) {
        EXPECT_GE(k, 0);
        EXPECT_LT(k, assembly.unknownCount());
      }
    }
    EXPECT_LE(maxCells, c.maxCells);
    // Catches rows that exist but are empty, which the upper bound alone would let through.
    EXPECT_EQ(maxCells > 0, c.rows > 0);
  }
}

TEST(ConstraintEquations, RegionGoesFirstSoNoPointIsFixedTwice) {
  NurbsSurf surface = withConstraint(bicubic(4, 5), boundary(uvSouth, ContinuityKind::C0Fix));
  // Row 0 is held by the boundary and also lies outside the region. If both constraints wrote
  // their equations, its four points would add 12 rows and give 54 instead of 42, and the repeated
  // rows would be linearly dependent.
  surface.addConstraint(region(1, 1, 2, 3));  // after the boundary in the list
  const ConstraintAssembly assembly = assembled(surface);
  // 20 points less the 2 x 3 inside, three rows each: row 0 lies outside the region.
  EXPECT_EQ(assembly.rows().size(), 3u * 14);
  EXPECT_EQ(assembly.fixedCtrlPts().count(), 14);
}

TEST(ConstraintEquations, BoundaryPlaneAndLineRowsHoldOnlyTheirDirections) {
  NurbsSurf surface = bicubic(4, 4);
  ConstraintAssembly assembly(surface);
  // The direction (1, 1, 0) does not have unit length. A line leaves one of three directions free,
  // so two equations remain, one for each direction across it.
  assembly.addLineRows(1, 2, Vector{1, 1, 0});
  ASSERT_EQ(assembly.rows().size(), 2u);
  // A move along the line satisfies both rows; a move across it does not.
  const auto residual = [&](const Vector& move) {
    double sum = 0;
    for (const auto& equation : assembly.rows()) {
      double value = 0;
      // Applies each equation to a move of point (1, 2) alone, going through unknownIndex so that
      // the test does not depend on how the unknowns are laid out. With two orthonormal rows the
      // sum of squares is the squared distance from the line: 1 for (0, 0, 1), and 0 for (2, 2,
      // 0).
      for (int c = 0; c < 3; ++c) value += equation.row[assembly.unknownIndex(1, 2, c)] * move[c];
      sum += value * value;
    }
    return sum;
  };
  EXPECT_NEAR(residual({2, 2, 0}), 0, 1e-24);
  EXPECT_GT(residual({0, 0, 1}), 0.9);
  // A knot continuity row over a simple cubic knot spans five control points.
  const NurbsSurf longer = bicubic(6, 4);
  ConstraintAssembly inner(longer);
  // One knot in one row of control points gives three equations, one per coordinate.
  inner.addKnotContinuityRows(4, 1, true);
  EXPECT_EQ(inner.rows().size(), 3u);
  EXPECT_EQ(inner.rows()[0].row.cells().size(), 5u);
}

TEST(ConstraintEquations, WrongSidesOfASurfaceAreReported) {
  // Has to exist before the calls below, since it collects the messages that they write.
  const test::CapturedDiagnostics diagnostics;
  const NurbsSurf surface = bicubic(4, 5);
  ConstraintAssembly assembly(surface);
  // Corners and the undefined position do not name a single edge, so there is no row of points to
  // take normals or tangents from. The calls must leave the assembly empty and report the problem
  // instead of throwing.
  assembly.addNormalRows(uvSouthEast);
  assembly.addNormalDirectionRows(undefinedPosition);
  assembly.addEpsG1Rows(uvNorthWest);
  EXPECT_TRUE(assembly.rows().empty());
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("invalid boundary position for fixNormal"));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("invalid boundary position for fixg1"));
}

TEST(ConstraintBasis, ClassifiesPinnedFreeAndBasisUnknowns) {
  {  // A new surface fixes its weights alone.
    NurbsSurf surface = bicubic(4, 5);
    ConstrainedFit fit(surface);
    ASSERT_TRUE(fit.prepareConstrainedFit());
    EXPECT_EQ(fit.getFitColumnCount(), 3 * 20);
    EXPECT_TRUE(fit.basisUnknowns().empty());
    // Unknowns come in groups of four per control point, x, y, z and weight, so k % 4 == 3 picks
    // the weights. Class 0 is pinned and class 1 free: 20 points give 80 unknowns, of which the 60
    // coordinates become fit columns.
    for (int k = 0; k < fit.getNumUnknowns(); ++k)
      EXPECT_EQ(fit.unknownClass()[k], k % 4 == 3 ? 0 : 1);
  }
  {  // Two equal ties are one: the second's rows depend on the first's.
    const test::CapturedDiagnostics diagnostics;
    NurbsSurf surface = bicubic(4, 5);
    // Each tie gives three equations, one per coordinate. The pair gives six, of which three are
    // independent, so the fit loses three columns and not six. Keeping the dependent ones would
    // make the constraint basis singular.
    surface.addConstraint(std::make_unique<CIJRelationConstraint>(1, 1, 2, 2));
    surface.addConstraint(std::make_unique<CIJRelationConstraint>(1, 1, 2, 2));
    ConstrainedFit fit(surface);
    ASSERT_TRUE(fit.prepareConstrainedFit());
    EXPECT_THAT(diagnostics.text(), testing::HasSubstr("loss of rank 3 columns from 6 columns"));
    EXPECT_EQ(fit.getFitColumnCount(), 3 * 20 - 3);
    Vector reduced(fit.getFitColumnCount());
    // Values that differ from each other and from zero: with a constant vector, tied and untied
    // coordinates would look the same.
    for (int k = 0; k < reduced.size(); ++k) reduced[k] = std::sin(k + 1.0);
    const Vector full = fit.expandReducedVector(reduced);
    for (int c = 0; c < 3; ++c) {
      // Point (i, j) starts at 4 * (i + 4 * j) on this net with four points in u. So (1, 1) starts
      // at 20 and (2, 2) at 40, and the tie makes entries 20 to 22 equal to 40 to 42. The check
      // against zero rules out that both were simply pinned.
      EXPECT_NEAR(full[4 * (1 + 4) + c], full[4 * (2 + 8) + c], 1e-14);
      EXPECT_NE(full[4 * (1 + 4) + c], 0);
    }
  }
  {  // A point fixed by a line and a plane through it is pinned once the basis shows it.
    NurbsSurf surface = bicubic(4, 5);
    surface.addConstraint(std::make_unique<CIJSingleConstraint>(
        surface, 2, 2, surface.getCtrlPt(2, 2), Vector{0, 0, 1}, CIJSingleConstraint::inLine));
    surface.addConstraint(std::make_unique<CIJSingleConstraint>(
        surface, 2, 3, surface.getCtrlPt(2, 3), Vector{0, 0, 1}, CIJSingleConstraint::inPlane));
    ConstrainedFit fit(surface);
    ASSERT_TRUE(fit.prepareConstrainedFit());
    // The line takes two directions from (2, 2) and the plane one from (2, 3), leaving 57 of 60
    // columns. As both use the z axis, the equations fall on single coordinates, and these show up
    // as pinned rather than as dependent on others.
    EXPECT_EQ(fit.getFitColumnCount(), 3 * 20 - 2 - 1);
    // The line leaves z of (2, 2) free, the plane x and y of (2, 3).
    const auto classOf = [&](int i, int j, int c) {
      return fit.unknownClass()[4 * (i + 4 * j) + c];
    };
    EXPECT_EQ(classOf(2, 2, 0), 0);
    EXPECT_EQ(classOf(2, 2, 2), 1);
    EXPECT_EQ(classOf(2, 3, 0), 1);
    EXPECT_EQ(classOf(2, 3, 2), 0);
  }
}

TEST(ConstraintBasis, CollapsedSideIsTiedOnceAcrossFits) {
  NurbsSurf surface = bicubic(4, 5);
  // Puts the whole south side on one point, weight included, so that the side is degenerate as at
  // a pole.
  for (int i = 0; i < 4; ++i) surface.setHomCtrlPt(i, 0, surface.ctrlPt(0, 0));
  const std::size_t before = surface.constraints().size();
  // Preparing a fit adds constraints to the surface itself, and they outlive the fit object. The
  // second run must recognise them: the two runs together add seven, where a run that added its
  // own again would bring the total to 14.
  for (int run = 0; run < 2; ++run) {
    ConstrainedFit fit(surface);
    ASSERT_TRUE(fit.prepareConstrainedFit());
  }
  EXPECT_TRUE(surface.hasBoundaryPosition(uvSouth));
  EXPECT_EQ(surface.constraints().size(), before + 2 * 3 + 1);
}

// The derivatives by every unknown against central differences, on a rational surface.
TEST(FitJacobian, MatchesDifferencesForCoordinatesAndWeights) {
  NurbsSurf surface = test::randomSpline(knots(4, 3, 0, 1, knots::ClampedEnd, knots::NonUniform),
                                         knots(3, 2, 0, 2));
  // With no constraint left, weights are unknowns too and the reduced columns match the full
  // unknowns one to one. That is what lets sample.columns be read as unknown indices below.
  surface.removeConstraintsIf([](const auto&) { return true; });
  ConstrainedFit fit(surface);
  ASSERT_TRUE(fit.prepareConstrainedFit());
  ASSERT_EQ(fit.getFitColumnCount(), fit.getNumUnknowns());
  const double u = 0.37;
  const double v = 1.21;
  const iTorv::FitSample sample = fit.fitJacobian(u, v, 2);
  // At one parameter pair four cubic functions in u and three quadratic ones in v are nonzero.
  // Each of these 12 control points has four unknowns, giving 48 columns out of the 80 on this 5 x
  // 4 net.
  EXPECT_EQ(sample.columns.size(), 4u * 4 * 3);
  const auto slots = [&](const NurbsSurf& s) {
    const DerivTable table = s.computeDerivatives(2, u, v);
    // The order is the point, then the derivatives by u, v, uu, uv and vv. It has to match the
    // slots of FitSample, as the comparison goes by index.
    return iTorv::FitDerivs{table[0][0], table[1][0], table[0][1],
                            table[2][0], table[1][1], table[0][2]};
  };
  const iTorv::FitDerivs exact = slots(surface);
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_LT(distanceBetween(exact[slot], sample.surface[slot]), 1e-9);
  constexpr double h = 1e-6;
  for (std::size_t q = 0; q < sample.columns.size(); ++q) {
    const int k = sample.columns[q];
    // Undoes the numbering of the unknowns, with u running fastest. For k = 37, k / 4 is 9, so i =
    // 9 % 5 = 4 and j = 9 / 5 = 1, and 37 % 4 = 1 means the y coordinate of point (4, 1).
    const int i = k / 4 % surface.getNumCtrlPtsU();
    const int j = k / 4 / surface.getNumCtrlPtsU();
    const auto moved = [&](double by) {
      // Moves a copy, because the surface is shared with the fit and has to stay at the place
      // where the sample was taken.
      NurbsSurf copy = surface;
      double w = 1;
      Vector p = copy.getCtrlPt(i, j);
      w = copy.ctrlPt(i, j)[3];
      if (k % 4 == 3) {
        w += by;
      } else {
        p[k % 4] += by;
      }
      // Point and weight are set separately, so changing the weight leaves x, y and z in place.
      // The Jacobian is thus checked for Cartesian coordinates and weight, not for homogeneous
      // coordinates, whose derivatives differ.
      copy.setCtrlPtXyzW(i, j, p, w);
      return slots(copy);
    };
    const iTorv::FitDerivs plus = moved(h);
    const iTorv::FitDerivs minus = moved(-h);
    for (int slot = 0; slot < 6; ++slot) {
      const Vec3d difference = (plus[slot] - minus[slot]) / (2 * h);
      // Makes the tolerance relative for large derivatives and absolute near zero. Second
      // derivatives can be large, and dividing by 2h magnifies rounding in proportion to their
      // size.
      const double scale = 1 + difference.length();
      EXPECT_LT((difference - sample.derivs[q][slot]).length(), 1e-5 * scale)
          << "unknown " << k << " slot " << slot;
    }
  }
}

// Fit points on a known spline, and a start net that is wrong inside.
struct KnownSpline {
  NurbsSurf truth;
  NurbsSurf start;
  CDataPointList points;
};

// A height field over a 10 x 10 square, so that every sample has one clear foot point.
NurbsSurf gentleSurface() {
  NurbsSurf surface = bicubic(6, 5);
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 6; ++i) {
      const double z = surface.getCtrlPt(i, j)[2] / 10;
      // Six points at steps of 2 and five at steps of 2.5 both run from 0 to 10. The even spacing
      // keeps x and y linear in u and v, so the surface cannot fold over itself.
      surface.setCtrlPt(i, j, Vector{2.0 * i, 2.5 * j, z});
    }
  }
  return surface;
}

KnownSpline knownSpline(bool surface) {
  KnownSpline known{
      surface ? gentleSurface() : test::randomSpline(knots(7, 3, 0, 1), knots(), false),
      NurbsSurf(),
      {}};
  known.start = known.truth;
  std::mt19937 generator(3);
  // A 32-bit number divided by 2^32 lies in [0, 1), so each coordinate moves by -0.75 up to 0.75.
  // The fixed seed gives the same start net in each run.
  const auto jitter = [&] { return (generator() / 0x1p32 - 0.5) * 1.5; };
  for (int j = 0; j < known.start.getNumCtrlPtsV(); ++j) {
    for (int i = 1; i + 1 < known.start.getNumCtrlPtsU(); ++i) {
      // Leaves the outer ring of a surface as it is in the truth, since a fit with a fixed
      // boundary could not repair it. The test for surface matters: a curve has the single row j =
      // 0, and without it no point of a curve would be moved.
      if (surface && (j == 0 || j + 1 == known.start.getNumCtrlPtsV())) continue;
      known.start.setCtrlPt(i, j,
                            known.truth.getCtrlPt(i, j) + Vector{jitter(), jitter(), jitter()});
    }
  }
  const int countU = surface ? 25 : 80;
  const int countV = surface ? 21 : 1;
  for (int a = 0; a < countU; ++a) {
    for (int b = 0; b < countV; ++b) {
      // Samples sit in the middle of equal cells, which avoids both ends: 80 on a curve, the first
      // at u = 0.00625, and 25 x 21 = 525 on a surface. They far outnumber the control points, so
      // the fit is well determined.
      const double u = (a + 0.5) / countU;
      const double v = surface ? (b + 0.5) / countV : 0;
      known.points.append(CDataPoint(known.truth.evalPoint(u, v), Vector{u, v}));
    }
  }
  return known;
}

// Both nets must have the same size, as the loops go by the counts of a. Comparing control points
// is stricter than comparing distances to data: it also notices a net that slid along the shape.
double largestGap(const NurbsSurf& a, const NurbsSurf& b) {
  double gap = 0;
  for (int j = 0; j < a.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < a.getNumCtrlPtsU(); ++i)
      gap = std::max(gap, distanceBetween(a.getCtrlPt(i, j), b.getCtrlPt(i, j)));
  }
  return gap;
}

TEST(ConstrainedFit, RecoversAKnownSplineAndKeepsItsFixedPoints) {
  for (const bool surface : {false, true}) {
    for (const bool sparse : {true, false}) {
      for (const int correction : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "surface " << surface << " sparse " << sparse
                                        << " correction " << correction);
        KnownSpline known = knownSpline(surface);
        // The constraints must be in place before the solver runs, and the copy for comparison is
        // taken after them.
        iTorv::fixBoundaryCtrlPts(known.start);
        const NurbsSurf before = known.start;
        // The subset refers to the points of known, so the distances read from known.points after
        // the fit are those that the solver wrote through it.
        const CDataPointSubset points(known.points);
        projectPoints(known.start, points, 20);
        iTorv::FitSolverOptions options;
        options.maxIterations = 30;
        options.sparse = sparse;
        options.correction = correction;
        iTorv::solveConstrainedNurbsFit(known.start, points, options);

        double worst = 0;
        for (const CDataPoint& point : known.points)
          worst = std::max(worst, std::sqrt(point.dist2));
        EXPECT_LT(worst, 1e-6);
        EXPECT_LT(largestGap(known.start, known.truth), 1e-4);
        const int numU = before.getNumCtrlPtsU();
        const int numV = before.getNumCtrlPtsV();
        for (int j = 0; j < numV; ++j) {
          for (int i = 0; i < numU; ++i) {
            const bool ring = i == 0 || i + 1 == numU || (surface && (j == 0 || j + 1 == numV));
            if (!ring) continue;
            // Exact equality is meant: a pinned coordinate has no column in the reduced system, so
            // not even a rounding error may reach it.
            EXPECT_EQ(known.start.getCtrlPt(i, j), before.getCtrlPt(i, j));
          }
        }
      }
    }
  }
}

TEST(ConstrainedFit, PointsHeldOnALineAndTiedStayThere) {
  KnownSpline known = knownSpline(false);
  NurbsSurf& curve = known.start;
  // The line runs along z, so x and y of point 3 must stay while z may move. The tie makes points
  // 4 and 5 move by the same amount, which keeps their difference, not their positions.
  iTorv::addInLineConstraint(curve, 3, 0, Vector{0, 0, 1});
  curve.addConstraint(std::make_unique<CIJRelationConstraint>(4, 0, 5, 0));
  const Vector held = curve.getCtrlPt(3);
  const Vector tiedGap = curve.getCtrlPt(5) - curve.getCtrlPt(4);
  const CDataPointSubset points(known.points);
  projectPoints(curve, points, 20);
  iTorv::FitSolverOptions options;
  options.maxIterations = 20;
  options.correction = 1;
  iTorv::solveConstrainedNurbsFit(curve, points, options);
  const Vector moved = curve.getCtrlPt(3) - held;
  EXPECT_NEAR(moved[0], 0, 1e-12);
  EXPECT_NEAR(moved[1], 0, 1e-12);
  EXPECT_LT(distanceBetween(curve.getCtrlPt(5) - curve.getCtrlPt(4), tiedGap), 1e-12);
  EXPECT_GT(largestGap(curve, known.truth), 1e-3);  // it could not reach the truth
}

TEST(ConstrainedFit, LineSearchThatFindsNothingLeavesAllAsItWas) {
  KnownSpline known = knownSpline(false);
  NurbsSurf& curve = known.truth;  // already exact: no step improves it
  ConstrainedFit fit(curve);
  ASSERT_TRUE(fit.prepareConstrainedFit());
  const CDataPointSubset points(known.points);
  projectPoints(curve, points, 20);
  // The line search is called directly here, so the test has to fill savedUv with the current
  // parameters itself before the trial steps.
  for (CDataPoint& point : known.points) point.savedUv = point.uv;
  const NurbsSurf before = curve;
  const std::vector<Vector> uv = [&] {
    std::vector<Vector> result;
    for (const CDataPoint& point : known.points) result.push_back(point.uv);
    return result;
  }();
  Vector step(fit.getFitColumnCount());
  // Shifts each free coordinate by the same amount, away from a net that already fits. The slope
  // of -1 passed below claims a descent that does not exist, which makes the search try steps and
  // reject them.
  step.fill(0.1);
  const auto sums = fit.objective(points, 0);
  double d2max = 0;
  ConstrainedFit::LineSearch after;
  // A return value of 0 means no step was accepted. Net and parameters must then equal the former
  // ones exactly, since the trials moved both.
  EXPECT_EQ(fit.fitLineSearch(step, 1, points, sums.f, d2max, -1, after, 0, 0), 0);
  EXPECT_EQ(largestGap(curve, before), 0);
  for (int i = 0; i < known.points.count(); ++i) EXPECT_EQ(known.points[i].uv, uv[i]);
  EXPECT_EQ(d2max, 1e-8);
  // No descent: nothing is tried.
  EXPECT_EQ(fit.fitLineSearch(step, 1, points, 5, d2max, 0, after, 0, 0), 0);
  EXPECT_EQ(after.f, 5);
}

TEST(ConstrainedFit, StepEstimatesAndRobustSteps) {
  // The arguments are value and slope at 0, the value at a tried step, that step, and an upper
  // bound. The model 1 - 2t + t² gives 1 at t = 2 and has its minimum at 1. In the two cases
  // without a usable minimum the result equals a quarter of the tried step: 0.25 for 1 and 0.5 for
  // 2.
  EXPECT_DOUBLE_EQ(iTorv::quadraticStepEstimate(1, -2, 1, 2, 10), 1);      // 1 - 2t + t²
  EXPECT_DOUBLE_EQ(iTorv::quadraticStepEstimate(1, -2, -1, 1, 10), 0.25);  // no curvature
  EXPECT_DOUBLE_EQ(iTorv::quadraticStepEstimate(1, -2, 1, 2, 0.4), 0.5);   // beyond the bound
  // f = 1 - 3t + t³ has its minimum at 1.
  EXPECT_NEAR(iTorv::cubicStepEstimate(1, -3, {-1, 3}, {1, 2}, 2, 10), 1, 1e-12);

  NurbsSurf curve = test::randomSpline(knots(3, 3, 0, 1), knots(), false);
  curve.fitOptions.robustFit = true;
  curve.fitOptions.robustScale = 1;
  ConstrainedFit fit(curve);
  ASSERT_TRUE(fit.prepareConstrainedFit());
  // Four points at the origin with weight 1 make each resulting coordinate equal to the step
  // taken. The 16 entries of the step are the full unknowns, so index 5 is y of point 1.
  std::vector<iTorv::HomPoint> base(4, iTorv::HomPoint{0, 0, 0, 1});
  Vector step(16);
  step[0] = -10;  // x of point 0 by 10 s
  step[5] = -0.1;
  step[3] = 5;  // the weight would fall below 1e-4
  // The step is subtracted, so -10 moves x upwards. With the scale s = 1 a move d is damped to d /
  // sqrt(1 + (d / s)²): 10 shrinks to about 0.995, while 0.1 stays nearly whole at 0.0995. The
  // weight would become 1 - 5 = -4 and is held at 1e-4, which keeps it positive.
  fit.applyFitStep(base, step, 1, 1);
  EXPECT_NEAR(curve.getCtrlPt(0)[0], 10 / std::sqrt(101.0), 1e-12);
  EXPECT_NEAR(curve.getCtrlPt(1)[1], 0.1 / std::sqrt(1.01), 1e-12);
  EXPECT_EQ(curve.ctrlPt(0)[3], 1e-4);
}

TEST(ConstrainedFit, RefinesTheWorstSpansFirst) {
  NurbsSurf curve = test::randomSpline(knots(11, 3, 0, 1), knots(), false);  // 9 spans
  CDataPointList points;
  const double dist2[9] = {1, 9, 3, 4, 5, 6, 7, 8, 9};  // spans 1 and 8 share the largest
  for (int span = 0; span < 9; ++span) {
    // One data point in the middle of each ninth of [0, 1], so each span has exactly one distance
    // to be judged by.
    CDataPoint point(Vector{0, 0, 0}, Vector{(span + 0.5) / 9, 0});
    point.dist2 = dist2[span];
    points.append(point);
  }
  EXPECT_TRUE(iTorv::refineKnotsForFit(curve, CDataPointSubset(points), 0.5, true, true, 7));
  // Each inserted knot adds one control point: 12 and seven more make 19, though nine spans have
  // points.
  EXPECT_EQ(curve.getNumCtrlPtsU(), 12 + 7);
}

TEST(ControlNetChecks, FoldsAndSpikes) {
  // At degree 1 the curve is its control polygon, so the vertices given are the control points. It
  // needs at least two of them.
  const auto polygon = [](std::vector<Vector> points) {
    NurbsSurf curve(knots(int(points.size()) - 1, 1, 0, 1));
    for (std::size_t i = 0; i < points.size(); ++i) curve.setCtrlPt(int(i), 0, points[i]);
    return curve;
  };
  const double c100 = std::cos(std::numbers::pi * 100 / 180);
  const double s100 = std::sin(std::numbers::pi * 100 / 180);
  // Turning by 100° and then by 120° more: 220° in two steps.
  const Vector p2{1 + c100, s100, 0};
  const Vector leg3{std::cos(std::numbers::pi * 220 / 180), std::sin(std::numbers::pi * 220 / 180),
                    0};
  // Neither turn alone reaches the 172° that counts as a fold by itself further down, so this case
  // needs the sum over two neighbouring corners. The next polygon turns by 90° twice, 180° in sum,
  // and must still pass.
  EXPECT_TRUE(iTorv::isControlPolygonFolded(polygon({{0, 0, 0}, {1, 0, 0}, p2, p2 + leg3})));
  EXPECT_FALSE(iTorv::isControlPolygonFolded(
      polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}})));  // 90° turns
  EXPECT_TRUE(iTorv::isControlPolygonFolded(
      polygon({{0, 0, 0}, {1, 0, 0}, {1 + std::cos(3.0), std::sin(3.0), 0}})));  // 172°
  // Two points have no corner to judge and count as unfolded, whereas an empty curve counts as
  // folded.
  EXPECT_FALSE(iTorv::isControlPolygonFolded(polygon({{0, 0, 0}, {1, 0, 0}})));
  EXPECT_TRUE(iTorv::isControlPolygonFolded(NurbsSurf()));

  NurbsSurf flat(knots(3, 1, 0, 1), knots(3, 1, 0, 1));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) flat.setCtrlPt(i, j, Vector{double(i), double(j), 0});
  }
  EXPECT_FALSE(iTorv::isControlNetFolded(flat));
  EXPECT_DOUBLE_EQ(iTorv::ctrlPtAngle(flat, 1, 1, false), 180);
  // The neighbours are 1 away sideways and 4 below, so the angle at the point is 2 * atan(1 / 4),
  // about 28°. Raised to 100 it closes to about 1.1°. The first is a fold but not yet a spike, the
  // second a spike.
  flat.setCtrlPt(1, 1, Vector{1, 1, 4});  // 28° between its neighbours both ways
  EXPECT_TRUE(iTorv::isControlNetFolded(flat));
  EXPECT_FALSE(iTorv::isControlNetSpiked(flat));
  flat.setCtrlPt(1, 1, Vector{1, 1, 100});
  EXPECT_TRUE(iTorv::isControlNetSpiked(flat));
}

}  // namespace

namespace {

// The callers of the fit: each gives back a curve now, and one that does what it promises.
TEST(FitCallers, FittedCurvesFollowTheirPointsAndKeepTheirEnds) {
  const NurbsSurf arc = test::circle(10);
  CDataPointList points;
  for (int k = 0; k <= 60; ++k) points.append(CDataPoint(arc.pointAt(1.5 * k / 60)));
  // The distances are read from the points afterwards, and the limit of 0.02 leaves twice the
  // tolerance that the fit is given.
  const auto fitted = fitCurveWithBoundaryConstraints(points, false, 0.01, 3, true);
  ASSERT_TRUE(fitted);
  for (const CDataPoint& point : points) EXPECT_LT(std::sqrt(point.dist2), 0.02);
  EXPECT_EQ(fitted->getStartPoint(), points[0].Point);
  EXPECT_LT(distanceBetween(fitted->getEndPoint(), points.back().Point), 1e-12);

  NurbsSurf quarter(knots(2, 2, 0, 1));
  quarter.setCtrlPtXyzW(0, 0, Vector{10, 0, 0}, 1);
  // The weight cos 45° = sqrt(0.5) in the middle makes the quadratic an exact quarter of a circle
  // of radius 10. The distance from the origin therefore measures the error of the approximation
  // directly.
  quarter.setCtrlPtXyzW(1, 0, Vector{10, 10, 0}, std::sqrt(0.5));
  quarter.setCtrlPtXyzW(2, 0, Vector{0, 10, 0}, 1);
  const auto segments = approximateWithTangents(quarter, 3, false);
  ASSERT_TRUE(segments);
  for (int k = 0; k <= 20; ++k) {
    double t = k / 20.0;
    const Vector p = segments->pointAt(t);
    EXPECT_LT(std::abs(std::hypot(p[0], p[1]) - 10), 0.05) << t;
  }

  // Normals at both ends turn the end tangents across them.
  CDataPointList ends{{{0, 0, 0}, {0, 0}, Vector{0, 1, 0}}, {{10, 0, 0}, {1, 0}, Vector{1, 1, 0}}};
  const auto bent = interpolateCurveThroughPoints(CDataPointSubset(ends), 3);
  ASSERT_TRUE(bent);
  // A tangent lies across a normal when the cosine between them is 0. Two points alone would give
  // a straight line along x, whose tangent is not across (1, 1, 0), so the normals must have bent
  // the curve.
  EXPECT_LT(std::abs(cosAngle(bent->getStartTangent(), Vector{0, 1, 0})), 1e-3);
  EXPECT_LT(std::abs(cosAngle(bent->getEndTangent(), Vector{1, 1, 0})), 1e-3);
  EXPECT_LT(distanceBetween(bent->getEndPoint(), Vector{10, 0, 0}), 1e-12);
}

}  // namespace

namespace {

TEST(ConstraintMarkers, EachKindMarksWhatItHolds) {
  const NurbsSurf net = bicubic(4, 5);
  const auto drawn = [&](const iTorv::CConstraint& constraint) {
    test::RecordingCanvas canvas;
    constraint.draw(net, canvas, 0.5);
    return canvas;
  };
  const test::RecordingCanvas fixed = drawn(*boundary(uvNorth, ContinuityKind::C2Fix));
  EXPECT_EQ(fixed.primitives.size(), 3u * 4);  // a red triangle on each point of three rows
  EXPECT_EQ(fixed.colours.front(), (Colour{0.9f, 0.1f, 0.1f}));
  EXPECT_EQ(drawn(*boundary(uvWest, ContinuityKind::inPlane)).primitives.size(), 5u);
  EXPECT_EQ(drawn(*boundary(uvWest, ContinuityKind::orthoPlane)).primitives.size(), 0u);
  EXPECT_EQ(drawn(CFixWeightsConstraint()).primitives.size(), 0u);
  EXPECT_EQ(drawn(CAllNormalsConstraint()).primitives.size(), 0u);
  // Inclusive bounds of 1 to 3 and 1 to 4 enclose 2 x 3 cells, one fewer each way than there are
  // points.
  EXPECT_EQ(drawn(*region(1, 1, 3, 4)).primitives.size(), 2u * 3);  // one quad per cell
  EXPECT_EQ(drawn(CIJRelationConstraint(1, 1, 2, 2)).primitives.size(), 1u);
  EXPECT_EQ(drawn(*knotContinuity(4, 4, 2)).primitives.size(), 2u * 3);
}

}  // namespace

namespace {

// Atomic because a signal handler writes it. The handler has C linkage, as std::signal expects of
// a portable handler.
std::atomic<int> g_testInterrupts{0};
extern "C" void countTestInterrupt(int) { g_testInterrupts.fetch_add(1); }

// Raises an interrupt at its first step, as a user's Ctrl-C during the first point would.
class InterruptingProgress : public CSimpleProgress {
 public:
  InterruptingProgress() : CSimpleProgress(false) {}
  int step(int count) override {
    if (!m_raised) {
      // Set before raising, so that later steps do not interrupt again. std::raise returns after
      // the handler has run, so the fit sees the request as soon as this step returns.
      m_raised = true;
      std::raise(SIGINT);
    }
    return CSimpleProgress::step(count);
  }

 private:
  bool m_raised = false;
};

TEST(FitSolver, StopsOnAnInterruptOrAStopFlagAndGivesTheHandlerBack) {
  // The test's own handler has to be installed before the fit, which replaces it while running and
  // must put it back.
  const auto previous = std::signal(SIGINT, countTestInterrupt);
  {
    KnownSpline known = knownSpline(false);
    const NurbsSurf before = known.start;
    const CDataPointSubset points(known.points);
    projectPoints(known.start, points, 20);
    InterruptingProgress progress;
    known.start.progress = &progress;
    iTorv::FitSolverOptions options;
    options.maxIterations = 30;
    options.correction = 1;
    iTorv::solveConstrainedNurbsFit(known.start, points, options);
    EXPECT_EQ(known.start.ctrlNet(), before.ctrlNet());  // stopped within the first iteration
    // Cleared before the next fit, so that this one can be stopped by the flag alone and the
    // surface does not keep a pointer to a local object.
    known.start.progress = nullptr;

    const std::atomic<bool> stop = true;
    options.stop = &stop;
    iTorv::solveConstrainedNurbsFit(known.start, points, options);
    EXPECT_EQ(known.start.ctrlNet(), before.ctrlNet());
  }
  // Outside a fit the former handler counts the interrupt again.
  std::raise(SIGINT);
  // Exactly 1 proves two things: the interrupt raised during the fit did not reach this handler,
  // which would give 2, and the handler was back afterwards, or it would still be 0.
  EXPECT_EQ(g_testInterrupts.load(), 1);
  std::signal(SIGINT, previous);
}

TEST(FitSolver, QuantileStopEndsTheFitOnceMostPointsAreClose) {
  const test::CapturedDiagnostics diagnostics;
  KnownSpline known = knownSpline(false);
  const CDataPointSubset points(known.points);
  projectPoints(known.start, points, 20);
  iTorv::FitSolverOptions options;
  options.maxIterations = 30;
  options.correction = 1;
  options.quantile = 0.5;
  // Half of the points within 100 is enough to stop, which the start net already meets.
  options.distanceTolerance = 100;  // met at once
  iTorv::solveConstrainedNurbsFit(known.start, points, options);
  EXPECT_THAT(diagnostics.text(),
              testing::HasSubstr("q-quantile q=0.5 dTol = 100 reached with value="));
  double worst = 0;
  for (const CDataPoint& point : known.points) worst = std::max(worst, std::sqrt(point.dist2));
  EXPECT_GT(worst, 1e-3);  // one step only, far from converged
}

TEST(FitSolver, WeightedPointsPullHarderOnTheDensePath) {
  // A straight line fitted to two heights: the heavy points win.
  NurbsSurf line(knots(1, 1, 0, 1));
  line.setCtrlPt(0, 0, Vector{0, 0, 0});
  line.setCtrlPt(1, 0, Vector{10, 0, 0});
  CDataPointList points;
  for (int k = 0; k <= 10; ++k) {
    CDataPoint low(Vector{double(k), 0, 0}, Vector{k / 10.0, 0});
    CDataPoint high(Vector{double(k), 0, 1}, Vector{k / 10.0, 0});
    high.weight = 4;
    points.append(low);
    points.append(high);
  }
  for (const bool sparse : {false, true}) {
    // Each path starts from the same straight line and projects the points anew, because the
    // former fit has changed their parameters and distances.
    NurbsSurf fitted = line;
    const CDataPointSubset all(points);
    projectPoints(fitted, all, 20);
    iTorv::FitSolverOptions options;
    options.sparse = sparse;
    options.maxIterations = 10;
    iTorv::solveConstrainedNurbsFit(fitted, all, options);
    // Σ w d² is least at z = 4 / 5.
    EXPECT_NEAR(fitted.getCtrlPt(0)[2], 0.8, 1e-6) << sparse;
    EXPECT_NEAR(fitted.getCtrlPt(1)[2], 0.8, 1e-6) << sparse;
  }
}

}  // namespace
