/*
 * Compares the deviation report's wording with placements whose deviations can be worked out by
 * hand. printCheck takes the planned and the realised placement, the heights along the implant and
 * a function giving the arch frame at a point; it returns the report and writes a differently
 * spaced version to the stream. The placements are chosen so that direction words, signs, rounding
 * and a missing arch each show in the text.
 */
#include "analysis/deviation_text.h"

#include <gmock/gmock.h>

#include <numbers>
#include <sstream>

namespace {

using testing::HasSubstr;
using testing::Not;

// The arch runs distally along +x here, and buccal is +y.
std::optional<ArchFrame> straightArch(const Point3d&) {
  // The same frame answers for any point. Its side is -y, so it points away from buccal.
  return ArchFrame{.side = {0, -1, 0}, .tangent = {1, 0, 0}, .planePoint = {}, .planeNormal = {}};
}

constexpr double kDegree = std::numbers::pi / 180;
// Heights run along the implant's z axis: the shoulder at the origin, the apex 10 mm below it.
const DeviationHeights kImplant{.upper = 0, .lower = -10, .sleeve = 0};

TEST(DeviationReport, ATiltAndAMesialShiftAreToldAtTheShoulderAndTheApex) {
  // 3 degrees about the buccal direction, then 0.5 mm mesially: the apex moves mesially by
  // 0.5 + 10 sin 3 degrees and rises by 10 (1 - cos 3 degrees).
  const ON_Xform realised =
      ON_Xform::Translation({-0.5, 0, 0}) * ON_Xform::Rotation(3 * kDegree, {0, 1, 0}, {0, 0, 0});
  std::ostringstream console;
  const std::string text =
      printCheck(ON_Xform::Identity(), realised, kImplant, straightArch, console);
  // The rotation turns about the shoulder, so only the later translation moves that point: exactly
  // 0.5 mm.
  EXPECT_THAT(text, HasSubstr("Shoulder point:\nMesial:0.5 mm\nBuccal:0 mm\nHeight:0 mm\n"));
  EXPECT_THAT(text, HasSubstr("Angle:\t\t3 degree.\n"));
  // 10 (1 - cos 3 degrees) is 0.0137, written 0.01.
  EXPECT_THAT(text, HasSubstr("Height at apex:\t\t0.01 mm\n"));
  // 10 sin 3 degrees is 0.523; with the shift of 0.5 that makes 1.023, written 1.02.
  EXPECT_THAT(text, HasSubstr("Apical point (apex of the implant):\nMesial:\t1.02 mm\n"
                              "Buccal:\t0 mm\n"));
  EXPECT_THAT(console.str(), HasSubstr("Angle:    3 degree.\nHeight at apex:\t0.01 mm\n"));
}

TEST(DeviationReport, WithoutAnArchTheDirectionsAreNotMeasuredRatherThanNone) {
  const ON_Xform realised = ON_Xform::Translation({0.4, 0.3, 0});
  std::ostringstream console;
  const std::string text = printCheck(ON_Xform::Identity(), realised,
                                      {.upper = 0, .lower = -10, .sleeve = 7}, {}, console);
  // With an arch, the 0.4 mm along x would have a direction word. Without one the report must say
  // so, yet the sleeve's point at 7 mm is still given.
  EXPECT_THAT(text, Not(HasSubstr("Shoulder point")));
  EXPECT_THAT(text, Not(HasSubstr("Distal:")));
  EXPECT_THAT(text, HasSubstr("not measured, the case has no arch curve"));
  EXPECT_THAT(text, HasSubstr("Coronal Point (position of center of the sleeve) at 7 mm"));
}

TEST(DeviationReport, EqualPlacementsReadZeroAndRoundingIsHalfUpOnTheWrittenValue) {
  const ON_Xform tilted = ON_Xform::Rotation(0.3, {1, 2, 3}, {4, 5, 6});
  std::ostringstream console;
  const std::string same = printCheck(tilted, tilted, kImplant, straightArch, console);
  EXPECT_THAT(same, HasSubstr("Angle:\t\t0 degree."));
  // Rounding can lift the cosine between equal axes just above 1, where the arc cosine is not a
  // number.
  EXPECT_THAT(same, Not(HasSubstr("nan")));

  // A height of -0.125 is written -0.12; a mesial part of -0.125 is 0.13 after its word.
  const std::string down =
      printCheck(ON_Xform::Identity(), ON_Xform::Translation({-0.125, 0, -0.125}), kImplant,
                 straightArch, console);
  // 0.125 is exact in binary, so these are true ties: 12.5 hundredths go up to 13, and -12.5 go up
  // to -12.
  EXPECT_THAT(down, HasSubstr("Mesial:0.13 mm"));
  EXPECT_THAT(down, HasSubstr("Height:-0.12 mm"));
}

TEST(DeviationReport, TheAxisDeviationIsTheDistanceFromTheRealisedAxis) {
  // sqrt(0.3² + 0.4²) is 0.5. The 2 mm along the axis do not count, and as the axes are parallel
  // the height of 8 mm changes nothing.
  const ON_Xform shifted = ON_Xform::Translation({0.3, 0.4, 2});
  EXPECT_THAT(printAxisDeviation(ON_Xform::Identity(), shifted, 8),
              HasSubstr("at 8 mm above implant zero to  the realized implant axis 0.5 mm\n"));
}

}  // namespace
