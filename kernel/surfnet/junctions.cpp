/*
 * Sorts a grid point by how the lists through it use it, then sets the two opposite directions
 * stored on the point and the flags that put them in force. updatePointDirections joins the steps:
 * it realigns the directions first, then clears, keeps or sets the flags by the kind of meeting.
 * It works from m_currentList and leaves a point outside that list alone. The helpers take a const
 * point and write to the node that nearPoint returns for its position.
 */
#include "kernel/surfnet/offset_grid.h"

// Where lists meet, a patch across them needs to know which of a point's two directions hold:
// both across a list that runs on alone, none at a crossing, and at a T-junction the one along
// which the ending list arrives.

namespace {

struct Users {
  const COffset_PointList* first = nullptr;
  const COffset_PointList* other = nullptr;  ///< The last other list; a third is not looked at.
};

Users usersOf(const COffset_Grid& grid, const Quellorn::CGridPoint& point) {
  Users users;
  for (const auto& list : grid.lists()) {
    if (!list->contains(&point)) continue;
    (users.first ? users.other : users.first) = list.get();
  }
  return users;
}

}  // namespace

bool COffset_Grid::isTJunction(const Quellorn::CGridPoint& point) const {
  const Users users = usersOf(*this, point);
  if (!users.first || !users.other) return false;
  return (users.first->isInnerPoint(&point) && users.other->isEndPoint(&point)) ||
         (users.first->isEndPoint(&point) && users.other->isInnerPoint(&point));
}

bool COffset_Grid::isCrossing(const Quellorn::CGridPoint& point) const {
  const Users users = usersOf(*this, point);
  return users.first && users.other && users.first->isInnerPoint(&point) &&
         users.other->isInnerPoint(&point);
}

// Counts the points whose update went through, whether or not anything changed on them. A point
// that m_currentList lacks adds 0, so the result depends on which list is current.
int COffset_Grid::updateJunctionDirections(COffset_PointList* list) {
  if (!list) return 0;
  int updated = 0;
  for (const GridPointPtr& point : MK::List<GridPointPtr>(list->points())) {
    updated += updatePointDirections(*point);
  }
  return updated;
}

bool COffset_Grid::updatePointDirections(const Quellorn::CGridPoint& point) {
  alignPointDirections(point);
  Quellorn::CGridPoint* const found = nearPoint(point.position());
  if (!m_currentList || !found || !m_currentList->contains(found)) return false;
  const int index = m_currentList->indexOf(found);
  const bool inner = index > 0 && index < m_currentList->count() - 1;
  // The ends of the current list keep their flags in every branch. Between them, a crossing loses
  // both directions, and a plain point gains both only when neither is active, so an earlier
  // choice of one side survives.
  if (!isTJunction(*found)) {
    if (isCrossing(*found) && inner) {
      releaseCrossing(*found);
    } else if (inner && !found->tangentA.active && !found->tangentB.active) {
      found->tangentA.active = found->tangentB.active = true;
    }
  } else if (inner) {
    adjustTJunction(*found);
  }
  return true;
}

bool COffset_Grid::alignPointDirections(const Quellorn::CGridPoint& point) {
  Quellorn::CGridPoint* const found = nearPoint(point.position());
  if (!m_currentList || !found || !m_currentList->contains(found)) return false;
  const int index = m_currentList->indexOf(found);
  const int count = m_currentList->count();
  const Quellorn::CGridPoint* previous = index > 0 ? &(*m_currentList)[index - 1] : nullptr;
  const Quellorn::CGridPoint* next = index + 1 < count ? &(*m_currentList)[index + 1] : nullptr;
  Vec3f chord;
  // An inner point takes the chord between its neighbours, an end the single step it has; a lone
  // point keeps its old directions.
  if (previous && next) {
    chord = next->position() - previous->position();
  } else if (previous) {
    chord = found->position() - previous->position();
  } else if (next) {
    chord = next->position() - found->position();
  } else {
    return true;
  }
  // Example: chord (1,0,0) and normal (0,0,1) give a the direction (0,-1,0) and b (0,1,0).
  const Vec3f across = cross(chord, found->normal).normalized();
  found->tangentA.direction = across;
  found->tangentB.direction = -across;
  return true;
}

bool COffset_Grid::adjustTJunction(const Quellorn::CGridPoint& point) {
  Quellorn::CGridPoint* const q = nearPoint(point.position());
  if (!q || !isTJunction(point)) return false;
  const int index = m_currentList ? m_currentList->indexOf(&point) : -1;
  if (index == 0 || (m_currentList && index == m_currentList->count() - 1)) {
    q->tangentA.active = q->tangentB.active = false;
    return true;
  }
  // Without an arrival direction both sides count as better, and a wins if both are active.
  // Example: with both active and an arrival equal to b's unit direction, the products are 1 and
  // -1, so only b stays. Flags are only cleared here: if the better side was inactive, neither
  // holds afterwards.
  bool aBetter = true;
  bool bBetter = true;
  if (Vec3f arrival; arrivalDirection(*q, arrival)) {
    bBetter = dot(arrival, q->tangentB.direction) > dot(arrival, q->tangentA.direction);
    aBetter = !bBetter;
  }
  const bool fa = q->tangentA.active;
  const bool fb = q->tangentB.active;
  // Side a keeps its direction when it is in force and better; side b then only when it was.
  q->tangentA.active = fa && aBetter;
  q->tangentB.active = fb && bBetter && !(fa && aBetter);
  return true;
}

bool COffset_Grid::arrivalDirection(const Quellorn::CGridPoint& point, Vec3f& direction) const {
  if (point.useCount != 2 || !isTJunction(point)) return false;
  bool found = false;
  for (const auto& list : m_lists) {
    const int index = list->indexOf(&point);
    if (index < 0 || (index != 0 && index != list->count() - 1)) continue;
    const std::optional<Vec3f> tangent = list->tangentAt(&point);
    if (!tangent) continue;
    // At its first point the list leads away from the junction, so the tangent is negated to point
    // into it, as it already does at the last point.
    direction = index == 0 ? -*tangent : *tangent;
    found = true;
  }
  return found;
}

bool COffset_Grid::releaseCrossing(const Quellorn::CGridPoint& point) {
  Quellorn::CGridPoint* const q = nearPoint(point.position());
  if (!q || !isCrossing(*q)) return false;
  q->tangentA.active = q->tangentB.active = false;
  return true;
}
