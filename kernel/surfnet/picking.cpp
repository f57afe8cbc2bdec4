/*
 * Turns rays and positions into points of the mesh or of the lists, and deletes the points picked.
 * pickOnMesh finds a mesh hit, then tries to snap it to a list point; deletePointAtRay passes the
 * resulting position to removePointNear, which searches the lists again by position. All of them
 * share pickTolerance, which pickOnMesh sets from the view width and which then holds for later
 * searches. Deleting also has to keep the current list, the selected and marked points and the
 * drawables consistent.
 */
#include <limits>

#include "kernel/base/log.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/surfnet/offset_grid.h"

namespace {

// Assigns the base part alone, so whatever CGridPoint adds to a hit keeps its value.
void copyHit(const Mesh::CBaseHitInfo& hit, Quellorn::CGridPoint& point) {
  static_cast<Mesh::CBaseHitInfo&>(point) = hit;
}

}  // namespace

bool pickMeshAlongRay(const Mesh::CBaseMesh& mesh, const Point3f& rayPoint, const Vec3f& direction,
                      Quellorn::CGridPoint& point, bool bothSides, bool nearest, bool withFallback,
                      int* hitCount) {
  Mesh::HitList hits = mesh.findLineHits(rayPoint, direction, {.bothSides = bothSides});
  if (!nearest && withFallback) {
    // Each further search runs just when the one before found nothing.
    if (hits.empty()) hits = mesh.lineHitsFromFacetHash(rayPoint, direction, 4.0);
    if (hits.empty()) {
      hits = mesh.findLineHits(rayPoint, direction, {.bothSides = bothSides, .fallback = true});
    }
  }
  // Written before the early return, so a miss reports 0. On a miss `point` is left as it was.
  if (hitCount) *hitCount = hits.count();
  if (hits.empty()) return false;
  const Mesh::CBaseHitInfo* chosen = &hits.front();
  if (nearest) {
    for (const Mesh::CBaseHitInfo& hit : hits) {
      if (distanceBetween(hit.position(), rayPoint) <
          distanceBetween(chosen->position(), rayPoint)) {
        chosen = &hit;
      }
    }
  }
  copyHit(*chosen, point);
  return true;
}

float distanceToLine(const Point3f& point, const Point3f& linePoint, const Vec3f& direction) {
  // The projection holds for a unit direction alone. For point (3,4,0) and direction (1,0,0) from
  // the origin, `along` is 3, the foot (3,0,0) and the distance 4; with (2,0,0) `along` would be 6
  // and the foot (12,0,0).
  const float along = dot(point - linePoint, direction);
  return distanceBetween(point, linePoint + direction * along);
}

Quellorn::CGridPoint* COffset_Grid::nearPoint(const Point3f& position,
                                              COffset_PointList** list) const {
  Quellorn::CGridPoint* best = nullptr;
  double bestDistance = std::numeric_limits<double>::max();
  for (const auto& own : m_lists) {
    // A tentative point follows the picking, so the current list sits out while it has one.
    if (own.get() == m_currentList && own->hasTentative()) continue;
    const COffset_PointList::Nearest found = own->findNear(position, pickTolerance);
    if (!found.withinRadius || found.distance >= bestDistance) continue;
    bestDistance = found.distance;
    best = &(*own)[found.index];
    if (list) *list = own.get();
  }
  return best;
}

bool COffset_Grid::pickOnMesh(const Point3f& rayPoint, const Vec3f& rayDirection, double viewWidth,
                              Quellorn::CGridPoint& point, bool acceptFar, bool noSnap,
                              bool nearestHit) {
  // A width of 150 gives a tolerance of 2.
  if (viewWidth > 0) pickTolerance = viewWidth / 75;
  bool hit = false;
  if (mesh) {
    // A ray nearly parallel to the plane would make the division below blow up, so it goes
    // straight to the ray search.
    if (pickPlane && std::abs(dot(pickPlane->normal, rayDirection)) > 1e-8) {
      const Vec3f& n = pickPlane->normal;
      // Ray parameter where the ray meets the plane; the mesh is then searched round that place,
      // and the ray search follows if nothing is there.
      const float t = dot(n, pickPlane->position() - rayPoint) / dot(n, rayDirection);
      const Mesh::HitList near = mesh->findClosestHits(rayPoint + rayDirection * t, 1.2);
      if (!near.empty()) {
        copyHit(near.front(), point);
        hit = true;
      }
    }
    if (!hit) hit = pickMeshAlongRay(*mesh, rayPoint, rayDirection, point, true, nearestHit, false);
  }
  if (!noSnap) {
    const Quellorn::CGridPoint* nearest = nullptr;
    double smallest = std::numeric_limits<double>::max();
    for (const auto& list : m_lists) {
      for (const GridPointPtr& candidate : list->points()) {
        if (!candidate) return false;
        // Without a mesh hit there is no place to measure from, so the distance to the ray itself
        // decides, and a list point can be picked beside the mesh.
        const double distance = hit ? distanceBetween(candidate->position(), point.position())
                                    : distanceToLine(candidate->position(), rayPoint, rayDirection);
        if (distance < smallest) {
          smallest = distance;
          nearest = candidate.get();
        }
      }
    }
    // Without any points `smallest` is still the maximum, which counts as far. When this returns
    // false, `point` may already hold the mesh hit, but lastPick is unchanged.
    if (smallest > pickTolerance) {
      if (!acceptFar) return false;
    } else if (nearest) {
      static_cast<Mesh::CBaseHitInfo&>(point) = *nearest;
      lastPick = point.position();
      return true;
    }
  }
  if (hit) lastPick = point.position();
  return hit;
}

bool COffset_Grid::deletePointAtRay(const Point3f& rayPoint, const Vec3f& rayDirection,
                                    double viewWidth) {
  if (locked || !mesh || !pickEnabled) return false;
  Quellorn::CGridPoint picked;
  if (!pickOnMesh(rayPoint, rayDirection, viewWidth, picked, true, false, false)) return false;
  const bool removed = removePointNear(picked.position());
  // The current list may be gone by now, if its last point was deleted.
  if (removed && m_currentList) {
    updateJunctionDirections(m_currentList);
    showCurrentPointList(true);
  }
  return removed;
}

bool COffset_Grid::removePointNear(const Point3f& position) {
  COffset_PointList* list = nullptr;
  const Quellorn::CGridPoint* point = nullptr;
  bool inCurrent = false;
  if (m_currentList) {
    const COffset_PointList::Nearest found = m_currentList->findNear(position, pickTolerance);
    if (found.withinRadius) {
      point = &(*m_currentList)[found.index];
      list = m_currentList;
      inCurrent = true;
    }
  }
  if (!point) {
    point = nearPoint(position, &list);
    if (!point) {
      // With nothing in tolerance the selected point is taken. It has to be in the current list,
      // or indexOf fails below and nothing is deleted.
      point = selectedPoint;
      list = m_currentList;
    }
  }
  if (!point || !list || list->isCurveFixed()) return false;
  // Has to precede indexOf, since withdrawing the tentative point can shift the indices. If the
  // picked point was the tentative one, it is no longer found and the result is false.
  list->rollbackTentative();
  const int index = list->indexOf(point);
  if (index < 0) return false;
  // This pointer keeps the point alive for the hook and the comparisons below, even when no list
  // holds it any more.
  const GridPointPtr removed = list->removePointAt(index);
  if (removed->useCount < 0) logfile::diagnostics() << "upps " << removed->useCount << " < 0 !\n";
  pointRemoved(*removed);
  if (removed.get() == selectedPoint) {
    selectedPoint = nullptr;
    drawables.removeByName("SelectedPoint");
  }
  if (removed.get() == markedVertex) markedVertex = nullptr;
  if (removed->useCount <= 0) keepRemovedVertex(removed);
  if (list->count() > 0) {
    if (!inCurrent) setCurrentPointList(list);
    showCurrentPointList(true);
  } else {
    removePointList(list, false);
  }
  return true;
}

Quellorn::CGridPoint* COffset_Grid::findNearPoint(const Point3f& position, double tolerance,
                                                  COffset_PointList** list, bool skipCurrent,
                                                  Quellorn::CGridPoint** nearestBeyond) const {
  if (nearestBeyond) *nearestBeyond = nullptr;
  Quellorn::CGridPoint* best = nullptr;
  double bestDistance = std::numeric_limits<double>::max();
  double beyondDistance = std::numeric_limits<double>::max();
  for (const auto& own : m_lists) {
    if (own.get() == m_currentList && (skipCurrent || own->hasTentative())) continue;
    const COffset_PointList::Nearest found = own->findNear(position, tolerance);
    if (found.index < 0) continue;
    // Say list A has a point beyond at 5, B one within at 0.5 and C one beyond at 3. `list` is
    // first A, then B, and stays B, while `nearestBeyond` ends at C's point. So it can be set
    // although a point is returned; the return value tells which applies.
    if (found.withinRadius) {
      if (found.distance >= bestDistance) continue;
      bestDistance = found.distance;
      best = &(*own)[found.index];
      if (list) *list = own.get();
    } else if (nearestBeyond && found.distance < beyondDistance) {
      beyondDistance = found.distance;
      *nearestBeyond = &(*own)[found.index];
      if (list && !best) *list = own.get();
    }
  }
  return best;
}

bool COffset_Grid::keepRemovedVertex(const GridPointPtr& point) {
  if (!point) return false;
  const auto same = std::ranges::find(m_removedVertices, point->position(),
                                      [](const GridPointPtr& kept) { return kept->position(); });
  // One point is kept for each position. Another point at a kept position is logged and not
  // stored, yet the result is still true.
  if (same == m_removedVertices.end()) {
    m_removedVertices.push_back(point);
  } else if (*same != point) {
    logfile::diagnostics() << "double delete! a Vertex \n";
  }
  return true;
}
