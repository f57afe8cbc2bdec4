/*
 * A value becomes a colour in stages: the range is cut into ascending steps, the step at or below
 * the value selects a band, and the place within the band sets hue and lightness, which are
 * converted to RGB. Whether the range spans 0 decides both where the steps lie and which colours
 * stand for values outside them. `CColorCoding::colourOf` chooses between the two scales by its
 * mode.
 */
#include "kernel/base/colour_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/base/numeric.h"

namespace {

// The hue belongs to the lower edge and falls by 60 degrees across the band, while lightness runs
// linearly between its two ends.
struct Band {
  double hue;
  double lightnessFrom;
  double lightnessTo;
  double saturation = 1;
};

/// The distinct steps, and whether they lie round 0.
std::vector<double> stepsOf(double lo, double hi, int intervals, bool& symmetric) {
  // In a range round 0 each side is divided by itself, so that 0 is always a step: -1 to 3 in four
  // intervals gives -1, -0.5, 0, 1.5, 3 and not -1, 0, 1, 2, 3.
  symmetric = lo < 0 && 0 < hi;
  std::vector<double> steps;
  const int half = intervals / 2;
  for (int j = 0; j <= intervals; ++j) {
    double step = lo + j * (hi - lo) / intervals;
    if (symmetric) step = j <= half ? lo * (half - j) / half : hi * (j - half) / half;
    if (steps.empty() || steps.back() != step) steps.push_back(step);
  }
  return steps;
}

/// The index of the largest step not above the value, or -1.
int stepIndex(const std::vector<double>& steps, double value) {
  // A value equal to a step belongs to the band that starts there: with steps 0, 1, 2 the value 1
  // gives 1.
  return static_cast<int>(std::upper_bound(steps.begin(), steps.end(), value) - steps.begin()) - 1;
}

Colour hls(double lightness, double hue, double saturation) {
  double red = 0;
  double green = 0;
  double blue = 0;
  hlsToRgb(lightness, hue, saturation, red, green, blue);
  return {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1};
}

// Needs a step after `k`; callers deal with the last index first. The steps are distinct, so the
// divisor is not 0.
double fractionWithin(const std::vector<double>& steps, int k, double value) {
  return std::clamp((value - steps[k]) / (steps[k + 1] - steps[k]), 0.0, 1.0);
}

constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kBlack{0, 0, 0, 1};
constexpr Colour kGreen{0, 1, 0, 1};
constexpr Colour kRed{1, 0, 0, 1};

}  // namespace

Colour colorScaleSteps(double value, double lo, double hi, bool swapUpper, double saturation,
                       double lightness, int hueLow, int hueHigh) {
  bool symmetric = false;
  const std::vector<double> steps = stepsOf(lo, hi, 4, symmetric);
  if (steps.size() < 2) return kWhite;
  // The top is pulled just below `hi`, so that `hi` itself falls into the last band instead of
  // getting index 4, which has none.
  value = std::clamp(value, lo, hi - (hi - lo) * 1e-10);
  const int k = stepIndex(steps, value);
  if (k < 0) return symmetric ? kBlack : kGreen;
  if (k >= 4) return symmetric ? kWhite : kRed;
  static constexpr Band kBands[4] = {
      {240, 0.25, 0.65}, {180, 0.65, 0.25}, {120, 0.25, 0.65}, {60, 0.65, 0.25}};
  // Used from step 2 on, which is 0 in a range round 0. Hue and lightness jump there, whereas
  // neighbours in `kBands` meet at equal values.
  static constexpr Band kSwapped[2] = {{60, 0.65, 0.25}, {0, 0.25, 0.65}};
  const Band& band = symmetric && swapUpper && k >= 2 ? kSwapped[k - 2] : kBands[k];
  const double r = fractionWithin(steps, k, value);
  int hue = static_cast<int>((band.hue - 60 * r) * (hueLow - hueHigh) / 240.0 + hueHigh);
  // The swapped top band runs below hue 0, so the mapping can leave the circle: with 0 and 360,
  // halfway is -30, which maps to 405 and wraps to 45.
  if (hue > 360) hue -= 360;
  if (hue < 0) hue += 360;
  const double light =
      lightness > 0 ? lightness : (1 - r) * band.lightnessFrom + r * band.lightnessTo;
  return hls(light, hue, saturation > 0 ? saturation : 1);
}

Colour colorScaleSteps7(double value, double lo, double hi) {
  bool symmetric = false;
  const std::vector<double> steps = stepsOf(lo, hi, 6, symmetric);
  if (steps.size() < 2) return kWhite;
  const int last = static_cast<int>(steps.size()) - 1;
  const int k = stepIndex(steps, value);
  if (k < 0) return symmetric ? kBlack : kGreen;
  // A value equal to the last step already counts as above the range.
  if (k >= last) return symmetric ? kWhite : kRed;
  // A saturation of 0.001 makes the outer bands practically grey: the lowest rises from black, the
  // highest ends in white.
  static constexpr Band kBands[6] = {{0, 0, 0.5, 0.001}, {240, 0.25, 0.65}, {180, 0.65, 0.25},
                                     {120, 0.25, 0.65},  {60, 0.65, 0.25},  {0, 0.5, 1, 0.001}};
  const Band& band = kBands[k];
  const double r = fractionWithin(steps, k, value);
  return hls((1 - r) * band.lightnessFrom + r * band.lightnessTo, band.hue - 60 * r,
             band.saturation);
}

Colour CColorCoding::colourOf(double value) const {
  // -1 keeps the scale's own saturation and lightness. `hueLow` and `hueHigh` count in this mode
  // alone.
  if (mode == 1) return colorScaleSteps(value, min, max, false, -1, -1, hueLow, hueHigh);
  if (mode == 2) return colorScaleSteps(value, min, max, true, -1, -1, 0, 360);
  return colorScaleSteps7(value, min, max);
}
