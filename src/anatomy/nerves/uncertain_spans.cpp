/*
 * Turns each stretch's two end points into distances walked along a polyline, then cuts the line
 * between those distances, keeping its corners and interpolating new points where a cut falls
 * inside a leg.
 */
#include "anatomy/nerves/uncertain_spans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pieces shorter than this are a stretch's two ends meeting on the line.
constexpr double kLeastPiece = 1e-9;

// How far along the line, from its first point, it comes nearest to `point`.
double positionAlong(const std::vector<Point3d>& line, const Point3d& point) {
  double nearest = std::numeric_limits<double>::max(), at = 0, walked = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Vec3d leg = line[i + 1] - line[i];
    const double length = leg.length();
    // The share of the leg at the foot of the perpendicular, held to the leg's ends; a leg of no
    // length would divide by zero, so its start stands for it.
    const double s =
        length > 0 ? std::clamp(dot(point - line[i], leg) / (length * length), 0.0, 1.0) : 0.0;
    // Strictly nearer, so of equally near places the first along the line wins.
    if (const double d = distanceBetween(point, line[i] + s * leg); d < nearest) {
      nearest = d;
      at = walked + s * length;
    }
    walked += length;
  }
  return at;
}

// The line from `from` to `to` along it, with `from` < `to`.
std::vector<Point3d> pieceOf(const std::vector<Point3d>& line, double from, double to) {
  std::vector<Point3d> piece;
  double walked = 0;
  for (std::size_t i = 0; i + 1 < line.size() && walked < to; ++i) {
    const Vec3d leg = line[i + 1] - line[i];
    const double length = leg.length();
    const double end = walked + length;
    if (length > 0 && end > from) {
      // On legs 0 to 10 and 10 to 20, a piece from 4 to 15 starts 4/10 into the first, takes the
      // corner at 10 and ends 5/10 into the second.
      if (piece.empty()) piece.push_back(line[i] + leg * ((from - walked) / length));
      piece.push_back(end < to ? line[i + 1] : line[i] + leg * ((to - walked) / length));
    }
    walked = end;
  }
  return piece;
}

}  // namespace

std::vector<std::vector<Point3d>> uncertainSpans(const std::vector<Point3d>& line,
                                                 const std::vector<UncertainStretch>& stretches) {
  // Sized up front, so a skipped stretch keeps its empty place.
  std::vector<std::vector<Point3d>> spans(stretches.size());
  if (line.size() < 2) return spans;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const double a = positionAlong(line, stretches[i].from);
    const double b = positionAlong(line, stretches[i].to);
    // A stretch may run against the line, while pieceOf needs the smaller distance first.
    if (std::abs(b - a) > kLeastPiece) spans[i] = pieceOf(line, std::min(a, b), std::max(a, b));
  }
  return spans;
}

double polylineLength(const std::vector<Point3d>& line) {
  double length = 0;
  // Adding to i, not subtracting from the unsigned size, keeps an empty line at length 0.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) length += distanceBetween(line[i], line[i + 1]);
  return length;
}
