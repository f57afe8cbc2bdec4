/*
 * Tests how connectEdges turns loose boundary curves into a CSkinTopology of vertices and paired
 * half-edges, and how that topology then changes. Each test builds curves, either the four noisy
 * faces of a CutCylinder or lines and arcs with exact coordinates, connects them within a
 * tolerance, and mostly checks counts, links and partners. The topology and the curve list hold
 * plain pointers, so the faces or the vector owning the curves must stay alive while either is
 * used. connectEdges edits the list it is given: a split curve leaves it and its pieces join it.
 * The last tests run healing as well, to see when log files are written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/nurbs/faces/loop.h"
#include "kernel/nurbs/geometry/boundary_position.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/skin/connect_edges.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/test_files.h"
#include "tests/surfnet/skin_test_shapes.h"

using ITORV_SKIN::connectEdges;
using ITORV_SKIN::CSkinTopology;
using ITORV_SKIN::CTopoV;
using test::CutCylinder;

namespace {

std::unique_ptr<iTorv::NurbsSurf> line(const Vector& a, const Vector& b) {
  return makeNurbsLine(a, b);
}

// The result only borrows the curves, so the owning vector has to outlive it. connectEdges may
// rewrite this list of pointers while the owners stay as they are.
MK::List<CParametricGeometry*> pointersOf(
    const std::vector<std::unique_ptr<iTorv::NurbsSurf>>& curves) {
  MK::List<CParametricGeometry*> pointers;
  for (const auto& curve : curves) pointers.push_back(curve.get());
  return pointers;
}

TEST(SkinTopology, SplitsTheSidesThatACutEndsOnAndPairsEveryCoincidentCurve) {
  CutCylinder cylinder;
  // Four faces with four sides each; no side has zero length here, because no face is pinched.
  ASSERT_EQ(cylinder.curves.size(), 16u);
  const test::CapturedDiagnostics diagnostics;
  // The noise moves each control point at most 0.3 along the radius, so sides that should coincide
  // lie at most about 0.6 apart, well within the tolerance of 2.
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));

  // The sides at 0° and 240° of the full-height faces are split at the cut: two pieces each.
  EXPECT_EQ(cylinder.curves.size(), 18u);
  // Corners at three angles top and bottom, and the two ends of the cut.
  EXPECT_EQ(cylinder.skin.vertices().size(), 8u);
  // Three sides and the cut inside; the arcs along the top and the bottom outside.
  EXPECT_EQ(cylinder.skin.countInnerEdges(), 6);
  // The counts must agree with the number of half-edges: 6 inner edges with two each and 6 outer
  // edges with one each make 18.
  EXPECT_EQ(cylinder.skin.countOuterEdges(), 6);
  EXPECT_EQ(cylinder.skin.halfEdges().size(), 18u);
  for (const CSkinTopology::CHalfEdge& edge : cylinder.skin.halfEdges()) {
    // A count above 1 would mean that more than one curve had claimed this half-edge as its
    // partner.
    EXPECT_EQ(edge.partnerCount, edge.partner ? 1 : 0);
    if (!edge.partner) {
      // An outer edge runs along the bottom at z = 0 or the top at z = 30, so its middle is 15
      // away from z = 15 either way. The noise is purely radial and leaves z alone.
      EXPECT_NEAR(std::abs(edge.curve->pointAt((edge.range.start + edge.range.end) / 2)[2] - 15),
                  15, 0.01);
      continue;
    }
    EXPECT_EQ(edge.partner->partner, &edge);
    // Partners share both vertices, in swapped roles: where one half-edge ends, the other begins.
    EXPECT_EQ(edge.other, edge.partner->origin);
    EXPECT_NE(edge.origin, edge.partner->origin) << "partners run opposite ways";
    const auto* own = dynamic_cast<const CCONS*>(edge.curve);
    const auto* other = dynamic_cast<const CCONS*>(edge.partner->curve);
    ASSERT_TRUE(own && other);
    // A curve paired with another side of its own face would join the face to itself instead of to
    // its neighbour.
    EXPECT_NE(own->getBaseSurface(), other->getBaseSurface());
  }
  EXPECT_EQ(diagnostics.text().find("oops"), std::string::npos) << diagnostics.text();
}

TEST(SkinTopology, ThePiecesOfASplitCurveTakeItsPlaceInItsRing) {
  CutCylinder cylinder;
  // A copy taken first, because connecting removes the split curves from cylinder.curves and this
  // test has to find them again.
  const MK::List<CParametricGeometry*> before = cylinder.curves;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));

  int split = 0;
  for (CParametricGeometry* curve : before) {
    if (std::ranges::count(cylinder.curves, curve)) continue;
    ++split;
    // A split curve is unhooked from its ring completely; a link left on it would lead a walk back
    // into a ring that now runs through the pieces.
    EXPECT_FALSE(curve->getLinkA() || curve->getLinkB());
  }
  EXPECT_EQ(split, 2);
  // Every ring still closes after four or five links, and its curves meet end to start.
  int rings = 0;
  for (const auto& face : cylinder.faces) {
    CParametricGeometry* first = face->getBoundaryCurves(false, false)[0];
    // When a face's first curve was split, that curve has no links left to follow, so the face is
    // passed over.
    if (!std::ranges::count(cylinder.curves, first)) continue;
    ++rings;
    int links = 0;
    // The test for links == 0 lets the walk begin, since at equals first both before the first
    // step and after the last.
    for (CParametricGeometry* at = first; links == 0 || at != first; at = at->getLinkA()) {
      ASSERT_TRUE(at && at->getLinkA());
      EXPECT_EQ(at->getLinkA()->getLinkB(), at);
      EXPECT_LT(distanceBetween(at->getEndPoint(), at->getLinkA()->getStartPoint()), 1e-9);
      // This also bounds the walk: a ring that never came back to first would otherwise loop for
      // ever. Five is four sides plus one more for a side in two pieces.
      ASSERT_LE(++links, 5);
    }
    EXPECT_GE(links, 4);
  }
  EXPECT_GE(rings, 3);
}

// A loop of copies of the face's ring, the last `missing` left out.
std::unique_ptr<CLoop> copyOfRing(const MK::List<CCONS*>& ring, std::size_t missing) {
  auto loop = std::make_unique<CLoop>();
  // Adding missing to k, rather than subtracting it from the unsigned size, avoids wrapping round
  // when missing exceeds the size. A ring of 5 with 1 missing gives copies of curves 0 to 3.
  for (std::size_t k = 0; k + missing < ring.size(); ++k) {
    loop->append(std::make_unique<CParCurve>(ring[k]->getUVCurve()->clone(),
                                             ring[k]->getBaseSurface(), false));
  }
  return loop;
}

TEST(SkinTopology, ALoopTakesTheRingsPlaceOnlyCurveForCurve) {
  CutCylinder cylinder;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
  // The face whose side was split: a ring of five, two of them pieces.
  const CFace& face = *cylinder.faces[1];
  const MK::List<CCONS*> ring = cylinder.skin.makePatch(face);
  ASSERT_EQ(ring.size(), 5u);
  // The copies begin with ring[0], so the replacement must start at its half-edge for loop curve k
  // to take the place of ring curve k.
  CSkinTopology::CHalfEdge* start = cylinder.skin.findHalfEdgeOfCurve(ring[0]);

  const auto shorter = copyOfRing(ring, 1);
  // Four curves cannot stand in for five, and the refusal must come before any half-edge is
  // changed: the next check finds the same ring, pointer for pointer.
  EXPECT_FALSE(cylinder.skin.replaceLoopCurves(start, shorter.get()));
  EXPECT_EQ(cylinder.skin.makePatch(face), ring);
  EXPECT_EQ(shorter->curves[3]->getLinkA(), shorter->curves[0].get()) << "linked all the same";

  const auto loop = copyOfRing(ring, 0);
  ASSERT_TRUE(cylinder.skin.replaceLoopCurves(start, loop.get()));
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const CParCurve* replacement = loop->curves[k].get();
    EXPECT_EQ(cylinder.skin.findHalfEdgeOfCurve(ring[k]), nullptr);
    const CSkinTopology::CHalfEdge* edge = cylinder.skin.findHalfEdgeOfCurve(replacement);
    ASSERT_NE(edge, nullptr);
    // The replacement must be found both by curve alone and by vertex and curve, so the two
    // lookups have to stay in step.
    EXPECT_EQ(cylinder.skin.findHalfEdge(edge->origin, replacement), edge);
    for (const CTopoV* vertex : {edge->origin, edge->other}) {
      // The curve lists of both end vertices are updated too. An old curve left there, or a new
      // one entered twice, would make them disagree with the half-edges.
      EXPECT_EQ(std::ranges::count(vertex->getCurves(), replacement), 1);
      EXPECT_EQ(std::ranges::count(vertex->getCurves(), ring[k]), 0);
    }
  }
  EXPECT_EQ(cylinder.skin.makePatch(face).size(), 5u);
}

TEST(SkinTopology, EndsMergeStrictlyWithinTheTolerance) {
  struct Case {
    double gap;
    std::size_t vertices;
  };
  // With a tolerance of 1, ends at x = 10 and 10.999 become one vertex, leaving 3 in all; at 10
  // and 11 the distance equals the tolerance and all 4 ends stay apart.
  for (const auto& [gap, vertices] : {Case{0.999, 3}, Case{1.0, 4}, Case{1.5, 4}}) {
    const std::vector<std::unique_ptr<iTorv::NurbsSurf>> owned = [&] {
      std::vector<std::unique_ptr<iTorv::NurbsSurf>> lines;
      lines.push_back(line({0, 0, 0}, {10, 0, 0}));
      lines.push_back(line({10 + gap, 0, 0}, {20, 0, 0}));
      return lines;
    }();
    MK::List<CParametricGeometry*> curves = pointersOf(owned);
    CSkinTopology skin;
    ASSERT_TRUE(connectEdges(curves, skin, 1.0));
    EXPECT_EQ(skin.vertices().size(), vertices) << gap;
    EXPECT_EQ(skin.halfEdges().size(), 2u);
  }
}

// Four corners 1.5 apart share one hash cell of 2 × the tolerance, and each is met by two curve
// ends up to 0.2 off it; two more ends 0.1 apart lie on either side of a cell border. A set ordered
// by "equal within the tolerance" searched only the vertices on its path, and missed some.
TEST(SkinTopology, EndsCrowdedInACellOrAcrossItsBorderMergeWithTheirCorner) {
  const Vector a(0.25, 0.25, 0), b(1.75, 0.25, 0), c(0.25, 1.75, 0), d(1.75, 1.75, 0);
  const Vector e(3.95, 1.75, 0), e2(4.05, 1.75, 0), f(6, 1.75, 0);
  // Counting ends per corner gives the valences expected below: a, b and c have two each, d has
  // three, e and e2 together have two, and f has one.
  const std::vector<std::array<Vector, 2>> ends = {
      {a + Vector(0.2, 0, 0), b + Vector(0, 0.2, 0)},
      {b + Vector(-0.14, -0.14, 0), d},
      {d + Vector(0, -0.2, 0), c + Vector(0.1, 0.1, 0)},
      {c + Vector(0, 0, 0.2), a + Vector(-0.2, 0, 0)},
      {d + Vector(0.14, 0.14, 0), e},
      {e2, f}};
  std::vector<std::unique_ptr<iTorv::NurbsSurf>> owned;
  for (const auto& [from, to] : ends) owned.push_back(line(from, to));
  MK::List<CParametricGeometry*> curves = pointersOf(owned);
  CSkinTopology skin;
  const test::CapturedDiagnostics diagnostics;
  ASSERT_TRUE(connectEdges(curves, skin, 1.0));
  std::vector<int> valences;
  for (const CTopoV& vertex : skin.vertices()) valences.push_back(vertex.valence());
  std::ranges::sort(valences);
  EXPECT_EQ(valences, (std::vector<int>{1, 2, 2, 2, 2, 3}));
  for (const Vector& corner : {a, b, c, d}) {
    // A merged vertex should lie about as near its corner as the ends do, at most 0.2 off, while
    // the next corner is 1.5 away. So 0.3 picks out one corner's vertices, and an end left
    // unmerged would raise the count to 2.
    EXPECT_EQ(std::ranges::count_if(skin.vertices(),
                                    [&](const CTopoV& vertex) {
                                      return distanceBetween(Vector(vertex), corner) < 0.3;
                                    }),
              1);
  }
  EXPECT_EQ(skin.halfEdges().size(), 6u);
  EXPECT_EQ(diagnostics.text().find("oops"), std::string::npos) << diagnostics.text();
}

TEST(SkinTopology, AClosedCurveHasOneVertexAndNothingGivesNothing) {
  const auto circle = circleCurve({0, 0, 0}, {0, 0, 1}, 10);
  MK::List<CParametricGeometry*> curves{circle.get()};
  CSkinTopology skin;
  ASSERT_TRUE(connectEdges(curves, skin, 0.5));
  EXPECT_EQ(skin.vertices().size(), 1u);
  // Both ends of the circle meet at the one vertex, and each counts towards its valence.
  EXPECT_EQ(skin.vertices()[0].valence(), 2);

  MK::List<CParametricGeometry*> none;
  // The same skin is used again on purpose: connecting an empty list succeeds and clears what the
  // circle left behind.
  ASSERT_TRUE(connectEdges(none, skin, 0.5));
  EXPECT_TRUE(skin.vertices().empty() && skin.halfEdges().empty());
}

TEST(SkinTopology, ThreeEndsOnACurveCutItIntoFourPiecesInOrder) {
  std::vector<std::unique_ptr<iTorv::NurbsSurf>> owned;
  owned.push_back(line({0, 0, 0}, {40, 0, 0}));
  // The lines start 0.3 off the long one, within the tolerance of 1, and are given out of order,
  // so the cuts have to be sorted along the curve.
  for (const double x : {25.0, 10.0, 31.0}) owned.push_back(line({x, 0.3, 0}, {x, 10, 0}));
  MK::List<CParametricGeometry*> curves = pointersOf(owned);
  CSkinTopology skin;
  ASSERT_TRUE(connectEdges(curves, skin, 1.0));

  // Of the four curves the long one is replaced by its four pieces: 3 + 4 = 7. The uncut lines
  // keep indices 0 to 2 and the pieces follow from 3.
  ASSERT_EQ(curves.size(), 7u);
  std::vector<double> starts;
  for (std::size_t k = 3; k < curves.size(); ++k) starts.push_back(curves[k]->getStartPoint()[0]);
  EXPECT_EQ(starts.size(), 4u);
  const std::vector<double> expected{0, 10, 25, 31};
  for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_NEAR(starts[k], expected[k], 1e-6);
  // Starts at 4 because the first piece has no piece before it.
  for (std::size_t k = 4; k < curves.size(); ++k) EXPECT_EQ(curves[k]->getLinkB(), curves[k - 1]);
  // Two ends of the long line, three cuts and three far ends of the short lines.
  EXPECT_EQ(skin.vertices().size(), 8u);
}

TEST(SkinTopology, CurvesBetweenTheSameCornersPairOnlyWhereTheyCoincide) {
  const Vector a(0, 0, 0);
  const Vector b(20, 0, 0);
  struct Case {
    const char* what;
    std::vector<Vector> middles;  // One curve through each, from a to b.
    int inner;
    int outer;
    bool overwritten;
  };
  // The tolerance is 1, so a bulge of 3 keeps two curves apart although they share both corners,
  // while 0.4 lets them pair. The third close curve comes upon a pair already made, and the
  // topology reports that it overwrites a partner.
  const std::vector<Case> cases{
      {"a bulge of 3 beside a straight line", {{10, 0, 0}, {10, 3, 0}}, 0, 2, false},
      {"two close curves", {{10, 0, 0}, {10, 0.4, 0}}, 1, 0, false},
      {"three close curves", {{10, 0, 0}, {10, 0.4, 0}, {10, -0.4, 0}}, 1, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<iTorv::NurbsSurf>> owned;
    for (const Vector& middle : c.middles) owned.push_back(makeQuadraticCurve(a, middle, b));
    MK::List<CParametricGeometry*> curves = pointersOf(owned);
    CSkinTopology skin;
    const test::CapturedDiagnostics diagnostics;
    ASSERT_TRUE(connectEdges(curves, skin, 1.0));
    EXPECT_EQ(skin.countOuterEdges(), c.outer) << c.what;
    EXPECT_EQ(skin.countInnerEdges(), c.inner) << c.what;
    // Comparing the two truth values also makes the test fail if the message appears in a case
    // that should not give it.
    EXPECT_EQ(diagnostics.text().find("overwriting a Partner") != std::string::npos, c.overwritten)
        << c.what;
  }
}

TEST(SkinTopology, ACancelledConnectionSaysSo) {
  CutCylinder cylinder;
  CSimpleProgress progress(false);
  // Cancelled before the call, so the result does not depend on how far the work gets.
  progress.setCancelled(true);
  EXPECT_FALSE(connectEdges(cylinder.curves, cylinder.skin, 2.0, &progress));
}

// Returns void because the ASSERT macros leave the function with a plain return, which would not
// compile in the bool function below. A failure here ends only this helper, and its caller carries
// on.
void connectAndHealCylinder(const std::filesystem::path& debug) {
  logfile::setDebugFolder(debug);
  CutCylinder cylinder;
  ASSERT_TRUE(connectEdges(cylinder.curves, cylinder.skin, 2.0));
  ASSERT_TRUE(cylinder.skin.Heal_V2(0.005, nullptr, 2, true));
}

TEST(SkinTopology, NoLogWithoutLogging) {
  const test::CapturedDiagnostics quiet;
  const test::ScratchFolder folder;
  // The empty folder proves something only while logging is off, so this is checked before the
  // work is done.
  ASSERT_FALSE(logfile::isLogging());
  connectAndHealCylinder(folder.path());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

bool logGoesToTheDebugFolder() {
  const test::CapturedDiagnostics quiet;
  const test::ScratchFolder folder;
  setenv("ITORV_LOGGING", "1", 1);
  logfile::open("", "");
  if (!logfile::isLogging()) return false;
  connectAndHealCylinder(folder.path());
  // If the log is missing, the stream yields an empty text, the search finds nothing and the
  // function returns false.
  std::ifstream log(folder / "SkinTopology.log");
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  return text.find("skin has 6 inner edges") != std::string::npos &&
         std::filesystem::file_size(folder / "faces.out") > 0 &&
         std::filesystem::exists(folder / "shape-3.mp");
}

// In a process of its own, because logging cannot be switched off again.
TEST(SkinTopologyDeathTest, TheLogGoesToTheDebugFolderWhileLogging) {
  // The child process turns the result into its exit code, 0 for success. Logging is switched on
  // only in the child, so the other tests in this process still run without it.
  EXPECT_EXIT(std::exit(logGoesToTheDebugFolder() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
