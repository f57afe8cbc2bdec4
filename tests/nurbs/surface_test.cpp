/*
 * Checks what a surface remembers besides its shape: sides squeezed into a pole, constraints,
 * reversal and colour. squeezed() only moves control points; markSpecialBoundaries() has to run
 * before polesOf() finds anything, and from then on setCtrlPt() moves a pole as a whole. The copy
 * constructor, copyFrom() and clone() each carry over a different part of that state.
 */
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "tests/nurbs/knot_cases.h"
#include "tests/support/near.h"

namespace {

using iTorv::NurbsSurf;
using testing::ElementsAreArray;
using namespace test;

std::vector<BoundaryPosition> polesOf(const NurbsSurf& surface) {
  return {surface.boundaryPositions().begin(), surface.boundaryPositions().end()};
}

// A 4 x 3 patch whose chosen sides are squeezed into one point.
NurbsSurf squeezed(std::initializer_list<BoundaryPosition> sides) {
  NurbsSurf patch = randomSpline(knots(3, 2, 0, 1), knots(2, 2, 0, 1), false);
  for (const BoundaryPosition side : sides) {
    // The sides all go to the same point, since neighbours share a corner: another point for the
    // second side would pull that corner out of the first.
    patch.spreadToBoundary(side, iTorv::homogeneous({0, 0, 9}));
  }
  return patch;
}

TEST(NurbsSurface, FindsItsPolesAndMovesEachAsOne) {
  const struct {
    std::initializer_list<BoundaryPosition> squeezed;
    std::vector<BoundaryPosition> found;
  } cases[] = {{{}, {}},
               {{uvSouth}, {uvSouth}},
               {{uvSouth, uvNorth}, {uvSouth, uvNorth}},
               {{uvEast}, {uvEast}},
               {{uvWest, uvNorth}, {uvNorth, uvWest}}};
  for (const auto& c : cases) {
    NurbsSurf patch = squeezed(c.squeezed);
    patch.markSpecialBoundaries();
    // The order counts too: poles are listed in a fixed order of sides, so squeezing west before
    // north still gives north first.
    EXPECT_THAT(polesOf(patch), ElementsAreArray(c.found));
  }
  // Both ends of a curve are single points, but no poles.
  NurbsSurf curve = randomSpline(knots(3, 3, 0, 1));
  curve.markSpecialBoundaries();
  EXPECT_TRUE(polesOf(curve).empty());

  NurbsSurf fan = squeezed({uvNorth});
  fan.markSpecialBoundaries();
  // Negative indices count from the end, so this names the last point of the north row, j = 2, and
  // the three others follow it.
  fan.setCtrlPt(-1, -1, {5, 6, 7});
  for (int i = 0; i < 4; ++i) EXPECT_THAT(fan.getCtrlPt(i, 2), IsNear({5, 6, 7}));
  EXPECT_EQ(fan.classifyBoundary(kDirU), 2);

  // Weights differ along a rational pole, so it is moved point by point.
  fan.setWeightedCtrlPt(0, 2, {5, 6, 7, 2});
  fan.setCtrlPt(1, 2, {1, 1, 1});
  EXPECT_THAT(fan.getCtrlPt(0, 2), IsNear({5, 6, 7}));
  // Stored multiplied by its weight: (5, 6, 7) with weight 2 is (10, 12, 14, 2).
  EXPECT_EQ(fan.ctrlPt(0, 2), iTorv::HomPoint(10, 12, 14, 2));
}

TEST(NurbsSurface, CopiesTakeTheShapeButNotTheFit) {
  NurbsSurf original = squeezed({uvSouth});
  original.markSpecialBoundaries();
  original.addConstraint(std::make_unique<CBoundaryConstraint>(uvWest, ContinuityKind::C1Fix));
  // The corner mode differs from the fixAllWeights that copies must have, so a constraint merely
  // copied over would be noticed.
  original.addConstraint(
      std::make_unique<CFixWeightsConstraint>(CFixWeightsConstraint::fixCornerWeights));
  ASSERT_EQ(original.constraints().size(), 2u);
  original.trimRange(kDirU, {0.25, 0.75});
  original.reverseU();
  original.setColour(1, 0, 0);

  // The size is tested first, as the cast is unchecked and needs a constraint of this very type.
  const auto onlyWeightsFixed = [](const NurbsSurf& surface) {
    return surface.constraints().size() == 1 &&
           static_cast<const CFixWeightsConstraint&>(*surface.constraints()[0]).mode ==
               CFixWeightsConstraint::fixAllWeights;
  };
  const NurbsSurf copied(original);
  EXPECT_TRUE(onlyWeightsFixed(copied));
  EXPECT_TRUE(polesOf(copied).empty());
  EXPECT_FALSE(copied.isReversedU());
  EXPECT_EQ(copied.colour, original.colour);

  // Starts as a circle, so that whatever is found afterwards came from copyFrom(), which keeps the
  // pole that the copy constructor drops.
  NurbsSurf taken = circle(1);
  taken.copyFrom(original);
  EXPECT_TRUE(onlyWeightsFixed(taken));
  EXPECT_THAT(polesOf(taken), ElementsAreArray({uvSouth}));

  const auto clone = original.clone();
  EXPECT_TRUE(clone->isReversedU());
  EXPECT_TRUE(HasShapeOf(*clone, original));
}

}  // namespace
