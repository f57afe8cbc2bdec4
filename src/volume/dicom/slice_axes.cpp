#include "volume/dicom/slice_axes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "volume/dicom/pixels.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;
using Slices = std::vector<DicomImageLocation>;

/// Straight within the rounding of the stored directions: nothing worth a word.
constexpr double kUnnoticedMove = 0.01;

/// Half the lengths of a frame's rows and columns, in millimetres.
std::array<double, 2> halfExtents(const DicomImageLocation& slice) {
  const auto spacing = readPixelSpacing(*slice.file, slice.frame).value_or(std::array{1.0, 1.0});
  return {(slice.file->columns() - 1) * spacing[0] / 2, (slice.file->rows() - 1) * spacing[1] / 2};
}

bool haveTheSameAxes(const DicomImageLocation& a, const DicomImageLocation& b) {
  return a.rowDirection == b.rowDirection && a.columnDirection == b.columnDirection;
}

/// A slice turned by more against the stack is a view of its own, as a scout is.
constexpr double kStrayDegrees = 30;
/// How far beyond the stack's ends, in slices, a slice still belongs to it.
constexpr std::int64_t kStraySteps = 3;

// A bound, so rounded up.
double hundredthsUp(double value) { return std::ceil(100 * value - 1e-6) / 100; }

/// Beyond the rounding of stored positions, as the stack's own check of its line takes it.
constexpr double kOffTheLine = 0.1;

/// The line that the first pixels of the slices on one set of axes follow, across their rows and
/// columns, against their height along the normal: a tilted gantry moves them evenly. Fitted by
/// least squares.
class CornerLine {
 public:
  CornerLine(const Slices& slices, const DicomImageLocation& axes)
      : m_axes{axes.rowDirection, axes.columnDirection, axes.getImagePlaneNormal()} {
    double n = 0, h = 0, hh = 0;
    std::array<double, 2> u{}, hu{};
    for (const DicomImageLocation& slice : slices) {
      if (!haveTheSameAxes(slice, axes)) continue;
      const double height = dot(slice.position, m_axes[2]);
      n += 1, h += height, hh += height * height;
      for (int axis = 0; axis < 2; ++axis) {
        const double across = dot(slice.position, m_axes[axis]);
        u[axis] += across, hu[axis] += height * across;
      }
    }
    const double spread = n * hh - h * h;
    for (int axis = 0; axis < 2; ++axis) {
      m_slope[axis] =
          spread > 1e-9 * std::max(1.0, n * hh) ? (n * hu[axis] - h * u[axis]) / spread : 0.0;
      m_start[axis] = (u[axis] - m_slope[axis] * h) / n;
    }
  }

  /// How far a first pixel lies from the line, across the rows and columns, at its height.
  double distanceOf(const Vector3& corner) const {
    const double height = dot(corner, m_axes[2]);
    std::array<double, 2> off{};
    for (int axis = 0; axis < 2; ++axis) {
      off[axis] = dot(corner, m_axes[axis]) - (m_start[axis] + m_slope[axis] * height);
    }
    return std::hypot(off[0], off[1]);
  }

 private:
  std::array<Vector3, 3> m_axes;
  std::array<double, 2> m_start{}, m_slope{};
};

}  // namespace

Vector3 centreOf(const DicomImageLocation& slice) {
  const auto [alongRow, alongColumn] = halfExtents(slice);
  return slice.position + slice.rowDirection * alongRow + slice.columnDirection * alongColumn;
}

double degreesBetween(const DicomImageLocation& a, const DicomImageLocation& b) {
  const double trace = dot(a.rowDirection, b.rowDirection) +
                       dot(a.columnDirection, b.columnDirection) +
                       dot(a.getImagePlaneNormal(), b.getImagePlaneNormal());
  return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / std::numbers::pi;
}

void layOnCommonAxes(std::vector<DicomImageLocation>& slices, QStringList& notices,
                     std::vector<TurnedSlice>& turned) {
  // Nearly every series has one set of axes, which one pass finds: counting each slice's set
  // among all takes a time that grows with the square of the slices.
  if (slices.empty() || std::ranges::all_of(slices, [&](const DicomImageLocation& slice) {
        return haveTheSameAxes(slice, slices.front());
      })) {
    return;
  }
  // Of equally common axes those of the slice that comes first.
  const DicomImageLocation* common = nullptr;
  std::ptrdiff_t commonCount = 0;
  for (const DicomImageLocation& slice : slices) {
    const auto count = std::ranges::count_if(
        slices, [&](const DicomImageLocation& other) { return haveTheSameAxes(slice, other); });
    if (count > commonCount) common = &slice, commonCount = count;
  }
  if (!common || commonCount == std::ssize(slices)) return;
  const DicomImageLocation axes = *common;
  const CornerLine line(slices, axes);

  QStringList named;
  double largestDegrees = 0, largestMove = 0;
  for (DicomImageLocation& slice : slices) {
    if (haveTheSameAxes(slice, axes)) continue;
    const auto [alongRow, alongColumn] = halfExtents(slice);
    const Vector3 rowMove = (slice.rowDirection - axes.rowDirection) * alongRow;
    const Vector3 columnMove = (slice.columnDirection - axes.columnDirection) * alongColumn;
    const double move = std::max((rowMove + columnMove).length(), (rowMove - columnMove).length());
    const double degrees = degreesBetween(slice, axes);
    const Vector3 middle = centreOf(slice), corner = slice.position;
    slice.rowDirection = axes.rowDirection;
    slice.columnDirection = axes.columnDirection;
    slice.position = middle - slice.rowDirection * alongRow - slice.columnDirection * alongColumn;
    if (line.distanceOf(corner) <= kOffTheLine && line.distanceOf(slice.position) > kOffTheLine) {
      turned.push_back({sliceFileName(slice), degrees});
    }
    if (move <= kUnnoticedMove) continue;
    named << DicomData::tr("%1: %2 degrees").arg(sliceFileName(slice)).arg(degrees, 0, 'f', 2);
    largestDegrees = std::max(largestDegrees, degrees);
    largestMove = std::max(largestMove, move);
  }
  if (named.isEmpty()) return;
  notices << (named.size() == 1
                  ? DicomData::tr("1 slice lies turned by %1 degrees against the others. It was "
                                  "laid on their axes about its middle, so that its pixels lie "
                                  "up to %2 mm from their stated places: check it before "
                                  "planning.")
                        .arg(largestDegrees, 0, 'f', 2)
                        .arg(hundredthsUp(largestMove), 0, 'f', 2)
                  : DicomData::tr("%1 slices lie turned by up to %2 degrees against the others. "
                                  "They were laid on their axes, each about its middle, so that "
                                  "their pixels lie up to %3 mm from their stated places: check "
                                  "them before planning.")
                        .arg(named.size())
                        .arg(largestDegrees, 0, 'f', 2)
                        .arg(hundredthsUp(largestMove), 0, 'f', 2)) +
                 "\n" + listedNames(named);
}

std::set<std::int64_t> noteOrientationStrays(const Slices& strays, const SliceStack& stack,
                                             double firstDistance, QStringList& warnings) {
  const DicomImageLocation& kept = stack.slices.front();
  const Vector3 normal = kept.getImagePlaneNormal();
  std::set<std::int64_t> places;
  QStringList named;
  double largest = 0;
  for (const DicomImageLocation& stray : strays) {
    const double degrees = degreesBetween(stray, kept);
    const std::int64_t place =
        std::llround((dot(centreOf(stray), normal) - firstDistance) / stack.spacing[2]);
    // A scout, across the stack or away from it, goes without a word; one at its ends leaves
    // the volume shorter.
    const auto size = std::ssize(stack.slices);
    if (degrees > kStrayDegrees || place < -kStraySteps || place >= size + kStraySteps) continue;
    largest = std::max(largest, degrees);
    named << DicomData::tr("%1: %2 degrees").arg(sliceFileName(stray)).arg(degrees, 0, 'f', 2);
    if (place >= 0 && place < size && !stack.slices[place].file) places.insert(place);
  }
  const auto count = static_cast<int>(named.size());
  if (count == 0) return places;
  QString notice = count == 1 ? DicomData::tr(
                                    "Left out 1 slice of another orientation, turned by %1 degrees "
                                    "against the others.")
                                    .arg(largest, 0, 'f', 2)
                              : DicomData::tr(
                                    "Left out %1 slices of another orientation, turned by up to %2 "
                                    "degrees against the others.")
                                    .arg(count)
                                    .arg(largest, 0, 'f', 2);
  if (!places.empty()) {
    notice += ' ' + (count == 1 ? DicomData::tr("The volume holds air in its place.")
                                : DicomData::tr("The volume holds air in their places."));
  }
  warnings << notice + "\n" + listedNames(named);
  return places;
}
