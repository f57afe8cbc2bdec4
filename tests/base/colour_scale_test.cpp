/*
 * Compares colours picked by the five-step and seven-step scales, directly and through a colour
 * coding's mode, with fixed colours or with fully saturated ones converted from a lightness and a
 * hue.
 */
#include "kernel/base/colour_scale.h"

#include <gmock/gmock.h>

#include "kernel/base/numeric.h"

namespace {

Colour hls(double lightness, double hue) {
  double r = 0, g = 0, b = 0;
  hlsToRgb(lightness, hue, 1, r, g, b);
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1};
}

MATCHER_P(IsColour, expected, "") {
  return std::abs(arg.red - expected.red) < 1e-6 && std::abs(arg.green - expected.green) < 1e-6 &&
         std::abs(arg.blue - expected.blue) < 1e-6 && arg.alpha == expected.alpha;
}

TEST(ColourScale, FiveStepsRoundZeroAndAlongARange) {
  EXPECT_THAT(colorScaleSteps(0, -1, 1, false, -1, -1, 240, 0), IsColour(hls(0.25, 120)));
  // Clamped just below the top: the last interval, at its end.
  EXPECT_THAT(colorScaleSteps(5, -1, 1, false, -1, -1, 240, 0), IsColour(hls(0.25, 0)));
  // The steps are -1, -0.5, 0, 0.5 and 1, so 0.75 lies halfway through the last interval and the
  // lightness is the mean of 0.25 and 0.65. With the swap that interval runs from hue 0 down to
  // -60, and its middle, -30, wraps to 330.
  EXPECT_THAT(colorScaleSteps(0.75, -1, 1, true, -1, -1, 240, 0), IsColour(hls(0.45, 330)));
  EXPECT_THAT(colorScaleSteps(1, 1, 1, false, -1, -1, 240, 0), IsColour(Colour{1, 1, 1, 1}));
  // Green at the low end to red at the high one, as the meshes colour their polygons.
  EXPECT_THAT(colorScaleSteps(0, 0, 4, false, 1, -1, 120, 0), IsColour(hls(0.25, 120)));
  EXPECT_THAT(colorScaleSteps(4, 0, 4, false, 1, -1, 120, 0), IsColour(hls(0.25, 0)));
}

TEST(ColourScale, SevenStepsAreNotClamped) {
  EXPECT_THAT(colorScaleSteps7(3, 3, 3), IsColour(Colour{1, 1, 1, 1}));
  EXPECT_THAT(colorScaleSteps7(6, 0, 6), IsColour(Colour{1, 0, 0, 1}));
  // Below a range that starts at 0 the answer is green; below one that spans 0 it is black.
  EXPECT_THAT(colorScaleSteps7(-1, 0, 6), IsColour(Colour{0, 1, 0, 1}));
  EXPECT_THAT(colorScaleSteps7(-2, -1, 1), IsColour(Colour{0, 0, 0, 1}));
  EXPECT_THAT(colorScaleSteps7(1.5, 0, 6), IsColour(hls(0.45, 210)));

  CColorCoding coding;
  coding.setRange(-0.15, 0.15);
  coding.mode = 3;
  EXPECT_THAT(coding.colourOf(0.2), IsColour(Colour{1, 1, 1, 1}));
  coding.mode = 1;
  EXPECT_THAT(coding.colourOf(0), IsColour(colorScaleSteps(0, -0.15, 0.15, false, -1, -1, 0, 360)));
}

}  // namespace
