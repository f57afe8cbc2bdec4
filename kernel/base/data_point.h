#pragma once

#include <array>
#include <ranges>
#include <utility>

#include "kernel/base/box.h"
#include "kernel/base/containers.h"
#include "kernel/base/vector.h"

/// A sample that a curve or surface is fitted to, with what is known of its foot point there.
/// An empty vector is one that is not set.
struct CDataPoint {
  /// How projection may move `uv`.
  enum UvMode { kUvFree = 1, kUvFixed = 2, kUvOnLine = 3 };
  /// Where the foot point lies in the parameter range.
  enum Boundary {
    kInterior = 0,
    kStartU = 1,
    kEndU = 2,
    kStartV = 3,
    kEndV = 4,
    kNotProjected = 9
  };

  CDataPoint() = default;
  explicit CDataPoint(Vector position) : Point(std::move(position)) {}
  CDataPoint(Vector position, Vector parameters, Vector normal = {})
      : Point(std::move(position)), uv(std::move(parameters)), Normal(std::move(normal)) {}

  Vector Point;
  Vector uv{0, 0};    ///< Of the foot point; a curve uses the first entry.
  Vector Normal;      ///< The normal to match.
  Vector SurfNormal;  ///< The surface's normal at the foot point.
  Vector savedUv;     ///< `uv`, kept across a line search.
  Vector Tangent;
  Vector ot;  ///< Free for the algorithm at work.

  double AbsErr = 0;
  double weight = 1;
  double dist2 = 1e10;                ///< Squared distance to the foot point.
  std::array<double, 2> uvLockDir{};  ///< With `kUvOnLine`: the unit direction that `uv` avoids.

  int uvMode = kUvFree;
  int group = 0;
  int indexU = 0;  ///< The control point that weighs most at the foot point.
  int indexV = 0;
  /// +1 when the surface's normal points from the sample to the foot point, else -1.
  int side = 0;
  int boundary = kNotProjected;
};

class CDataPointList : public MK::List<CDataPoint> {
 public:
  using List::List;

  /// Returns the index of the new point.
  int append(CDataPoint point) { return Add(std::move(point)); }

  Box3d boundingBox() const;
};

/// An ordered selection from a list, which must outlive it. Like a span, a const subset still
/// gives access to the points: `for (CDataPoint& point : subset.points())`.
struct CDataPointSubset {
  CDataPointList* list = nullptr;
  MK::List<int> indices;

  CDataPointSubset() = default;
  /// Selects every point that the list holds now.
  explicit CDataPointSubset(CDataPointList& source);
  CDataPointSubset(CDataPointList& source, MK::List<int> selected)
      : list(&source), indices(std::move(selected)) {}

  int count() const { return indices.count(); }
  bool empty() const { return indices.empty(); }
  /// The point at a position of the selection.
  CDataPoint& operator[](int position) const { return (*list)[indices[position]]; }
  auto points() const {
    return indices | std::views::transform(
                         [source = list](int index) -> CDataPoint& { return (*source)[index]; });
  }

  /// Selects the point with this index in the list; returns its position in the selection.
  int append(int index) { return indices.Add(index); }
};

/// The points that both select, by ascending index; none when they select from different lists.
CDataPointSubset intersectSubsets(CDataPointSubset a, CDataPointSubset b);
