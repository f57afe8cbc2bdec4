#include "anatomy/arch_jaw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anatomy/enamel_level.h"
#include "anatomy/jaw_split.h"

namespace {

// From a point within a crown its cap lies no farther than a crown is high.
constexpr double kCrownHeight = 12;
constexpr double kStep = 0.2;
// Of the points that tell, at least so many, and the one jaw at least so many times the other.
constexpr int kLeastTelling = 4;
constexpr int kMajority = 3;
// Within this of where the rows part, among the interlocking cusps, a point lies in neither jaw.
constexpr double kClearOfTheSplit = 1;

std::optional<bool> majority(int own, int other) {
  if (own + other < kLeastTelling) return std::nullopt;
  if (other >= kMajority * std::max(own, 1)) return true;
  if (own >= kMajority * std::max(other, 1)) return false;
  return std::nullopt;
}

// Whether enamel is met from `from` along `direction` before the line leaves hard tissue; none
// where the line leaves the CT first, as where the CT ends within a crown.
std::optional<bool> enamelAhead(const NearestVoxel& ct, const Point3d& from, const Vec3d& direction,
                                double boneLevel, double enamel) {
  for (double along = kStep; along <= kCrownHeight; along += kStep) {
    const auto value = ct(from + direction * along);
    if (!value) return std::nullopt;
    if (*value < boneLevel) return false;
    if (*value >= enamel) return true;
  }
  return false;
}

}  // namespace

std::optional<bool> archInTheOtherJaw(vtkImageData& image, std::span<const Point3d> arch,
                                      double boneLevel, bool upperCase) {
  const NearestVoxel ct(image);
  const auto enamel = enamelLevelAbout(image, arch);
  if (!enamel || *enamel <= boneLevel) return std::nullopt;
  // From the case's crowns into its own bone.
  const Vec3d intoTheCasesBone(0, 0, upperCase ? 1 : -1);
  int own = 0, other = 0;
  for (const Point3d& point : arch) {
    const auto value = ct(point);
    // Between the crowns, or on the enamel itself, a point tells nothing.
    if (!value || *value < boneLevel || *value >= *enamel) continue;
    const auto towardsItsBone = enamelAhead(ct, point, intoTheCasesBone, boneLevel, *enamel);
    const auto awayFromIt = enamelAhead(ct, point, -intoTheCasesBone, boneLevel, *enamel);
    if (!towardsItsBone || !awayFromIt || *towardsItsBone == *awayFromIt) continue;
    ++(*awayFromIt ? own : other);
  }
  return majority(own, other);
}

std::optional<bool> archBeyondTheSplit(const JawSplit& split, std::span<const Point3d> arch,
                                       bool upperCase) {
  Box3d teeth = split.lowerTeeth;
  teeth.include(split.upperTeeth);
  const double intoTheOtherJaw = upperCase ? -1 : 1;
  int own = 0, other = 0;
  for (const Point3d& point : arch) {
    if (teeth.isEmpty() || point[0] < teeth.min[0] || point[0] > teeth.max[0] ||
        point[1] < teeth.min[1] || point[1] > teeth.max[1])
      continue;
    const double beyond = (point[2] - split.heightAt(point[0], point[1])) * intoTheOtherJaw;
    if (beyond > kClearOfTheSplit) ++other;
    if (beyond < -kClearOfTheSplit) ++own;
  }
  return majority(own, other);
}

InTheRows archAmongTheRows(const TeethRows& rows, std::span<const Point3d> arch, bool upperCase) {
  using Row = TeethRows::Row;
  const Row own = upperCase ? Row::Upper : Row::Lower;
  InTheRows found;
  for (const Point3d& point : arch) {
    const Row row = rows.at(point);
    if (row != Row::None) ++(row == own ? found.own : found.other);
  }
  return found;
}
