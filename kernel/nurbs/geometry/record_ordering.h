#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <span>

#include "kernel/base/vertex.h"

// Orders and comparisons of the records that patch rankings, vertex sets and face outlines keep.

/// An item of a ranking with its score.
struct ScoredRecord {
  std::uint64_t item = 0;
  double score = 0;
};

/// The higher score first. A score that is not a number comes after every other, so that this is a
/// strict weak order that sorting may rely on.
inline bool scoreDescending(const ScoredRecord& a, const ScoredRecord& b) {
  if (std::isnan(b.score)) return !std::isnan(a.score);
  return a.score > b.score;
}

/// Sorts `records[first]` to `records[last]`, both included, by `before`, which must be a strict
/// weak order. Records that `before` does not tell apart may end in any order. A range outside the
/// records is cut to them.
template <class Before>
void quickSortScoredRecords(std::span<ScoredRecord> records, int first, int last, Before before) {
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(records.size()) - 1);
  if (first >= last) return;
  std::sort(records.begin() + first, records.begin() + last + 1, before);
}

/// Two unsigned keys that order a record, the first before the second.
struct KeyPair {
  std::uint64_t first = 0;
  std::uint64_t second = 0;

  auto operator<=>(const KeyPair&) const = default;
};

inline bool keyPairLess(const KeyPair& a, const KeyPair& b) { return a < b; }

/// Whether the points are at least about 0.1414 apart (0.02 squared). It is symmetric and so NO
/// order: a set that should treat near points as one needs a spatial hash.
inline bool pointsApart(const Point3d& a, const Point3d& b) {
  return squaredDistance(a.data(), b.data(), 3) >= 0.02;
}

/// The squared distance in the plane of the first two coordinates, in single precision.
template <class A, class B>
float squaredDistance2D(const A& a, const B& b) {
  const float du = static_cast<float>(a[0]) - static_cast<float>(b[0]);
  const float dv = static_cast<float>(a[1]) - static_cast<float>(b[1]);
  return du * du + dv * dv;
}
