#pragma once

#include <optional>
#include <span>

#include "kernel/base/interval.h"
#include "kernel/surfnet/grid_point.h"

class COffset_Grid;
struct ON_Xform;
namespace iTorv {
class NurbsSurf;
}

/// An ordered polyline of picked points, and the cubic curve through them. `COffset_Grid` makes and
/// owns the lists. Points are compared by identity, never by position.
class COffset_PointList {
 public:
  enum InsertState { kBeforeFirst, kBetween, kAfterLast, kRejected, kNothingInserted };
  /// The reach with which a click extends a list at its ends.
  static constexpr double kDefaultReach = 4.75;

  struct Nearest {
    int index = -1;  ///< -1 in an empty list.
    double distance = 0;
    bool withinRadius = false;
  };

  explicit COffset_PointList(COffset_Grid& grid);
  COffset_PointList(const COffset_PointList&) = delete;
  COffset_PointList& operator=(const COffset_PointList&) = delete;
  ~COffset_PointList();

  int count() const { return m_points.count(); }
  const MK::List<GridPointPtr>& points() const { return m_points; }
  /// Whoever moves the point calls `dropCurve` or `interpolate` afterwards.
  Quellorn::CGridPoint& operator[](int index) const { return *m_points[index]; }
  /// The first index, or -1.
  int indexOf(const Quellorn::CGridPoint* point) const;
  bool contains(const Quellorn::CGridPoint* point) const { return indexOf(point) >= 0; }
  /// True for any point while the list is empty.
  bool isEndPoint(const Quellorn::CGridPoint* point) const;
  bool isInnerPoint(const Quellorn::CGridPoint* point) const;
  /// The polyline's unit direction at a point; none without a neighbour.
  std::optional<Vec3f> tangentAt(const Quellorn::CGridPoint* point) const;
  /// The FIRST point closer than `radius`, or else the nearest.
  Nearest findNear(const Point3f& position, double radius, bool skipTentative = false) const;

  // Editing

  /// The index that a point at `position` would get: in the nearest segment that it lies beside, if
  /// within `tolerance`, or at an end that is nearer still and within 10 × `reachFactor` times the
  /// length of the two segments there. The first two points go anywhere. None if it is refused.
  std::optional<int> findPlace(const Point3f& position, double tolerance, double reachFactor) const;
  /// Puts the point where `findPlace` says, after withdrawing a tentative one. Without `withUndo`
  /// it is tentative itself; without `doInsert` this only tells whether it would go in.
  bool insertPoint(const GridPointPtr& point, double tolerance, bool withUndo, bool doInsert,
                   double reachFactor);
  /// With `check` an undoable `insertPoint`, else `appendPoint`.
  bool addPoint(const GridPointPtr& point, bool check, double tolerance);
  void appendPoint(GridPointPtr point) { insertPointAt(std::move(point), count()); }
  /// `index` is clamped. Records no undo step.
  void insertPointAt(GridPointPtr point, int index);
  bool removePoint(const Quellorn::CGridPoint* point);
  /// Null for an index outside the list.
  GridPointPtr removePointAt(int index);
  /// Puts another object in the place of a point.
  void replacePointAt(int index, GridPointPtr point);
  /// Returns the former count.
  int clear();

  bool hasTentative() const { return m_tentativePoint != nullptr; }
  bool rollbackTentative();
  /// What the last `insertPoint` found.
  InsertState insertState() const { return m_insertState; }

  bool isClosed() const { return m_closed; }
  void setClosed(bool closed);
  bool isChanged() const { return m_changed; }
  void setChanged(bool changed) { m_changed = changed; }

  // The curve, which belongs to the list and goes with the next edit unless it is fixed.

  /// Computes the curve anew. Null for fewer than two different points.
  const iTorv::NurbsSurf* interpolate();
  /// The curve as last computed, or null.
  const iTorv::NurbsSurf* curve() const { return m_curve.get(); }
  /// The curve's parameter at each point.
  const MK::List<double>& breakParams() const { return m_breakParams; }
  /// False for a fixed curve, which stays.
  bool dropCurve();
  /// Fixes the curve.
  void setCurve(std::unique_ptr<iTorv::NurbsSurf> curve, std::span<const double> params = {});
  void setCurveFixed(bool fixed) { m_curveFixed = fixed; }
  bool isCurveFixed() const { return m_curveFixed; }
  /// Fixed, and not a surface.
  bool hasFixedCurve() const;
  /// Finds the points' parameters on a fixed curve.
  void refreshBreakParams();
  /// Maps the curve's control points, also those of a fixed one.
  void transformCurve(const ON_Xform& matrix);

  /// The curve from point i to point j; all of it when one of them is no point. A piece of a curve
  /// that is not fixed may be `reapproximate`d with up to `maxControlPoints` (1 to 20).
  std::unique_ptr<iTorv::NurbsSurf> subCurve(int i, int j, bool reapproximate = false,
                                             int maxControlPoints = 20);
  /// The parameters from point i to point j. In a closed list, j = `count()` is the end of the
  /// closing segment. Unset for any other index outside the list.
  Interval paramRange(int i, int j);

 private:
  void markModified(int index);
  const iTorv::NurbsSurf* curveOrInterpolate() { return m_curve ? curve() : interpolate(); }

  COffset_Grid& m_grid;
  MK::List<GridPointPtr> m_points;
  InsertState m_insertState = kNothingInserted;
  GridPointPtr m_tentativePoint;
  bool m_closed = false;
  bool m_closedByTentative = false;
  bool m_curveFixed = false;
  bool m_changed = true;
  std::unique_ptr<iTorv::NurbsSurf> m_curve;
  MK::List<double> m_breakParams;
};
