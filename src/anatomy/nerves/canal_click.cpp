#include "anatomy/nerves/canal_click.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/canal_lines.h"
#include "anatomy/nerves/grey_sampler.h"

namespace {

// A canal's lumen is closed on all lines but those near its course and its foramina; a middle
// found near a click may lie half a millimetre off the canal's axis, and is first moved to the
// middle of the lines through it; a canal's section is round, a little oval where the lines cross
// it aslant; a marrow space's is anything.
constexpr double kMostElongation = 0.3;
constexpr double kLeastRoundness = 0.6;
constexpr double kNarrowestCanal = 0.4;
constexpr int kCentringRounds = 3;
constexpr double kFarthestMove = 1.0;
// The mean of the lines' middles lies nearer than the section's middle: the lines near the
// canal's course hardly move it.
constexpr double kCentringStep = 1.5;
constexpr double kWallShare = 0.5;
// A canal's widening lumen is a tube open along its course, and as wide as the lumen beside it,
// within this share of its width: the marrow space about the darkest core near a click in the
// marrow is closed along its length too, or as wide as a trabecular space, not a canal.
constexpr double kMostTubeElongation = 0.1;
constexpr double kSameWidth = 0.25;

struct Run {
  double length = 0;
  bool walled = false;  ///< Ended by a grey brighter than the lumen's.
};

// From `from` along `direction` to where the grey leaves `lumen`, within the widest canal.
Run runAlong(const ImageGrey& grey, const Interval& lumen, const Eigen::Vector3d& from,
             const Eigen::Vector3d& direction, double step) {
  std::optional<double> previous = grey.trilinear(from);
  if (!previous) return {};
  for (double s = step; s <= kMaxCanalRadius; s += step) {
    const std::optional<double> value = grey.trilinear(from + s * direction);
    if (!value) return {s, false};
    if (!lumen.contains(*value)) {
      const double edge = *value > lumen.end ? lumen.end : lumen.start;
      const double t = *value != *previous ? (edge - *previous) / (*value - *previous) : 1;
      return {s - step + step * std::clamp(t, 0.0, 1.0), *value > lumen.end};
    }
    previous = value;
  }
  return {kMaxCanalRadius, false};
}

struct Lines {
  std::array<Eigen::Vector3d, 13> directions;
  std::array<Run, 13> ahead, behind;
};

// The lines through a point of the lumen's grey. Their walls are brighter than the point by half of
// what the lumen's grey allows above it: that grey, wide enough for the lumen's noise and for the
// marrow of its grey beside the canal, takes in the spongy bone behind a gap in the canal's lining.
Lines linesThrough(const ImageGrey& grey, const Interval& lumen, const Eigen::Vector3d& point,
                   const double* spacing) {
  Lines lines;
  for (std::size_t i = 0; i < kCanalLines.size(); ++i) {
    const auto& line = kCanalLines[i];
    lines.directions[i] =
        Eigen::Vector3d(line[0] * spacing[0], line[1] * spacing[1], line[2] * spacing[2])
            .normalized();
  }
  const std::optional<double> own = grey.trilinear(point);
  if (!own || !lumen.contains(*own)) return lines;
  const Interval walled(lumen.start, *own + kWallShare * (lumen.end - *own));
  const double step = grey.finestSpacing() / 4;
  for (std::size_t i = 0; i < kCanalLines.size(); ++i) {
    lines.ahead[i] = runAlong(grey, walled, point, lines.directions[i], step);
    lines.behind[i] = runAlong(grey, walled, point, -lines.directions[i], step);
  }
  return lines;
}

bool closedBoth(const Lines& lines, std::size_t i) {
  return lines.ahead[i].walled && lines.behind[i].walled;
}

}  // namespace

LumenShape lumenShapeAt(vtkImageData& image, vtkIdType voxel, const Interval& lumen) {
  LumenShape shape;
  vtkDataArray* scalars = image.GetPointData()->GetScalars();
  if (!scalars || scalars->GetDataType() != VTK_SHORT || !lumen.isSet) return shape;
  const ImageGrey grey(image);
  double start[3];
  image.GetPoint(voxel, start);
  const double* spacing = image.GetSpacing();
  const Eigen::Vector3d origin(start[0], start[1], start[2]);
  Eigen::Vector3d point = origin;
  Lines lines = linesThrough(grey, lumen, point, spacing);
  // To the middle of the closed lines through it.
  for (int round = 0; round < kCentringRounds; ++round) {
    Eigen::Vector3d shift = Eigen::Vector3d::Zero();
    int closed = 0;
    for (std::size_t i = 0; i < kCanalLines.size(); ++i) {
      if (!closedBoth(lines, i)) continue;
      shift += (lines.ahead[i].length - lines.behind[i].length) / 2 * lines.directions[i];
      ++closed;
    }
    if (closed == 0) break;
    const Eigen::Vector3d next = point + kCentringStep * shift / closed;
    if ((next - origin).norm() > kFarthestMove || !grey.trilinear(next) ||
        !lumen.contains(*grey.trilinear(next)))
      break;
    point = next;
    lines = linesThrough(grey, lumen, point, spacing);
  }
  Eigen::Matrix<double, 13, 6> rows;
  Eigen::Matrix<double, 13, 1> inverseSquares;
  for (std::size_t i = 0; i < kCanalLines.size(); ++i) {
    const Eigen::Vector3d& u = lines.directions[i];
    const double half = (lines.ahead[i].length + lines.behind[i].length) / 2;
    const bool closed = closedBoth(lines, i) && half > 0;
    rows.row(i) << u[0] * u[0], u[1] * u[1], u[2] * u[2], 2 * u[0] * u[1], 2 * u[0] * u[2],
        2 * u[1] * u[2];
    inverseSquares[i] = closed ? 1 / (half * half) : 0;
    if (closed) ++shape.closedLines;
  }
  // A tube of radius r about the axis a: a line through its axis in the direction u meets its wall
  // r / |u x a| to either side, so 1 / h^2 = u^T (I - a a^T) u / r^2, a quadratic form in u.
  const Eigen::Matrix<double, 6, 1> q = rows.colPivHouseholderQr().solve(inverseSquares);
  Eigen::Matrix3d form;
  form << q[0], q[3], q[4], q[3], q[1], q[5], q[4], q[5], q[2];
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(form);
  const Eigen::Vector3d values = solver.eigenvalues();  // ascending
  if (values[2] <= 0 || values[1] <= 0) return shape;
  shape.radius = 1 / std::sqrt((values[1] + values[2]) / 2);
  shape.elongation = std::max(values[0], 0.0) / values[1];
  shape.roundness = values[1] / values[2];
  return shape;
}

bool liesInALumen(const LumenShape& shape) {
  return shape.closedLines >= kLeastClosedLines && shape.elongation <= kMostElongation &&
         shape.roundness >= kLeastRoundness && shape.radius >= kNarrowestCanal;
}

bool liesInAWideningLumen(const LumenShape& shape, const LumenShape& lumen) {
  return shape.closedLines >= kLeastClosedLines && shape.elongation <= kMostTubeElongation &&
         shape.radius >= kNarrowestCanal &&
         std::abs(shape.radius - lumen.radius) <= kSameWidth * lumen.radius;
}
