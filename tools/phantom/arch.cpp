/*
 * Tabulates one half of a planar curve by stepping along its heading, and converts between places
 * on it and x, y. Both directions share this table, made on first use, and mirror it by the sign
 * of x or of the arc length. toArch searches the table and then takes its frame from archFrame, as
 * fromArch does, so the two measure outward distance alike.
 */
#include "tools/phantom/arch.h"

#include <numbers>

namespace phantom {
namespace {

constexpr double kStep = 0.25;
constexpr double kLength = 130;
constexpr double kFrontY = -32;

// Rises from 0 at the midline towards 74 degrees: at 13 it is 74 * (1 - 1/e), about 47. A negative
// `along` would give NaN.
double heading(double along) {
  constexpr double kFinal = 74 * std::numbers::pi / 180;
  return kFinal * (1 - std::exp(-std::pow(along / 13, 1.25)));
}

/// The left half; the right one is its mirror image.
const std::vector<ArchFrame>& leftFrames() {
  static const auto frames = [] {
    std::vector<ArchFrame> result;
    Vec3 point(0, kFrontY, 0);
    for (double along = 0; along <= kLength; along += kStep) {
      const double here = heading(along);
      result.push_back(
          {point, {std::cos(here), std::sin(here), 0}, {std::sin(here), -std::cos(here), 0}});
      // The heading half a step on stands for the whole step, which follows the bend closer than
      // the heading at its start.
      const double ahead = heading(along + kStep / 2);
      point += kStep * Vec3(std::cos(ahead), std::sin(ahead), 0);
    }
    return result;
  }();
  return frames;
}

}  // namespace

ArchFrame archFrame(double along) {
  const auto& frames = leftFrames();
  const double position = std::abs(along) / kStep;
  // Keeps i + 1 inside the table. Past its end `share` exceeds 1, so the curve goes on straight.
  const auto i = std::min(static_cast<std::size_t>(position), frames.size() - 2);
  const double share = position - static_cast<double>(i);
  const Vec3 side(along < 0 ? -1 : 1, 1, 1);
  const auto blend = [&](Vec3 ArchFrame::*member) -> Vec3 {
    return ((1 - share) * frames[i].*member + share * frames[i + 1].*member).cwiseProduct(side);
  };
  return {blend(&ArchFrame::point), blend(&ArchFrame::distal), blend(&ArchFrame::outward)};
}

Vec3 fromArch(const ArchPlace& place, double z) {
  const ArchFrame frame = archFrame(place.along);
  return frame.point + place.outward * frame.outward + Vec3(0, 0, z);
}

ArchPlace toArch(double x, double y) {
  const auto& frames = leftFrames();
  const Vec3 p(std::abs(x), y, 0);
  const auto ahead = [&](const ArchFrame& frame) { return (p - frame.point).dot(frame.distal); };
  // Seen from the left side, the left half first comes nearer and then recedes.
  const auto after = std::partition_point(frames.begin() + 1, frames.end() - 1,
                                          [&](const ArchFrame& f) { return ahead(f) > 0; });
  const double before = ahead(*(after - 1));
  // Beyond the last frame this stops at 1, so unlike archFrame the result never passes kLength.
  const double share = std::clamp(before / std::max(before - ahead(*after), 1e-12), 0.0, 1.0);
  const double along = (static_cast<double>(after - 1 - frames.begin()) + share) * kStep;
  const ArchFrame frame = archFrame(along);
  return {std::copysign(along, x), (p - frame.point).dot(frame.outward)};
}

}  // namespace phantom
