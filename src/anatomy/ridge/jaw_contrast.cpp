#include "anatomy/ridge/jaw_contrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anatomy/ridge/grey_values.h"

namespace {

/// The section reaches this far across the arch either side, and this deep into the jaw: about a
/// jaw's width with the soft tissue beside it, and down to its base.
constexpr double kAcross = 15;
constexpr double kDeep = 32;
constexpr double kSpacing = 0.5;
constexpr int kFewestSamples = 200;
/// The brightest bone is taken below the very brightest samples, which may be noise or a streak.
constexpr double kBoneShare = 0.98;
constexpr double kDarkestShare = 0.02;
/// How far outside where the bone begins the soft tissue about it is read, past the blur of the
/// bone's edge; and from how many edges at least.
constexpr double kOutsideTheBone = 2;
constexpr int kFewestEdges = 10;
/// What lies outside the bone reads as air below this share of the way from the CT's air to the
/// bone: soft tissue lies from a quarter to nearly half of the way, as the bone is
/// a crown's enamel or a cortex.
constexpr double kAirLike = 0.2;
/// Beyond the CT.
constexpr double kUnknown = -1e9;

double quantile(std::vector<double>& values, double share) {
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
  std::ranges::nth_element(values, at);
  return *at;
}

}  // namespace

std::optional<JawContrast> jawContrastBelow(const GreyValues& grey, const Point3d& point,
                                            const Vec3d& outward, const Vec3d& across) {
  const int columns = static_cast<int>(std::lround(2 * kAcross / kSpacing)) + 1;
  std::vector<std::vector<double>> rows;
  std::vector<double> values;
  for (double depth = 0; depth <= kDeep; depth += kSpacing) {
    std::vector<double>& row = rows.emplace_back();
    for (int column = 0; column < columns; ++column) {
      const Point3d at = point - depth * outward + (column * kSpacing - kAcross) * across;
      row.push_back(grey.contains(at) ? grey.at(at) : kUnknown);
      if (grey.contains(at)) values.push_back(row.back());
    }
  }
  if (std::ssize(values) < kFewestSamples) return std::nullopt;
  const double bone = quantile(values, kBoneShare);
  const double darkest = quantile(values, kDarkestShare);
  const double halfway = (darkest + bone) / 2;
  // The soft tissue wraps the jaw: it lies just outside where the bone begins, coming in from
  // either side of the section; air may lie farther out. Air beside a crown in the mouth, or
  // beside the skin where the section holds no jaw, is no soft tissue: a level read against it
  // would take the soft tissue for bone.
  const double airLike = [&] {
    const double air = grey.airGrey();
    return air + kAirLike * (bone - air);
  }();
  std::vector<double> soft;
  const int back = static_cast<int>(std::lround(kOutsideTheBone / kSpacing));
  for (const std::vector<double>& row : rows) {
    for (const int sense : {1, -1}) {
      for (int step = 0; step < columns; ++step) {
        const int column = sense > 0 ? step : columns - 1 - step;
        if (row[column] == kUnknown || row[column] < halfway) continue;
        const int outside = column - sense * back;
        if (step >= back && row[outside] != kUnknown && row[outside] > airLike)
          soft.push_back(row[outside]);
        break;
      }
    }
  }
  if (std::ssize(soft) < kFewestEdges) return std::nullopt;
  const double softTissue = quantile(soft, 0.5);
  if (!(bone > softTissue)) return std::nullopt;
  return JawContrast{softTissue, bone};
}
