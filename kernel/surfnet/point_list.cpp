/*
 * Keeps the ordered points of one list and finds where a new point belongs. Edits go through
 * insertPointAt, removePointAt, replacePointAt and clear, which keep each point's useCount in step
 * and drop the curve when the shape changes. A tentative point is a preview: insertPoint withdraws
 * the former one before it looks for a place, and may close the list when the preview jumps from
 * one end to the other. Insertions with undo push a step to the grid, except for the first two
 * points.
 */
#include "kernel/surfnet/point_list.h"

#include <limits>

#include "kernel/base/lines.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/surfnet/offset_grid.h"

using Quellorn::CGridPoint;

namespace {

constexpr double kFar = std::numeric_limits<float>::max();

// Holds the list by reference. Removing the list from the grid does not break this, as the
// removal's undo step takes over the same object.
class CUndoInsert : public UndoGridEdit {
 public:
  CUndoInsert(COffset_PointList& pointList, int index) : m_pointList(pointList), m_index(index) {}
  void undo(COffset_Grid&) override { m_pointList.removePointAt(m_index); }

 private:
  COffset_PointList& m_pointList;
  int m_index;
};

/// The length of the two segments from point `end` inwards.
double reachLength(const COffset_PointList& list, int end, int inwards) {
  const auto segment = [&](int i) -> double {
    return distanceBetween(list[i].position(), list[i + inwards].position());
  };
  // Needs at least two points. Segments of 2 and 3 give 5; a list with a single segment of 4 has
  // no second one to add and gives 1.75 * 4 = 7.
  return list.count() == 2 ? 1.75 * segment(end) : segment(end) + segment(end + inwards);
}

}  // namespace

COffset_PointList::COffset_PointList(COffset_Grid& grid) : m_grid(grid) {}

COffset_PointList::~COffset_PointList() { clear(); }

int COffset_PointList::indexOf(const CGridPoint* point) const {
  const auto found = std::ranges::find(m_points, point, &GridPointPtr::get);
  return found == m_points.end() ? -1 : static_cast<int>(found - m_points.begin());
}

bool COffset_PointList::isEndPoint(const CGridPoint* point) const {
  // In an empty list every point counts as an end.
  return m_points.empty() || m_points.front().get() == point || m_points.back().get() == point;
}

bool COffset_PointList::isInnerPoint(const CGridPoint* point) const {
  const int index = indexOf(point);
  return index >= 1 && index < count() - 1;
}

std::optional<Vec3f> COffset_PointList::tangentAt(const CGridPoint* point) const {
  int index = count() - 1;
  while (index >= 0 && m_points[index].get() != point) --index;
  if (index < 0 || count() < 2) return std::nullopt;
  // Clamping makes the tangent one-sided at the ends, also in a closed list. For (0,0,0), (1,0,0),
  // (1,1,0) the middle point gets the direction of (1,1,0), the first that of (1,0,0).
  const Point3f& before = *m_points[std::max(index - 1, 0)];
  const Point3f& after = *m_points[std::min(index + 1, count() - 1)];
  return (after - before).normalized();
}

COffset_PointList::Nearest COffset_PointList::findNear(const Point3f& position, double radius,
                                                       bool skipTentative) const {
  Nearest nearest{.distance = kFar};
  for (int i = 0; i < count(); ++i) {
    if (skipTentative && m_points[i] == m_tentativePoint) continue;
    const double distance = distanceBetween(m_points[i]->position(), position);
    // The first point inside the radius ends the search, even if a later one is nearer: with
    // radius 1 and distances 0.9 and 0.1, index 0 is returned. Callers that need the true nearest
    // pass 0.
    if (distance < radius) return {i, distance, true};
    if (distance < nearest.distance) nearest = {i, distance, false};
  }
  return nearest;
}

std::optional<int> COffset_PointList::findPlace(const Point3f& position, double tolerance,
                                                double reachFactor) const {
  if (!m_grid.insertEnabled) return std::nullopt;
  const int last = count() - 1;
  // With no point or one there is no segment to measure, so any position is accepted at the end.
  if (last < 1) return count();

  std::optional<int> place;
  double nearest = kFar;
  for (int k = 0; k < last; ++k) {
    double t = 0;
    const double squared = pointSegmentDistanceSquared(m_points[k]->position(),
                                                       m_points[k + 1]->position(), position, &t);
    // Positions whose foot lies off the segment are left to the end tests. The negated comparison
    // also drops a NaN.
    if (t < 0 || t > 1 || !(squared < nearest)) continue;
    place = k + 1;
    nearest = squared;
  }
  const auto tryEnd = [&](int end, int inwards, int index) {
    const double squared = squaredDistance(m_points[end]->position(), position);
    const double reach = reachLength(*this, end, inwards) * 10 * reachFactor;
    // A closed list has no free ends. Otherwise an end wins when it is nearer than the best
    // segment and within reach: for points at x = 0, 1, 2 and a reachFactor of 1 the reach is (1 +
    // 1) * 10 = 20, so x = -0.5 goes to place 0.
    if (m_closed || !(squared < nearest && std::sqrt(squared) < reach)) return;
    place = index;
    nearest = squared;
  };
  tryEnd(0, 1, 0);
  tryEnd(last, -1, count());
  const bool inSegment = place && *place > 0 && *place <= last;
  // The tolerance limits places between two points; the ends have their reach instead.
  if (inSegment && std::sqrt(nearest) > tolerance) return std::nullopt;
  return place;
}

bool COffset_PointList::insertPoint(const GridPointPtr& point, double tolerance, bool withUndo,
                                    bool doInsert, double reachFactor) {
  if (!point || !m_grid.insertEnabled) {
    m_insertState = kRejected;
    return false;
  }
  // Both are read before the rollback, which can open the list and forgets the tentative point.
  const bool wasClosed = m_closed;
  const int formerTentative = indexOf(m_tentativePoint.get());
  // Coming before the test for duplicates, this lets the tentative point itself be inserted for
  // good.
  rollbackTentative();
  if (contains(point.get())) {
    logfile::diagnostics() << "PointList::skipping the point-matching vertex " << point->serial
                           << '\n';
    return false;
  }

  const std::optional<int> place = findPlace(*point, tolerance, reachFactor);
  const bool isStart = count() < 2;
  m_insertState = !place                   ? kRejected
                  : isStart || *place == 0 ? kBeforeFirst
                  : *place == count()      ? kAfterLast
                                           : kBetween;
  // Without doInsert this is a trial: the state and result are set, but the former tentative point
  // is already withdrawn.
  if (!place || !doInsert) return place.has_value();

  insertPointAt(point, *place);
  if (!withUndo && count() > 1) m_tentativePoint = point;
  if (isStart) return true;

  bool closes = wasClosed && m_grid.autoClose;
  if (withUndo) {
    m_grid.pushUndo(std::make_unique<CUndoInsert>(*this, *place));
  } else {
    // True when the preview jumped to the opposite end. With 4 points after insertion, a former
    // index of 3 and a new place 0, |0 - 3| = 3 = count() - 1, so the list closes.
    const bool changedEnds = std::abs(*place - formerTentative) == count() - 1;
    closes = count() >= 4 && formerTentative >= 0 &&
             (changedEnds || (wasClosed && m_insertState != kBetween));
  }
  // Set directly, because setClosed would clear m_closedByTentative; insertPointAt has dropped the
  // curve already.
  if (closes) m_closed = m_closedByTentative = true;
  return true;
}

bool COffset_PointList::addPoint(const GridPointPtr& point, bool check, double tolerance) {
  if (check) return insertPoint(point, tolerance, true, true, kDefaultReach);
  appendPoint(point);
  return point != nullptr;
}

void COffset_PointList::insertPointAt(GridPointPtr point, int index) {
  if (!point) return;
  ++point->useCount;
  // Index 0 or below becomes -1, in front of the first point. The use is counted before the move,
  // which empties `point`.
  m_points.InsertAfter(std::move(point), std::max(index, 0) - 1);
  dropCurve();
  m_changed = true;
}

bool COffset_PointList::removePoint(const CGridPoint* point) {
  return removePointAt(indexOf(point)) != nullptr;
}

GridPointPtr COffset_PointList::removePointAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  GridPointPtr point = m_points[index];
  m_points.RemoveAt(index);
  dropCurve();
  --point->useCount;
  point->modified = true;
  // Withdrawing a preview leaves the list unchanged as far as its flags go. A real removal marks
  // both neighbours, which now sit at index - 1 and index.
  if (point == m_tentativePoint) {
    m_tentativePoint.reset();
  } else {
    m_changed = true;
    markModified(index - 1);
    markModified(index);
  }
  if (count() < 3) setClosed(false);
  return point;
}

// The index must be valid and the point not null. A replacement at the same position keeps the
// curve.
void COffset_PointList::replacePointAt(int index, GridPointPtr point) {
  GridPointPtr& place = m_points[index];
  --place->useCount;
  ++point->useCount;
  if (place == m_tentativePoint) m_tentativePoint = point;
  if (place->position() != point->position()) dropCurve();
  place = std::move(point);
}

int COffset_PointList::clear() {
  const int former = count();
  // Also runs from the destructor, so points shared with other lists lose this list's use.
  for (const GridPointPtr& point : m_points) --point->useCount;
  m_points.clear();
  m_tentativePoint.reset();
  setClosed(false);
  dropCurve();
  return former;
}

bool COffset_PointList::rollbackTentative() {
  if (!m_tentativePoint) return false;
  // Relies on the tentative point being in the list, as the result is used without a test for
  // null.
  const GridPointPtr point = removePointAt(indexOf(m_tentativePoint.get()));
  if (point->useCount > 0) logfile::diagnostics() << "uups, RollBack:: deleting a used Vertex! \n";
  if (m_closedByTentative && !m_grid.autoClose) setClosed(false);
  return true;
}

void COffset_PointList::setClosed(bool closed) {
  if (closed != m_closed) dropCurve();
  m_closed = closed;
  // Cleared even if the state stays the same, so an explicit close outlasts the rollback of a
  // tentative point.
  m_closedByTentative = false;
}

void COffset_PointList::markModified(int index) {
  // Neighbours past either end fall back to the end point. The test for empty is needed because
  // std::clamp requires its lower bound not to exceed the upper, which would be -1.
  if (!m_points.empty()) m_points[std::clamp(index, 0, count() - 1)]->modified = true;
}
