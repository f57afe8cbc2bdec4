#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernel/boolean/repair/box_cells.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/boolean/fine_facet_cases.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/thread_starts.h"

namespace {

using namespace test;

// A sphere of 10 mm whose sides are about 1.3 mm, with needles of sides 0.3 µm and 1.5 µm, corners
// of 0.01° and 0.07°, and caps 5 nm, 10 nm and 0.5 µm high.
CFlatMesh sphereWithFineFacets() {
  CFlatMesh mesh = sphereMesh({0, 0, 0}, 10, 24);
  splitSide(mesh, 300, 0.0003);
  splitSide(mesh, 500, 0.0015);
  capSide(mesh, 700, 5e-6);
  capSide(mesh, 900, 5e-4);
  capSide(mesh, 1100, 1e-5);
  return mesh;
}

TEST(TemplateAnywhere, FineFacetsGoAndTheSolidStaysWhole) {
  CFlatMesh mesh = sphereWithFineFacets();
  const double volume = enclosedVolume(mesh);
  ASSERT_EQ(countFineFacets(mesh, kSide, kCorner), 7);
  ASSERT_TRUE(Mesh::findSolidFaults(mesh).isClosedSolid());
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  EXPECT_EQ(done.left, 0);
  EXPECT_GT(done.collapsed, 0);
  EXPECT_GT(done.flipped, 0);
  expectCleanSolid(mesh, volume);
}

// What the changes put in and where the rest went tell a judge of the changes alone what a judge
// of the whole finds, the crossings of an unchanged part too.
TEST(TemplateAnywhere, TheChangedFacetsTellWhatAJudgeOfTheWholeFinds) {
  CFlatMesh mesh = sphereWithFineFacets();
  mesh.appendMesh(sphereMesh({12, 0, 0}, 3, 12));
  mesh.mergeIdenticalVertices();
  const Mesh::SolidFaults before = Mesh::findSolidFaults(mesh);
  ASSERT_GT(before.intersectingPairs, 0);
  const FineFacets done = removeFineFacets(mesh, kSide, kCorner);
  ASSERT_EQ(done.left, 0);
  ASSERT_EQ(done.remap.size(), static_cast<std::size_t>(before.triangles));
  ASSERT_FALSE(done.changed.empty());
  const Mesh::SolidFaults whole = Mesh::findSolidFaults(mesh);
  const Mesh::SolidFaults after =
      Mesh::findSolidFaultsAfter(mesh, before, done.changed, done.remap);
  EXPECT_EQ(after.crossings, whole.crossings);
  EXPECT_EQ(after.faultyPolygons, whole.faultyPolygons);
  EXPECT_EQ(after.parts, whole.parts);
  EXPECT_EQ(after.openEdges + after.overfullEdges + after.pinchedVertices, 0);
}

TEST(TemplateAnywhere, AFineFacetStaysWhereTheCheckRefusesTheChange) {
  CFlatMesh mesh = sphereWithFineFacets();
  const int fine = countFineFacets(mesh, kSide, kCorner);
  const int polygons = mesh.getNumberOfPolygons();
  int asked = 0;
  const FineFacets done = removeFineFacets(
      mesh, kSide, kCorner,
      [&asked](std::span<const std::array<Point3f, 3>>, std::span<const std::array<Point3f, 3>>) {
        ++asked;
        return false;
      });
  EXPECT_GT(asked, 0);
  EXPECT_EQ(done.collapsed + done.flipped + done.replaced, 0);
  EXPECT_EQ(done.left, fine);
  EXPECT_EQ(mesh.getNumberOfPolygons(), polygons);
}

// The same vertices at the same places and the same polygons, in the same order.
void expectSameFacets(const CFlatMesh& mesh, const CFlatMesh& given) {
  ASSERT_EQ(mesh.getNumberOfPolygons(), given.getNumberOfPolygons());
  ASSERT_TRUE(std::ranges::equal(mesh.vertices(), given.vertices()));
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    ASSERT_TRUE(
        std::ranges::equal(mesh.getPolygonVertices(polygon), given.getPolygonVertices(polygon)))
        << polygon;
  }
}

// The changes stop when they are told to, and leave the mesh as it was welded, its fine facets told
// as left: asked at once, between changes, at the last question after the last change, and where
// the judge beside them finds a side of one triangle, away from the fine facets. Never told, they
// go as without it.
TEST(TemplateAnywhere, ChangesThatStopLeaveTheMeshAsItWas) {
  CFlatMesh mesh = sphereWithFineFacets();
  mesh.mergeIdenticalVertices();
  const CFlatMesh given(mesh);
  const FineFacets stopped =
      changeFineFacets(mesh, kSide, kCorner, {}, 0, {}, {}, true, [] { return true; });
  EXPECT_EQ(stopped.collapsed + stopped.flipped + stopped.stretched, 0);
  const int fine = countFineFacets(given, kSide, kCorner);
  ASSERT_GT(fine, 0);
  EXPECT_EQ(stopped.left, fine);
  expectSameFacets(mesh, given);

  CFlatMesh unstopped(given);
  int asks = 0;
  const FineFacets whole =
      changeFineFacets(unstopped, kSide, kCorner, {}, 0, {}, {}, true, [&] { return ++asks < 0; });
  ASSERT_GT(whole.collapsed + whole.flipped + whole.stretched, 1);
  for (const int from : {2, asks / 2, asks, asks + 1}) {
    SCOPED_TRACE(testing::Message() << "stopped from question " << from << " of " << asks);
    CFlatMesh changed(given);
    int asked = 0;
    const FineFacets done = changeFineFacets(changed, kSide, kCorner, {}, 0, {}, {}, true,
                                             [&] { return ++asked >= from; });
    if (from > asks) {
      EXPECT_EQ(done.collapsed + done.flipped + done.stretched,
                whole.collapsed + whole.flipped + whole.stretched);
      expectSameFacets(changed, unstopped);
    } else {
      EXPECT_EQ(done.collapsed + done.flipped + done.stretched, 0);
      EXPECT_EQ(done.left, fine);
      expectSameFacets(changed, given);
    }
  }

  CFlatMesh open = sphereWithFineFacets();
  const int first[] = {0};
  open.deletePolygons(first);
  open.mergeIdenticalVertices();
  const CFlatMesh openGiven(open);
  ASSERT_EQ(countFineFacets(open, kSide, kCorner), 7);
  const Mesh::SolidFaults faults = removeFoldedFacets(open, kSide, kCorner);
  EXPECT_EQ(faults.openEdges, 3);
  expectSameFacets(open, openGiven);
}

// Where the system can start no thread, what runs beside the changes, the judge of the mesh and
// its search tree, runs on this thread when it is asked for, and the mesh comes out as beside
// them: with enough fine facets to be judged beside their removal, and with the folds, which are
// always judged beside.
TEST(TemplateAnywhere, TheChangesGoOnWhereNoThreadCanStart) {
  CFlatMesh capped = sphereMesh({0, 0, 0}, 10, 64);
  for (int polygon = capped.getNumberOfPolygons() - 1; polygon >= 0; polygon -= 7)
    capSide(capped, polygon, 5e-6);
  ASSERT_GE(countFineFacets(capped, kSide, kCorner), 512);
  const struct {
    const char* what;
    CFlatMesh mesh;
    std::function<void(CFlatMesh&)> change;
  } cases[] = {
      {"many fine facets", capped, [](CFlatMesh& mesh) { removeFineFacets(mesh, kSide, kCorner); }},
      {"folds", sphereWithFineFacets(),
       [](CFlatMesh& mesh) { removeFoldedFacets(mesh, kSide, kCorner); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFlatMesh beside(c.mesh);
    c.change(beside);
    CFlatMesh here(c.mesh);
    {
      const NoThreadStarts none;
      EXPECT_NO_THROW(c.change(here));
      EXPECT_GT(none.refused(), 0);
    }
    expectSameFacets(here, beside);
  }
}

// A mesh that is not manifold keeps every facet as it was welded, whether the judge beside the
// changes stops them or comes after they were written, as with a large part beside the fine
// facets, and where the fault is away from them or at one of them; the faults it tells are the
// mesh's own.
TEST(TemplateAnywhere, AMeshThatIsNotManifoldKeepsEveryFacet) {
  struct Case {
    const char* name;
    void (*spoil)(CFlatMesh&, int polygon);
    int Mesh::SolidFaults::*fault;
  };
  const Case cases[] = {
      {"open", [](CFlatMesh& m, int at) { m.deletePolygons(std::array{at}); },
       &Mesh::SolidFaults::openEdges},
      {"turned", [](CFlatMesh& m, int at) { m.flipPolygon(at); },
       &Mesh::SolidFaults::misorientedEdges},
      {"overfull",
       [](CFlatMesh& m, int at) {
         const auto c = m.getPolygonVertices(at);
         const int a = c[0], b = c[1];
         m.addPolygon({b, a, m.addVertex(m.getVertex(c[2]) * 1.2f)});
       },
       &Mesh::SolidFaults::overfullEdges},
      {"pinched",
       [](CFlatMesh& m, int at) {
         const int v = m.getPolygonVertices(at)[0];
         const Point3f to = m.getVertex(v) * 1.2f;
         const int p = m.addVertex(to), q = m.addVertex(Point3f(to[0] + 1, to[1], to[2])),
                   r = m.addVertex(Point3f(to[0], to[1] + 1, to[2]));
         for (const std::array<int, 3>& t :
              {std::array{v, p, q}, {v, q, r}, {v, r, p}, {p, r, q}}) {
           m.addPolygon(t);
         }
       },
       &Mesh::SolidFaults::pinchedVertices},
  };
  for (const Case& c : cases) {
    for (const bool atAFineFacet : {false, true}) {
      for (const bool large : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (atAFineFacet ? " at a fine facet" : "") +
                     (large ? ", beside a large part" : ""));
        CFlatMesh mesh = sphereWithFineFacets();
        mesh.mergeIdenticalVertices();
        c.spoil(mesh, atAFineFacet ? findFineFacets(mesh, kSide, kCorner).back() : 0);
        if (large) mesh.appendMesh(sphereMesh({60, 0, 0}, 10, 240));
        mesh.mergeIdenticalVertices();
        const CFlatMesh given(mesh);
        ASSERT_GE(countFineFacets(mesh, kSide, kCorner), 6);
        const Mesh::SolidFaults told = removeFoldedFacets(mesh, kSide, kCorner);
        EXPECT_GT(told.*c.fault, 0);
        expectSameFacets(mesh, given);
        const Mesh::SolidFaults found = Mesh::findSolidFaults(mesh);
        EXPECT_EQ(told.triangles, found.triangles);
        EXPECT_EQ(told.openEdges, found.openEdges);
        EXPECT_EQ(told.overfullEdges, found.overfullEdges);
        EXPECT_EQ(told.misorientedEdges, found.misorientedEdges);
        EXPECT_EQ(told.pinchedVertices, found.pinchedVertices);
        EXPECT_EQ(told.crossings, found.crossings);
      }
    }
  }
}

// The triangles that the changes add are found again by their boxes: small ones, slivers across
// many fine cells and a few across many coarse ones, by boxes of all those sizes, as a search of
// every box finds them.
TEST(TemplateAnywhere, TheAddedTrianglesAreFoundByTheirBoxesAsASearchOfAllFindsThem) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-20, 20), small(0, 0.3f), sliver(0, 5), wide(0, 40);
  const auto boxOf = [&](std::uniform_real_distribution<float>& size) {
    const Point3f low(place(random), place(random), place(random));
    return Box3f(low, low + Vec3f(size(random), small(random), size(random)));
  };
  BoxCells cells;
  std::vector<Box3f> boxes;
  for (int item = 0; item < 3000; ++item) {
    boxes.push_back(boxOf(item % 50 == 0 ? wide : item % 3 == 0 ? sliver : small));
    cells.add(boxes.back(), item);
  }
  for (int search = 0; search < 600; ++search) {
    const Box3f box = boxOf(search % 3 == 0 ? small : search % 3 == 1 ? sliver : wide);
    std::vector<int> found = cells.meeting(box);
    std::ranges::sort(found);
    std::vector<int> all;
    for (int item = 0; item < std::ssize(boxes); ++item) {
      if (box.intersects(boxes[item])) all.push_back(item);
    }
    ASSERT_EQ(found, all) << "search " << search;
  }
}

// Items that go leave the cells as searches pass them, and those that come back are found again:
// through random goings and comings, each search finds what a search of every living box finds,
// and the search that leaves none out finds each item once. Also with boxes that end on the
// cells' borders, as those that touch there, and 200 mm from the origin.
TEST(TemplateAnywhere, TheCellsFindTheLivingItemsAsTheyGoAndComeBack) {
  for (const auto& [offset, onBorders] : {std::pair{0.0f, false}, {0.0f, true}, {-200.0f, true}}) {
    SCOPED_TRACE(testing::Message() << "offset " << offset << (onBorders ? ", on borders" : ""));
    std::mt19937 random(13);
    std::uniform_real_distribution<float> place(-10, 10), small(0, 0.3f), sliver(0, 5), wide(0, 30);
    std::uniform_int_distribution<int> pick(0, 1999);
    const auto at = [&](float v) { return onBorders ? std::round(8 * v) / 8 : v; };
    const auto boxOf = [&](std::uniform_real_distribution<float>& size) {
      const Point3f low(at(place(random)), at(place(random)), at(place(random) + offset));
      return Box3f(low, low + Vec3f(at(size(random)), at(small(random)), at(size(random))));
    };
    BoxCells cells;
    std::vector<Box3f> boxes;
    std::vector<char> alive;
    for (int item = 0; item < 2000; ++item) {
      boxes.push_back(boxOf(item % 50 == 0 ? wide : item % 3 == 0 ? sliver : small));
      alive.push_back(1);
      cells.add(boxes.back(), item);
    }
    for (int search = 0; search < 900; ++search) {
      for (int k = 0; k < 8; ++k) alive[pick(random)] = 0;
      for (int k = 0; k < 4; ++k) {
        const int item = pick(random);
        if (!alive[item]) {
          alive[item] = 1;
          cells.restore(item);
        }
      }
      const Box3f box = boxOf(search % 3 == 0 ? small : search % 3 == 1 ? sliver : wide);
      // The search that changes nothing finds each item once, those that came back too.
      std::vector<int> seen = cells.meeting(box);
      std::ranges::sort(seen);
      ASSERT_EQ(std::ranges::adjacent_find(seen), seen.end()) << "search " << search;
      std::erase_if(seen, [&](int item) { return !alive[item]; });
      std::vector<int> found = cells.meeting(box, [&](int item) { return !alive[item]; });
      std::ranges::sort(found);
      std::vector<int> all;
      for (int item = 0; item < std::ssize(boxes); ++item) {
        if (alive[item] && box.intersects(boxes[item])) all.push_back(item);
      }
      ASSERT_EQ(found, all) << "search " << search;
      ASSERT_EQ(seen, all) << "search " << search;
    }
  }
}

// The least corner measured at the corners that face the shortest sides is the least of all three,
// bit for bit: for triangles of every shape, needles and caps down to a few nanometres, corners
// on a line, repeated corners, and 200 mm from the origin, where floats are 15 nm apart.
TEST(TemplateAnywhere, TheLeastCornerFacesTheShortestSide) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-9, 1);
  const auto offset = [&] {
    return Vec3f(unit(random), unit(random), unit(random)) *
           static_cast<float>(std::pow(10.0, exponent(random)));
  };
  int checked = 0;
  for (const Vec3f& at : {Vec3f(0, 0, 0), Vec3f(3, -7, 12), Vec3f(0, 0, -200)}) {
    for (int triangle = 0; triangle < 20000; ++triangle) {
      const Point3f a = Point3f(at) + offset();
      Point3f b = a + offset(), c = a + offset();
      // Needles and caps: the third corner near a side, or two corners nearly at one place.
      if (triangle % 4 == 1) c = a + 0.5f * (b - a) + 1e-4f * offset();
      if (triangle % 4 == 2) c = b + 1e-5f * offset();
      if (triangle % 50 == 3) c = a + 0.25f * (b - a);
      if (triangle % 50 == 4) c = b;
      const double least = shapeOf(a, b, c).leastAngle();
      for (const auto& [p, q, r] : {std::array{a, b, c}, {b, c, a}, {c, a, b}, {a, c, b}}) {
        ASSERT_EQ(leastAngleOf(p, q, r), least) << triangle;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 240000);
}

// Among 30,000 triangles of a strip, those with a side under 1 µm or a corner under 0.1° are found
// in their order wherever they lie, and counted.
TEST(TemplateAnywhere, FineFacetsAreFoundInTheirOrderAmongMany) {
  CFlatMesh strip;
  std::vector<int> fine;
  for (int k = 0; k < 30000; ++k) {
    const float x = 0.01f * static_cast<float>(k % 100), z = 0.1f * static_cast<float>(k / 100);
    Point3f c(x, 1, z);
    if (k % 4001 == 7) c = Point3f(x + 0.0005f, 0, z + 0.0001f);  // a side of 0.5 µm
    if (k % 5003 == 11) c = Point3f(x + 0.005f, 0.000005f, z);    // two corners of 0.06°
    if (k % 4001 == 7 || k % 5003 == 11) fine.push_back(k);
    strip.addTriangle(Point3f(x, 0, z), Point3f(x + 0.01f, 0, z), c);
  }
  ASSERT_EQ(fine.size(), 14u);
  EXPECT_EQ(findFineFacets(strip, kSide, kCorner), fine);
  EXPECT_EQ(countFineFacets(strip, kSide, kCorner), 14);
}

}  // namespace
