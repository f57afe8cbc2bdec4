/*
 * Fixes the contracts of the fixed-size and growing vectors, their text form, boxes, the quadratic
 * solver and the colour conversion. Compile-time checks settle layout and result types first; the
 * rest runs on small inputs whose results can be worked out by hand. Much of it concerns input
 * without a regular answer, such as zero lengths, unequal sizes, NaN, empty boxes and malformed
 * text.
 */
#include "kernel/base/vector.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kernel/base/box.h"
#include "kernel/base/numeric.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/near.h"

namespace {

using test::IsNear;
using testing::ElementsAre;

static_assert(sizeof(Point3f) == 12 && sizeof(Vec3d) == 24 && std::is_trivially_copyable_v<Vec3f>);
// Points and vectors are kept apart by type: a difference of points is a vector, and a point moved
// by a vector stays a point.
static_assert(std::is_same_v<decltype(Point3f() - Point3f()), Vec3f>);
static_assert(std::is_same_v<decltype(Point3f() - 0.5 * Vec3f()), Point3f>);
static_assert(std::is_same_v<decltype(Vec3d() + Point3d()), Point3d>);
static_assert(std::is_same_v<decltype(Vec3d() - Point3d()), Vec3d>);
static_assert(std::is_same_v<decltype(Vec3d() * 2 - Vec3d() / 2 + -Vec3d()), Vec3d>);
static_assert(Point3f(1, 2, 3) < Point3f(1, 2, 4) && Vec3f(1, 2, 3) == Point3f(1, 2, 3));

TEST(Vector, KeepsItsEntriesBetweenInlineAndHeapStorage) {
  Vector grown(0, 1);
  for (int i = 2; i < 9; ++i) grown.append(i);
  // An index before the start puts the new entry, -1, in front of all others.
  grown.insertAfter(-1, -5);
  const Vector expected{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(grown, expected);

  Vector copy(1, 2, 3);
  copy = grown;
  const Vector moved = std::move(grown);
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(copy, expected);
  // The cast forces a copy where the temporary would otherwise be moved from. The target held ten
  // entries before, so resize must write zeros over whatever the old ones left behind.
  copy = static_cast<const Vector&>(Vector(7, 8));
  copy.resize(5);
  EXPECT_EQ(copy, (Vector{7, 8, 0, 0, 0}));
  // Both bounds are inclusive: entries 2 to 4 are 1, 2 and 3.
  EXPECT_EQ(Vector(expected, 2, 4), Vector(1, 2, 3));
}

TEST(Vector, DegenerateInputStaysFinite) {
  // A length of 1e-10 counts as zero, and the result is three zeros: Vector(3) sets a size,
  // Vector{3} an entry.
  EXPECT_EQ(Vector(1e-10, 0, 0).normalized(), Vector(3));
  EXPECT_THAT(Vector(3, 4).normalized(), IsNear({0.6, 0.8}));
  EXPECT_EQ(Vec3f().normalized(), Vec3f());
  EXPECT_EQ(cosAngle({0, 0, 0}, {1, 0, 0}), 0);
  EXPECT_EQ(Vector(1, 2) / 0, Vector(1, 2));
  // The shorter operand acts as if padded with zeros, while dot stops at the end of the shorter
  // one.
  EXPECT_EQ(Vector(1, 2, 3) + Vector(1, 1), Vector(2, 3, 3));
  EXPECT_EQ(dot(Vector(1, 1, 1), Vector{1, 2, 3, 4, 5}), 6);
  Vector tiny{1};
  tiny.divideBy(-1e-20);
  // A divisor too close to zero is raised to 1e-16 in size and keeps its sign.
  EXPECT_DOUBLE_EQ(tiny[0], -1e16);
  EXPECT_THROW(Vector().maxWithIndex(), std::out_of_range);
}

TEST(Vector, OrthogonalVectorHasTheProductAskedFor) {
  EXPECT_EQ(orthogonalVector(Vector(0, 0, 5)), Vector(1, 0, 0));
  EXPECT_EQ(orthogonalVector(Vec3f(2, 2, 2)), Vec3f(1, -1, 0));
  EXPECT_EQ(orthogonalVector(Vector{3}, 6), Vector{2});
  EXPECT_EQ(orthogonalVector(Vec3d()), Vec3d(1, 0, 0));
  EXPECT_DOUBLE_EQ(dot(orthogonalVector(Vec3d(3, -7, 1), 2), Vec3d(3, -7, 1)), 2);
}

TEST(Vector, RanksAndRefinesItsEntries) {
  const Vector values{3, -4, 1, 3};
  // sort returns indices, not values, with ties in their given order. With both flags off it ranks
  // by magnitude, largest first; NaN comes last.
  EXPECT_THAT(values.sort(), ElementsAre(1, 2, 0, 3));
  EXPECT_THAT(values.sort(false, false), ElementsAre(1, 0, 3, 2));
  EXPECT_THAT((Vector{2, NAN, 1}).sort(), ElementsAre(2, 0, 1));
  EXPECT_EQ(values.quantile(0.25), 1);
  // A fraction beyond 1 is clamped, so this is the largest magnitude.
  EXPECT_EQ(values.quantile(7, false), 4);
  EXPECT_EQ(values.maxAbsIndex(), 1);
  EXPECT_THAT(refineVector({0, 3}, 2), IsNear({0, 1, 2, 3}));
}

TEST(VectorText, WritesBracketsAndReadsWrappedLinesBack) {
  std::stringstream text;
  text << Vector(1e-310, -0.0, 1.0 / 3);
  EXPECT_EQ(text.str(), "[0,0,0.33333]");

  // Seventeen significant digits bring every double back exactly, which the equality below needs.
  const ScopedVectorPrecision precision(17);
  const Vector written = refineVector({-1, 1e-3}, 12);
  Vector read;
  text.str("");
  ASSERT_TRUE(text << written && text >> read);
  EXPECT_THAT(text.str(), testing::HasSubstr(",\n "));
  EXPECT_EQ(read, written);
}

TEST(VectorText, AcceptsLooseSeparatorsAndFailsOnGarbage) {
  const auto parse = [](const char* text) {
    // Text without brackets fills just the entries the vector already has, two here, so "4" fails;
    // brackets set the size themselves.
    Vector vector(2);
    std::istringstream stream(text);
    return stream >> vector ? vector : Vector();
  };
  EXPECT_EQ(parse(" [1 2,-3 .5 ]"), Vector(1, 2, -3, 0.5));
  EXPECT_EQ(parse("4 5 6"), Vector(4, 5));
  const test::CapturedDiagnostics diagnostics;
  for (const char* text : {"[]", "[1,]", "[1,2", "[x]", "4", ""}) {
    EXPECT_TRUE(parse(text).empty()) << text;
  }
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("format error/empty number reading vector:"));
}

TEST(Box, AnEmptyBoxTouchesNothing) {
  Box3f box({1, 2, -3}, {-1, 0, -5});
  Box3f empty;
  // Widening must leave an empty box empty, or including it would enlarge the other.
  empty.widen(1);
  box.include(empty);
  EXPECT_EQ(box.extent(), Vec3f(2, 2, 2));
  EXPECT_FALSE(box.intersects(empty) || empty.contains({0, 0, 0}));
  EXPECT_TRUE(box.intersects({{1, 2, -3}, {9, 9, 9}}));
  // The gaps are 3 along x, none along y and 4 along z: 9 + 16 = 25.
  EXPECT_EQ(boxDistanceSquared(box, {4, 1, 1}), 25);
  EXPECT_EQ(boxDistanceSquared(box, box.centre()), 0);
}

TEST(Numeric, QuadraticRootsComeInOrderAndWithoutCancellation) {
  // The first root takes the plus sign before the square root, so a negative a puts the smaller
  // root first. In the last case that sum nearly cancels and would lose the digits of -1e-9.
  const struct {
    double a, b, c;
    int count;
    double root1, root2;
  } cases[] = {{1, -3, 2, 2, 2, 1}, {1, 3, 2, 2, -1, -2},       {-1, 0, 4, 2, -2, 2},
               {1, -2, 1, 1, 1, 1}, {1, 0, 1, 0, 0, 0},         {0, 2, -3, 1, 1.5, 1.5},
               {0, 0, 1, 0, 0, 0},  {1, 1e9, 1, 2, -1e-9, -1e9}};
  for (const auto& expected : cases) {
    double root1 = 0;
    double root2 = 0;
    EXPECT_EQ(solveQuadratic(expected.a, expected.b, expected.c, root1, root2), expected.count);
    EXPECT_DOUBLE_EQ(root1, expected.root1);
    EXPECT_DOUBLE_EQ(root2, expected.root2);
  }
}

TEST(Numeric, HuesGiveTheirColours) {
  const auto rgb = [](double lightness, double hue, double saturation) {
    Vector colour(3);
    hlsToRgb(lightness, hue, saturation, colour[0], colour[1], colour[2]);
    return colour;
  };
  EXPECT_THAT(rgb(0.5, 0, 1), IsNear({1, 0, 0}));
  // Hue is in degrees: 90 lies midway between yellow at 60 and green at 120, so red has dropped to
  // half.
  EXPECT_THAT(rgb(0.5, 90, 1), IsNear({0.5, 1, 0}));
  EXPECT_THAT(rgb(0.75, 240, 1), IsNear({0.5, 0.5, 1}));
  EXPECT_THAT(rgb(0.3, 77, 0), IsNear({0.3, 0.3, 0.3}));
}

}  // namespace
