#pragma once

#include <span>
#include <vector>

#include "kernel/base/vertex.h"

/// The ascending indices of the points that a polyline needs to keep its shape to about
/// `tolerance`. Those of an open one end with its last point but do NOT begin with its first, which
/// the caller adds. `improve` moves each corner to where its two chords stray least.
std::vector<int> thinPolyline(std::span<const Point3d> points, double tolerance, bool closed,
                              bool improve);

// The points between two indices go round through index 0 when `end` is below `start`.

struct ChordDeviation {
  int index;  ///< The chord's start if no point lies between its ends.
  double distance;
};

/// The first point between the ends that is more than `tolerance` from their line, or else the
/// farthest, the last of equals.
ChordDeviation farthestFromChord(std::span<const Point3d> points, int start, int end,
                                 double tolerance);

/// A corner between `start` and `end` whose chords stray no more than those to `split`.
int improveSplit(std::span<const Point3d> points, int start, int end, int split);
