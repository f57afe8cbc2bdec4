/*
 * Reduces a polyline to the corners it needs. `Ring` looks for the point farthest from a chord,
 * and `nextCorner` uses that to find how far a chord can reach and where to split one that reaches
 * too far. `thinPolyline` strings such corners together. Inside, indices may be negative or exceed
 * the count so that chords can cross index 0; they are wrapped on access and before they are
 * returned.
 */
#include "kernel/nurbs/points/thinning.h"

#include <limits>

#include "kernel/nurbs/knots/parameters.h"

namespace {

constexpr double kAnyDistance = std::numeric_limits<double>::infinity();

// Indices here are not wrapped: they rise along a chord and may leave the array on either side.
class Ring {
 public:
  explicit Ring(std::span<const Point3d> points) : m_points(points) {}

  int count() const { return static_cast<int>(m_points.size()); }
  int wrapped(int index) const { return wrapIndex(index, count()); }
  // With 10 points, a chord from 8 to 2 ends at 12.
  int unwrapped(int index, int after) const { return index < after ? index + count() : index; }

  ChordDeviation farthest(int start, int end, double tolerance = kAnyDistance) const {
    const Vec3d direction = (at(end) - at(start)).normalized();
    ChordDeviation worst{start, 0};
    // Stops at the first point beyond the tolerance, so the result is the true farthest point only
    // if the tolerance was never exceeded.
    for (int k = start + 1; k < end && worst.distance <= tolerance; ++k) {
      const Vec3d offset = at(k) - at(start);
      const double distance = (offset - dot(offset, direction) * direction).length();
      // Taking equals moves the index off `start` even when all points lie on the line, so a chord
      // with inner points yields a real split.
      if (!(distance < worst.distance)) worst = {k, distance};
    }
    return worst;
  }

  int improved(int start, int end, int split) const {
    double least = std::max(farthest(start, split).distance, farthest(split, end).distance);
    const auto tryCorner = [&](int corner) {
      // Passing `least` as the tolerance ends the scan once this corner can no longer win.
      const double after = farthest(corner, end, least).distance;
      if (!(after < least)) return;
      const double before = farthest(start, corner, least).distance;
      if (!(before < least)) return;
      least = std::max(before, after);
      split = corner;
    };
    // What failed once fails the lower limit too, so one pass each way is enough.
    const int first = split;
    // Both passes start beside the original split, because `split` itself moves whenever a corner
    // wins.
    for (int corner = first - 1; corner > start; --corner) tryCorner(corner);
    for (int corner = first + 1; corner < end; ++corner) tryCorner(corner);
    return split;
  }

  // The next corner on the way from `from` to `limit`, forwards or backwards.
  int nextCorner(int from, int limit, double tolerance, bool improve) const {
    const int way = limit > from ? 1 : -1;
    const auto chordOf = [&](int steps) {
      return std::pair(std::min(from, from + way * steps), std::max(from, from + way * steps));
    };
    const auto passes = [&](int steps) {
      const auto [start, end] = chordOf(steps);
      return farthest(start, end, tolerance).distance <= tolerance;
    };
    // A single step has no points between its ends and needs no test. The bisection ends with
    // neighbouring lengths; for 16 steps it may try 8, 12, 10 and 11.
    int good = 1;
    int bad = std::abs(limit - from);
    while (bad - good >= 2) {
      const int middle = (good + bad) / 2;
      (passes(middle) ? good : bad) = middle;
    }
    // Unless it is still the full way, `bad` has already failed, so only the full way can pass
    // here.
    if (bad == 1 || passes(bad)) return limit;
    const auto [start, end] = chordOf(bad);
    // Scans again without a tolerance, since the test above stops early. The corner lies strictly
    // inside the chord, so each call makes progress.
    const int corner = farthest(start, end).index;
    return improve ? improved(start, end, corner) : corner;
  }

 private:
  const Point3d& at(int index) const { return m_points[wrapped(index)]; }

  std::span<const Point3d> m_points;
};

}  // namespace

std::vector<int> thinPolyline(std::span<const Point3d> points, double tolerance, bool closed,
                              bool improve) {
  const Ring ring(points);
  int last = ring.count() - 1;
  if (last < 1) return {};
  const int first = ring.nextCorner(0, last, tolerance, improve);
  std::vector<int> corners{first};

  // The first point of a closed polyline need not be a corner: walk back past it to find the last.
  for (int corner = first; closed && corner > first - last;) {
    corner = ring.nextCorner(corner, first - last, tolerance, improve);
    if (corner < 0) {
      // With 10 points and a first corner of 3, walking back to -2 makes 8 the last corner, where
      // the forward walk then ends.
      last = ring.wrapped(corner);
      break;
    }
    corners.insert(corners.begin(), corner);
  }
  while (corners.back() < last) {
    corners.push_back(ring.nextCorner(corners.back(), last, tolerance, improve));
  }
  return corners;
}

ChordDeviation farthestFromChord(std::span<const Point3d> points, int start, int end,
                                 double tolerance) {
  const Ring ring(points);
  const ChordDeviation worst = ring.farthest(start, ring.unwrapped(end, start), tolerance);
  return {ring.wrapped(worst.index), worst.distance};
}

int improveSplit(std::span<const Point3d> points, int start, int end, int split) {
  const Ring ring(points);
  // The split is unwrapped as well, since it may lie beyond index 0.
  return ring.wrapped(
      ring.improved(start, ring.unwrapped(end, start), ring.unwrapped(split, start)));
}
