/*
 * Cuts and unites small solids with meshBoolean and uniteMeshes and compares the results with
 * volumes worked out by hand or from the operands' own volumes. The shape builders feed apply,
 * whose result goes to the IsSolid matcher or, where area or a rim matters, to a direct
 * measurement. In the random chains a seeded Dice draws solids, and checkedStep tests the volume
 * laws on the current body before replacing it with the result, so later steps work on ever more
 * cut-up meshes. Other tests compare written bytes, to show that threads, repetition and operands
 * prepared ahead do not alter the result.
 */
#include "kernel/boolean/mesh_boolean.h"

#include <future>
#include <random>

#include "kernel/base/parallel.h"
#include "kernel/boolean/curtain.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/boolean/unite_meshes.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"
#include "tools/phantom/phantom.h"

namespace {

using namespace test;

CFlatMesh cube(const Point3f& low, float size) {
  return boxMesh(low, low + Vec3f(size, size, size));
}

// Runs no boolean: the two lie in one mesh as they are and may overlap. Tests that need a shared
// corner or edge to be one weld it afterwards with mergeDuplicateVertices.
CFlatMesh both(CFlatMesh first, const CFlatMesh& second) {
  first.appendMesh(second);
  return first;
}

/// A square in z = `height`, facing up.
CFlatMesh sheet(float low, float high, float height) {
  CFlatMesh mesh;
  // Counterclockwise seen from above, which turns the normal to +z. As the second operand of a
  // difference, such a sheet takes away what lies below it.
  mesh.addQuad({low, low, height}, {high, low, height}, {high, high, height}, {low, high, height});
  return mesh;
}

/// The corner of a cube at `corner`, cut off by the plane through the three neighbours at `size`.
CFlatMesh tetrahedron(const Point3f& corner, float size) {
  CFlatMesh mesh;
  const Point3f x = corner + Vec3f(size, 0, 0), y = corner + Vec3f(0, size, 0),
                z = corner + Vec3f(0, 0, size);
  // The winding turns each normal outwards: corner, y, x gives -z, for instance. The volume is
  // size³ / 6.
  for (const auto& [p, q, r] :
       {std::array{corner, y, x}, {corner, x, z}, {corner, z, y}, {x, y, z}})
    mesh.addTriangle(p, q, r);
  mesh.mergeDuplicateVertices(1e-8);
  return mesh;
}

// Keeps the order of the formula, a op b, with the remaining arguments at their defaults. An empty
// common part comes back as null, so callers that dereference the result need an operation that
// yields a mesh.
std::unique_ptr<CFlatMesh> apply(const CFlatMesh& a, int op, const CFlatMesh& b) {
  return meshBoolean(&a, &b, op);
}

auto IsSolid(double volume, double tolerance = 1e-4) { return IsPrintableSolid(volume, tolerance); }

// A frame to place a mesh in; the defaults leave it where it is, and setting only the origin just
// moves it. The axes must be orthonormal and right-handed, or the mesh would be distorted or
// turned inside out.
struct Pose {
  Vec3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  Point3d origin;

  CFlatMesh operator()(CFlatMesh mesh) const {
    for (int i = 0; i < mesh.getNumberOfVertices(); ++i) {
      const Point3f p = mesh.getVertex(i);
      // Summed in double and rounded to float once, so that a far origin costs a single rounding
      // per coordinate.
      mesh.setVertex(i, Point3f(origin + (p.x() * x + p.y() * y + p.z() * z)));
    }
    return mesh;
  }
};

// Draws repeatable test shapes from a seed. It scales the raw output of mt19937, which the
// standard fixes, whereas the standard distributions may differ between libraries. The order of
// the draws is part of a seed's meaning: one draw more or less changes every later shape in its
// chain.
class Dice {
 public:
  explicit Dice(int seed) : m_engine(seed) {}
  // Both ends are included: whole(0, 2) gives 0, 1 or 2. High must not be below low.
  int whole(int low, int high) { return low + static_cast<int>(m_engine() % (high - low + 1)); }
  // Scales the 32-bit draw to a fraction below 1: for real(-1, 1), a draw of 2^31 becomes 0.5 and
  // gives 0.
  double real(double low, double high) { return low + (high - low) * m_engine() * 0x1p-32; }
  Vec3d step() { return {real(-1, 1), real(-1, 1), real(-1, 1)}; }

  Pose pose(const Point3d& origin) {
    // The second draw only fixes the turn about z: its cross product with z is perpendicular to z,
    // and y = z × x completes a right-handed frame.
    const Vec3d z = step().normalized(), x = cross(z, step()).normalized();
    return {x, cross(z, x), z, origin};
  }

  // The centre strays from `near` by at most 1 along each axis, and the shapes are about that
  // size, so successive solids in a chain tend to cross instead of lying apart.
  CFlatMesh solid(const Point3d& near) {
    const Pose where = pose(near + step());
    const double size = real(0.5, 1.8);
    const int kind = whole(0, 2), fineness = whole(5, 14);
    return where(kind == 0   ? boxMesh({-size, -1, -1}, {1, size, 1})
                 : kind == 1 ? cylinderMesh(size, -2, 2, 2 * fineness)
                             : sphereMesh({}, size, fineness));
  }

 private:
  std::mt19937 m_engine;
};

// Each seed lies at the origin or 300 mm from it, where floats are 256 times coarser.
Point3d placeOf(int seed) { return seed % 2 ? Point3d(260, -140, 50) : Point3d(); }
// Goes with placeOf: the odd seeds, which lie far out, get fifty times the tolerance.
double toleranceOf(int seed) { return seed % 2 ? 1e-2 : 2e-4; }

/// Replaces `a` by its union or difference with `b`, after checking the laws of the volumes.
void checkedStep(CFlatMesh& a, int op, const CFlatMesh& b, double tolerance) {
  // A difference may have consumed the whole body, and a chain may start with none. meshBoolean
  // refuses an empty mesh, so the outcome is set by hand: a union gives b, a difference leaves
  // nothing.
  if (a.getNumberOfPolygons() == 0) {
    if (op == kUnion) a = b;
    return;
  }
  std::string failure;
  // Null may mean a failure or merely that nothing is shared. The failure text tells them apart,
  // and only after it is found empty does a default Verdict stand for the missing common part.
  const auto common = meshBoolean(&a, &b, kCommonPart, nullptr, 1.75, kKeepStrays, &failure);
  ASSERT_EQ(failure, "");
  const Verdict shared = common ? judgeWithVtk(*common) : Verdict{};
  ASSERT_TRUE(shared.isSolid()) << shared;
  // Both are computed whichever one the chain goes on with, so that every step tests three
  // operations on the same pair.
  const auto united = apply(a, kUnion, b), rest = apply(a, kDifference, b);
  // The laws are |A - B| = |A| - |A ∩ B| and |A ∪ B| = |A - B| + |B|. Two cubes of volume 8 that
  // share 1 give 7, and 7 + 8 = 15.
  const double restVolume = judgeWithVtk(a).volume - shared.volume;
  ASSERT_THAT(rest, IsSolid(restVolume, tolerance));
  ASSERT_THAT(united, IsSolid(restVolume + judgeWithVtk(b).volume, tolerance));
  a = op == kUnion ? *united : *rest;
}

TEST(MeshBoolean, EveryCodeKeepsItsSide) {
  // The cubes a and b share the unit cube from 1 to 2, hence 8 + 8 - 1 = 15, 8 - 1 = 7 and 1. The
  // third has volume 27, so that B - A = 26 cannot be mistaken for A - B.
  const CFlatMesh a = cube({0, 0, 0}, 2), b = cube({1, 1, 1}, 2), big = cube({1, 1, 1}, 3);
  EXPECT_THAT(apply(a, kUnion, b), IsSolid(15));
  EXPECT_THAT(apply(a, kDifference, b), IsSolid(7));
  EXPECT_THAT(apply(a, kCommonPart, b), IsSolid(1));
  EXPECT_THAT(apply(a, kReverseDifference, big), IsSolid(26));
  // The inverted results face inwards, and their volumes count as negative.
  EXPECT_THAT(apply(a, kInvertedUnion, b), IsSolid(-15));
  EXPECT_THAT(apply(a, kInvertedCommonPart, b), IsSolid(-1));
  // The operands are passed by pointer; this shows that six operations left the first one as it
  // was.
  EXPECT_THAT(a, IsClosedSolidOfVolume(8));
}

TEST(MeshBoolean, FlushFacesLeaveNeitherHoleNorSkin) {
  const CFlatMesh a = cube({0, 0, 0}, 2), shifted = cube({1, 0, 0}, 2), beside = cube({2, 0, 0}, 2);
  EXPECT_THAT(apply(a, kUnion, shifted), IsSolid(12));
  EXPECT_THAT(apply(a, kCommonPart, shifted), IsSolid(4));
  // Area shows what volume cannot: a skin left on a flush face encloses nothing. The remaining box
  // of 1 × 2 × 2 has area 16, and the joined one of 4 × 2 × 2 has 40, without the wall where the
  // cubes met.
  EXPECT_NEAR(judgeWithVtk(*apply(a, kDifference, shifted)).area, 16, 1e-4);
  EXPECT_NEAR(judgeWithVtk(*apply(a, kUnion, beside)).area, 40, 1e-4);
  EXPECT_THAT(apply(a, kDifference, beside), IsSolid(8));
  // Cubes that share only a face have no common volume, and the answer is null, whereas A - A
  // below gives a mesh without polygons.
  EXPECT_EQ(apply(a, kCommonPart, beside), nullptr);
  EXPECT_THAT(apply(a, kUnion, a), IsSolid(8));
  EXPECT_EQ(apply(a, kDifference, a)->getNumberOfPolygons(), 0);
  EXPECT_THAT(apply(a, kUnion, cube({2, 2, 0}, 2)), IsSolid(16)) << "touching in an edge";
}

TEST(MeshBoolean, ThinCylinderThroughOneTriangleLeavesAThroughHole) {
  const auto plate = apply(boxMesh({-8, -2, 0}, {2, 8, 1}), kDifference,
                           Pose{.origin = {1, -1, 0}}(cylinderMesh(0.1, -1, 2)));
  EXPECT_THAT(plate, IsSolid(100 - polygonArea(0.1)));
  // A line along the bore's axis must meet nothing: a facet left across the hole would hardly show
  // in the volume.
  EXPECT_TRUE(plate->findLineHits({1, -1, 5}, {0, 0, 1}).empty());
}

TEST(MeshBoolean, SheetCutsAwayWhatLiesBehindIt) {
  const CFlatMesh body = cube({0, 0, 0}, 2);
  // The first sheet overhangs the body by 1 on every side; the second ends exactly at its walls,
  // so that its border lies in the body's faces.
  for (const CFlatMesh& plane : {sheet(-1, 3, 1), sheet(0, 2, 1)}) {
    const auto half = apply(body, kDifference, plane);
    EXPECT_THAT(half, IsSolid(4));
    EXPECT_EQ(half->getBoundingBox().min.z(), 1);
  }
  CFlatMesh lid = sheet(-1, 3, 1.5);
  // Facing down, the lid takes away what lies above it. Together with the sheet at z = 1 it leaves
  // a slab of 2 × 2 × 0.5 = 2.
  lid.flipAllPolygons();
  EXPECT_THAT(apply(body, kDifference, both(sheet(-1, 3, 1), lid)), IsSolid(2));
}

TEST(MeshBoolean, TrimAndSplitLeaveTheCutOpen) {
  const CFlatMesh tube = cylinderMesh(1, 0, 2), plane = sheet(-2, 2, 0.5);
  // The perimeter of a 24-sided polygon of radius 1. Times a height it gives the area of the
  // tube's wall: 1.5 above the cut at z = 0.5, and 0.5 below it.
  const double wall = 2 * 24 * std::sin(std::numbers::pi / 24);
  EXPECT_NEAR(apply(tube, kTrim, plane)->getTotalArea(), polygonArea(1) + 1.5 * wall, 1e-4);

  MeshList sides;
  // The split also hands out three pieces: the part of the tube behind the plane, the plane's part
  // inside the tube, and the rest of the 4 × 4 plane.
  EXPECT_GT(meshBoolean(&tube, &plane, kSplit, &sides)->countBoundaryEdges(), 0);
  ASSERT_EQ(sides.size(), 3u);
  EXPECT_NEAR(sides[0]->getTotalArea(), polygonArea(1) + 0.5 * wall, 1e-4);
  EXPECT_NEAR(sides[1]->getTotalArea(), polygonArea(1), 1e-4);
  EXPECT_NEAR(sides[2]->getTotalArea(), 16 - polygonArea(1), 1e-4);
  // The sheet faces up, but its part inside the tube comes out turned over, as it must face to
  // close the upper half from below.
  EXPECT_EQ(sides[1]->getPolygonNormal(0).z(), -1);
}

TEST(MeshBoolean, WithoutCrossingItMattersWhatEnclosesWhat) {
  // The volumes are 1, 27 and 8. As no surfaces meet, there is no cut line to decide by, and the
  // results rest on which operand lies within the other.
  const CFlatMesh inner = cube({1, 1, 1}, 1), outer = cube({0, 0, 0}, 3), far = cube({9, 0, 0}, 2);
  EXPECT_EQ(apply(inner, kDifference, outer)->getNumberOfPolygons(), 0);
  EXPECT_THAT(apply(outer, kDifference, inner), IsSolid(26));
  EXPECT_THAT(apply(inner, kCommonPart, outer), IsSolid(1));
  EXPECT_THAT(apply(inner, kUnion, outer), IsSolid(27));
  EXPECT_THAT(apply(inner, kUnion, far), IsSolid(9));
  EXPECT_THAT(apply(inner, kDifference, far), IsSolid(1));
  // The cube lies below this upward sheet, on the side that a crossing sheet takes away, yet it
  // stays whole because the sheet does not reach it.
  EXPECT_THAT(apply(inner, kDifference, sheet(-9, 9, 5)), IsSolid(1));
  EXPECT_EQ(apply(inner, kReverseDifference, far), nullptr);
}

// An inside-out operand stands for all that lies around it.
TEST(MeshBoolean, InsideOutOperandWithoutCrossingIsTheSpaceAroundIt) {
  const CFlatMesh inner = cube({1, 1, 1}, 1), outer = cube({0, 0, 0}, 3);
  CFlatMesh aroundInner = inner, aroundOuter = outer;
  aroundInner.flipAllPolygons();
  aroundOuter.flipAllPolygons();
  // Taking away everything around the inner cube leaves the inner cube, 1; the common part with
  // that surrounding space is 27 - 1 = 26.
  EXPECT_THAT(apply(outer, kDifference, aroundInner), IsSolid(1));
  EXPECT_THAT(apply(outer, kCommonPart, aroundInner), IsSolid(26));
  EXPECT_THAT(apply(inner, kDifference, aroundOuter), IsSolid(1));
  // The space around the outer cube counts as -27, and the inner cube adds 1 as an island within
  // the hollow.
  EXPECT_THAT(apply(inner, kUnion, aroundOuter), IsSolid(1 - 27));
  EXPECT_EQ(apply(inner, kCommonPart, aroundOuter), nullptr);
}

TEST(MeshBoolean, NullSaysWhetherItIsAFailure) {
  const CFlatMesh body = cube({0, 0, 0}, 1), far = cube({9, 0, 0}, 1), empty;
  CFlatMesh broken = body;
  broken.setVertex(0, {NAN, 0, 0});
  const auto failureOf = [&](int op, const CFlatMesh* other) {
    // Set to a word beforehand, so that the empty text expected for operands apart proves that the
    // call cleared it.
    std::string failure = "untouched";
    EXPECT_EQ(meshBoolean(&body, other, op, nullptr, 1.75, kKeepStrays, &failure), nullptr);
    return failure;
  };
  EXPECT_EQ(failureOf(kCommonPart, &far), "");
  EXPECT_EQ(failureOf(kUnion, nullptr), "a mesh is missing");
  EXPECT_EQ(failureOf(kUnion, &empty), "a mesh is empty");
  EXPECT_EQ(failureOf(kUnion, &broken), "a mesh has coordinates that are not numbers");
  EXPECT_EQ(failureOf(3, &far), "the operation is unknown");
}

TEST(MeshBoolean, StraysOfMoreThanTenTrianglesStayOnRequest) {
  // Five facets above the ring and five below make ten triangles, one too few to be kept as a
  // stray, while the separate cube has twelve. The expected volumes therefore leave the crumb out.
  const CFlatMesh crumb = revolvedMesh({{0, 20}, {1, 21}, {0, 22}}, 5);
  const CFlatMesh a = both(both(cube({0, 0, 0}, 2), cube({9, 0, 0}, 1)), crumb);
  const CFlatMesh b = both(cube({1, 1, 1}, 2), cube({-9, 0, 0}, 2));
  const CapturedDiagnostics diagnostics;
  EXPECT_THAT(apply(a, kDifference, b), IsSolid(7 + 1));
  EXPECT_EQ(diagnostics.text(), "adding a stray component of A with 12 polys to the result\n");
  EXPECT_THAT(apply(a, kUnion, b), IsSolid(15 + 1 + 8));
  EXPECT_THAT(meshBoolean(&a, &b, kUnion, nullptr, 1.75, kDropStrays), IsSolid(15));
}

// Four triangles are too few for a stray, but the cut decides a part that it crosses.
TEST(MeshBoolean, SmallPartThatIsCrossedIsNeverLost) {
  const CapturedDiagnostics quiet;
  constexpr float kSize = 0.6f;
  // The box starts halfway along the tetrahedron, at x = 10.3. The tip beyond is the whole at half
  // scale, so it has an eighth of the volume: 0.0045 of 0.036.
  const double whole = kSize * kSize * kSize / 6, tip = whole / 8;
  const CFlatMesh a = both(cube({0, 0, 0}, 2), tetrahedron({10, 0, 0}, kSize));
  const CFlatMesh b = boxMesh({10 + kSize / 2, -1, -1}, {13, 3, 3});
  EXPECT_THAT(apply(a, kDifference, b), IsSolid(8 + whole - tip, 1e-6));
  EXPECT_THAT(apply(a, kCommonPart, b), IsSolid(tip, 1e-6));
  EXPECT_THAT(apply(a, kUnion, b), IsSolid(8 + whole - tip + 2.7 * 4 * 4, 1e-4));
  // Dropping the strays removes the uncrossed cube of volume 8 but not the crossed tetrahedron,
  // small as it is.
  EXPECT_THAT(meshBoolean(&a, &b, kDifference, nullptr, 1.75, kDropStrays),
              IsSolid(whole - tip, 1e-6));
}

TEST(MeshBoolean, PartsOfAnOperandMayOverlapOrShareAnEdge) {
  const CFlatMesh plate = boxMesh({-1, -1, 1}, {5, 5, 1.5});
  // The cubes share 1 × 1 × 1.5, so their union holds 14.5. Within the plate, which is 0.5 thick,
  // they cover 4 + 4 - 1 = 7, so 3.5 is counted once, not twice.
  const CFlatMesh overlapping = both(cube({0, 0, 0}, 2), cube({1, 1, 0.5}, 2));
  EXPECT_THAT(apply(plate, kDifference, overlapping), IsSolid(18 - 3.5));
  EXPECT_THAT(apply(overlapping, kUnion, plate), IsSolid(14.5 + 18 - 3.5));

  CFlatMesh hinged = both(cube({0, 0, 0}, 2), cube({2, 2, 0}, 2));
  // Welding makes the common edge a single one with four facets around it. Each cube then loses 2
  // × 2 × 0.5 = 2 to the plate.
  hinged.mergeDuplicateVertices(1e-8);
  EXPECT_THAT(apply(hinged, kDifference, plate), IsSolid(16 - 4));
}

TEST(MeshBoolean, BoreThatIsOpenAtItsAxisStillDrills) {
  // The profile begins 0.1 away from the axis and ends at radius 2, which leaves both ends open.
  // They lie at z = -5 and 5, outside the box; within it the bore has radius 1 up to z = 1 and
  // radius 2 above.
  const CFlatMesh bore = revolvedMesh({{0.1, -5}, {1, -5}, {1, 1}, {2, 1}, {2, 5}}, 24);
  EXPECT_THAT(apply(boxMesh({-3, -3, 0}, {3, 3, 2}), kDifference, bore),
              IsSolid(72 - polygonArea(1) - polygonArea(2)));
}

TEST(MeshBoolean, BodiesThatAreOpenInsideEachOtherUnite) {
  // The lower body is open at its top, z = 3, inside the upper one; the upper has a hole of radius
  // 0.1 at z = 0, inside the lower. Neither opening is on the outside of the union, which has
  // radius 1 below z = 0 and radius 2 above.
  const CFlatMesh lower = revolvedMesh({{0, -5}, {1, -5}, {1, 3}}, 24);
  const CFlatMesh upper = revolvedMesh({{0.1, 0}, {2, 0}, {2, 5}, {0, 5}}, 24);
  EXPECT_THAT(apply(lower, kUnion, upper), IsSolid(5 * polygonArea(1) + 5 * polygonArea(2)));
}

// The cone on top is inside out, as a fold of an offset scan is.
TEST(MeshBoolean, FoldThatHangsOnOnePointIsDropped) {
  CFlatMesh fold = revolvedMesh({{0, 0}, {1, 2}, {0, 2}}, 8);
  fold.flipAllPolygons();
  CFlatMesh body = both(cylinderMesh(3, -3, 0), fold);
  body.mergeDuplicateVertices(1e-8);
  // The box crosses the cylinder and the fold above it. It takes 2 × 0.5 × 1 = 1 from the
  // cylinder, and the fold must add or remove nothing.
  EXPECT_THAT(apply(body, kDifference, boxMesh({0.2, -0.1, -1}, {2.2, 0.4, 1.5})),
              IsSolid(3 * polygonArea(3) - 1));
}

TEST(MeshBoolean, ChainsOfTurnedSolidsKeepTheLawsOfVolume) {
  const CapturedDiagnostics quiet;
  for (int seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    CFlatMesh body = dice.solid(placeOf(seed));
    for (int step = 0; step < 5; ++step) {
      // An integer drawn over the operation codes; checkedStep takes every value other than kUnion
      // for a difference.
      const int op = dice.whole(kUnion, kDifference);
      // A failed assertion inside checkedStep only returns from it. Without this wrapper the chain
      // would go on with a body that was not updated.
      ASSERT_NO_FATAL_FAILURE(checkedStep(body, op, dice.solid(placeOf(seed)), toleranceOf(seed)));
    }
  }
}

// Boxes on one lattice and cylinders on one axis touch in faces, edges and corners all the time.
TEST(MeshBoolean, ChainsOfAlignedSolidsKeepTheLawsOfVolume) {
  const CapturedDiagnostics quiet;
  for (int seed = 0; seed < 32; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    // The bits of the seed combine freely: 1 puts the chain far out, 2 turns it, 4 takes cylinders
    // instead of boxes. The 32 seeds thus run each of the eight combinations four times. One pose
    // serves the whole chain, which keeps its solids aligned with each other.
    const Pose pose = seed & 2 ? dice.pose(placeOf(seed)) : Pose{.origin = placeOf(seed)};
    CFlatMesh body;
    for (int step = 0; step < 7; ++step) {
      const Point3f low{dice.whole(0, 2), dice.whole(0, 2), dice.whole(0, 2)};
      const Vec3f size{dice.whole(1, 2), dice.whole(1, 2), dice.whole(1, 2)};
      const CFlatMesh next =
          seed & 4 ? cylinderMesh(low.x() + 1, low.z(), low.z() + size.z(), 12 * size.x())
                   : boxMesh(low, low + size);
      // The first two steps unite, so that there is a body before anything is taken away.
      const int op = step < 2 ? kUnion : dice.whole(kUnion, kDifference);
      ASSERT_NO_FATAL_FAILURE(checkedStep(body, op, pose(next), toleranceOf(seed)));
    }
  }
}

TEST(MeshBoolean, RepeatedRunsAreIdentical) {
  const CFlatMesh a = sphereMesh({0, 0, 0}, 10, 80), b = sphereMesh({5, 5, 5}, 10, 80);
  const auto bytes = [&] {
    std::ostringstream stream;
    apply(a, kDifference, b)->writePolStream(stream);
    return stream.str();
  };
  // Compared as a truth value, so that a failure does not print two whole meshes.
  EXPECT_TRUE(bytes() == bytes());
}

// A loop's blocks differ with the cores, and with the operands' size about the grains of its
// cheap loops: the result does not.
TEST(MeshBoolean, OneCoreGivesTheResultOfAll) {
  for (const int fineness : {40, 100}) {
    const CFlatMesh a = sphereMesh({0, 0, 0}, 10, fineness),
                    b = sphereMesh({5, 5, 5}, 10, fineness);
    for (const int op : {kUnion, kDifference}) {
      const auto bytes = [&] {
        std::ostringstream stream;
        apply(a, op, b)->writePolStream(stream);
        return stream.str();
      };
      const std::string onAll = bytes();
      // Must come after the first run: it holds to the end of the iteration, and declared earlier
      // it would put both runs on one thread.
      const LoopsOnThisThread oneCore;
      EXPECT_TRUE(bytes() == onAll) << fineness << " op " << op;
    }
  }
}

// Made ready on another thread before A, B gives the same result, though its mesh changed since.
TEST(MeshBoolean, OperandMadeReadyAheadGivesTheSameResult) {
  const CFlatMesh a = sphereMesh({0, 0, 0}, 10, 80);
  CFlatMesh b = sphereMesh({5, 5, 5}, 10, 80);
  const auto bytes = [](const std::unique_ptr<CFlatMesh>& mesh) {
    std::ostringstream stream;
    if (mesh) mesh->writePolStream(stream);
    return stream.str();
  };
  for (const int op : {kUnion, kDifference, kCommonPart}) {
    SCOPED_TRACE(op);
    const std::string plain = bytes(meshBoolean(&a, &b, op));
    CFlatMesh changed = b;
    auto ready = std::async(std::launch::async, [&changed] { return BooleanOperand(changed); });
    // The other thread reads `changed` by reference, so its work must be finished here before the
    // next line overwrites that mesh.
    const BooleanOperand operand = ready.get();
    // If the operand still looked at its source mesh, the result would now be that of a small cube
    // and differ from the plain one.
    changed = cube({0, 0, 0}, 1);
    std::string failure = "unchanged";
    EXPECT_EQ(bytes(meshBoolean(&a, operand, op, nullptr, kKeepStrays, &failure)), plain);
    EXPECT_EQ(failure, "");
  }
  std::string failure;
  EXPECT_EQ(meshBoolean(nullptr, BooleanOperand(b), kDifference, nullptr, kKeepStrays, &failure),
            nullptr);
  EXPECT_EQ(failure, "a mesh is missing");
}

// A result said to be closed has no rim for the cleaning to mend, at the origin and far from it,
// whether the operands cross, lie flush, touch or are open; one with a rim is never said to be.
TEST(MeshBoolean, ResultSaidToBeClosedHasNoRim) {
  const CapturedDiagnostics quiet;
  CFlatMesh holed = cube({0, 0, 0}, 2);
  holed.deletePolygons(std::vector{0});
  struct Case {
    const char* name;
    CFlatMesh a, b;
    int op;
  };
  const std::vector<Case> cases{
      {"crossing", sphereMesh({0, 0, 0}, 1, 16), sphereMesh({0.7f, 0.3f, 0.2f}, 1, 16),
       kDifference},
      {"flush", cube({0, 0, 0}, 2), cube({1, 1, 0}, 2), kDifference},
      {"touching", cube({0, 0, 0}, 2), cube({2, 0, 0}, 2), kUnion},
      {"sharing an edge", cube({0, 0, 0}, 2), cube({2, 2, 0}, 2), kUnion},
      {"open B", cube({0, 0, 0}, 2), sheet(-1, 3, 1), kDifference},
      {"open A", holed, cube({1, 1, 1}, 2), kDifference},
      {"open A apart", holed, cube({5, 5, 5}, 1), kDifference},
      {"inside", cube({0, 0, 0}, 4), cube({1, 1, 1}, 1), kDifference},
  };
  // At 3e5 neighbouring floats are 1/32 apart, so the vertices of a sphere of radius 1 are visibly
  // displaced; at 200 they are about 0.000015 apart.
  for (const double far : {0.0, 200.0, 3e5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << far);
      const Pose pose{.origin = {far, far * 0.5, -far}};
      const CFlatMesh a = pose(c.a), b = pose(c.b);
      // Starts as true, so that a call returning null has to clear it.
      bool closed = true;
      const auto result =
          meshBoolean(&a, BooleanOperand(b), c.op, nullptr, kKeepStrays, nullptr, &closed);
      if (!result) {
        EXPECT_FALSE(closed);
        continue;
      }
      if (!closed) {
        // Not being said to be closed is accepted only with a reason: an operand with a rim, or a
        // result that has one.
        EXPECT_TRUE(c.a.countBoundaryEdges() > 0 || c.b.countBoundaryEdges() > 0 ||
                    result->countBoundaryEdges() > 0);
        continue;
      }
      EXPECT_EQ(result->countBoundaryEdges(), 0);
      EXPECT_TRUE(result->isClosed());
      std::ostringstream before, after;
      result->writePolStream(before);
      // Works on the mesh in place. Equal bytes before and after show that the cleaning had
      // nothing to change, so that it could be left out for such a result.
      cleanMesh(result.get());
      result->writePolStream(after);
      EXPECT_TRUE(before.str() == after.str());
    }
  }
}

// Moved along its normals the scan crosses itself between the teeth.
TEST(MeshBoolean, BodiesMinusAnOffsetScanAreSolidAndCanBeDrilled) {
  const CapturedDiagnostics quiet;
  const phantom::Scan made = phantom::makeScan({.scanToVolume = {}, .holes = 12, .islands = 12});
  std::vector<Point3f> points;
  for (const auto& vertex : made.vertices) points.emplace_back(vertex.data());
  const CFlatMesh plain(points, made.triangles);
  // Facing walls less than 0.6 apart pass through each other when both move 0.3 outwards.
  for (int i = 0; i < std::ssize(points); ++i) points[i] += 0.3 * plain.getVertexNormal(i);
  CFlatMesh scan(points, made.triangles);
  addCurtainToBoundary(scan, {0, 0, -1}, 0.3);

  Dice dice(1);
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    SCOPED_TRACE(tooth.fdi);
    const Point3d neck(tooth.neck.data());
    const CFlatMesh block = dice.pose(neck)(sphereMesh({}, 9));
    const auto seated = apply(block, kDifference, scan);
    ASSERT_TRUE(cleanMesh(seated.get()));
    const Verdict verdict = judgeWithVtk(*seated);
    ASSERT_TRUE(verdict.isSolid()) << verdict;
    // No exact volume is known here. The bounds rule out a block that the scan left nearly whole
    // and one that it all but removed.
    EXPECT_THAT(verdict.volume / enclosedVolume(block),
                testing::AllOf(testing::Gt(0.2), testing::Lt(0.8)));
    // Drills the cleaned result, not a fresh block, with a cylinder 40 long, more than twice the
    // sphere's diameter of 18, so that it passes right through.
    const auto drilled = apply(*seated, kDifference, dice.pose(neck)(cylinderMesh(3, -20, 20)));
    ASSERT_TRUE(drilled);
    EXPECT_TRUE(judgeWithVtk(*drilled).isSolid());
  }
}

TEST(UniteMeshes, KeepsEveryBody) {
  const CFlatMesh crumb = revolvedMesh({{0, 20}, {1, 21}, {0, 22}}, 4), empty;
  const CFlatMesh first = cube({0, 0, 0}, 2);
  CFlatMesh insideOut = cube({1, 1, 1}, 2);
  insideOut.flipAllPolygons();
  // Null and empty bodies are skipped, and the inside-out cube counts as a solid one, giving 15.
  // The crumb has only eight triangles, yet its 4/3 must be there: unlike a stray in a boolean, a
  // small body is not dropped.
  EXPECT_THAT(uniteMeshes({nullptr, &crumb, &first, &empty, &insideOut}).mesh,
              IsSolid(15 + 4 / 3.0));

  const MeshUnion nothing = uniteMeshes({nullptr, &empty});
  // With nothing to unite there is no mesh and no failure either, so callers have to ask for both.
  EXPECT_FALSE(nothing.mesh || nothing.failed());
}

// Blocks that stand apart on a bar, as clamps and sleeve supports on a wire, join it together; one
// is inside out.
TEST(UniteMeshes, BodiesApartJoinTheUnionTogether) {
  CFlatMesh bar = cube({0, 0, 0}, 2);
  for (int v = 0; v < bar.getNumberOfVertices(); ++v) {
    Point3f p = bar.getVertex(v);
    p[0] *= 10;
    bar.setVertex(v, p);
  }
  std::vector<CFlatMesh> blocks;
  // Each block stands half in the bar, from y = 1.5 to 2.5 where the bar ends at 2, and adds 0.5
  // to its 80.
  for (const float x : {1.f, 5.f, 9.f, 13.f}) blocks.push_back(cube({x, 1.5f, 0.5f}, 1));
  blocks[2].flipAllPolygons();
  std::vector<const CFlatMesh*> bodies{&bar};
  // Pointers into `blocks` are taken only once it is filled, since a later push_back could move
  // its elements and leave them dangling.
  for (const CFlatMesh& block : blocks) bodies.push_back(&block);
  const MeshUnion united = uniteMeshes(bodies);
  EXPECT_FALSE(united.failed());
  EXPECT_THAT(united.mesh, IsSolid(80 + 4 * 0.5));
}

// A body of two cubes that cross each other stands apart from the next one, and the union of both
// with a bar through the first is still untangled: the body's pieces are not taken for parts that
// cannot cross.
TEST(UniteMeshes, ABodyOfPiecesThatCrossIsUntangledInItsGroup) {
  const CFlatMesh crossing = both(cube({0, 0, 0}, 2), cube({1, 1, 1}, 2));
  const CFlatMesh apart = cube({10, 0, 0}, 1);
  // Meets only the first of the crossing cubes: 0.5 of its 1.5 lies inside, and it ends at x =
  // 0.5, short of the second cube at 1.
  const CFlatMesh bar = boxMesh({-1, 0.5, 0.5}, {0.5, 1.5, 1.5});
  const MeshUnion united = uniteMeshes({&crossing, &apart, &bar});
  EXPECT_FALSE(united.failed());
  EXPECT_TRUE(united.partsUncrossed);
  EXPECT_THAT(united.mesh, IsSolid(15 + 1 + 1.5 - 0.5));
}

// The parts of a union cannot cross: said so, the other operand gives the same result.
TEST(MeshBoolean, AnOperandOfPartsThatCannotCrossGivesTheSameResult) {
  const CFlatMesh pair = both(sphereMesh({0, 0, 0}, 3, 24), sphereMesh({8, 0, 0}, 3, 24));
  const MeshUnion parts = uniteMeshes({&pair});
  ASSERT_TRUE(parts.mesh);
  const CFlatMesh plate = boxMesh({-5, -1, -1}, {13, 1, 1});
  const auto bytes = [](const std::unique_ptr<CFlatMesh>& mesh) {
    std::ostringstream stream;
    if (mesh) mesh->writePolStream(stream);
    return stream.str();
  };
  for (const int op : {kUnion, kDifference}) {
    SCOPED_TRACE(op);
    const std::string plain = bytes(meshBoolean(&plate, parts.mesh.get(), op));
    // Two null results would both be written as empty text and compare equal, so the plain one
    // must hold something.
    EXPECT_NE(plain, "");
    // The flag tells the operand that its parts do not cross. It may be set here because the mesh
    // came from uniteMeshes.
    EXPECT_EQ(bytes(meshBoolean(&plate, BooleanOperand(*parts.mesh, true), op)), plain);
  }
}

TEST(UniteMeshes, NamesTheBodyThatCannotBeAdded) {
  const CFlatMesh sound = cube({0, 0, 0}, 2);
  CFlatMesh broken = cube({1, 1, 1}, 2);
  broken.setVertex(3, {INFINITY, 0, 0});
  const MeshUnion united = uniteMeshes({&sound, nullptr, &broken, &sound});
  EXPECT_EQ(united.mesh, nullptr);
  // The index counts the null body too, so it refers to the caller's list as given. No partial
  // union is returned, although the first body could have been used.
  EXPECT_EQ(united.failedIndex, 2);
  EXPECT_NE(united.failure, "");
}

}  // namespace
