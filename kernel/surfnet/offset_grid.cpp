/*
 * Owns the point lists of a grid, tracks the current one, takes edits back and keeps the drawables
 * in step. The lists sit in unique pointers, so raw pointers to them stay good while the vector
 * grows or a removed list moves into its undo step. Undo steps form a stack: a removal pushes a
 * step that owns the list, and undoLastEdit pops the newest and hands it the grid. Lists can share
 * points, so the passes over all points must allow for meeting one twice.
 */
#include "kernel/surfnet/offset_grid.h"

#include <set>

#include "kernel/archive/xform.h"

namespace {

constexpr Colour kListLine{0.5f, 0.5f, 0.5f};
constexpr Colour kCurrentListLine{1, 0.5f, 0};
constexpr Colour kPointSpheres{0, 1, 1};
constexpr Colour kFixedCurveLine{1, 1, 1};
constexpr Colour kSecondColour{0.69f, 0.24f, 0.53f};

}  // namespace

// Owns the removed list until undo hands it back. The list is not cleared meanwhile, so its points
// still count their use by it. After undo the pointer is null, and a second call does nothing.
class COffset_Grid::CUndoRemovePointList : public UndoGridEdit {
 public:
  explicit CUndoRemovePointList(std::unique_ptr<COffset_PointList> list)
      : m_list(std::move(list)) {}

  void undo(COffset_Grid& grid) override {
    if (!m_list) return;
    COffset_PointList& list = grid.adoptPointList(std::move(m_list));
    // The list comes back at the end, not at its former index. It becomes current before it is
    // shown, because showPointList chooses colour and width by that.
    grid.setCurrentPointList(&list);
    grid.showPointList(&list, true, false);
  }

 private:
  std::unique_ptr<COffset_PointList> m_list;
};

COffset_PointList& COffset_Grid::addPointList() {
  return adoptPointList(std::make_unique<COffset_PointList>(*this));
}

COffset_PointList& COffset_Grid::adoptPointList(std::unique_ptr<COffset_PointList> list) {
  return *m_lists.emplace_back(std::move(list));
}

COffset_PointList* COffset_Grid::getPointList(int index) const {
  // With 3 lists, index 4 gives 4 % 3 = 1 and index 6 gives null. An empty grid fails the range
  // test, so the modulo never divides by zero.
  return index >= 0 && index < 2 * listCount() ? m_lists[index % listCount()].get() : nullptr;
}

int COffset_Grid::indexOf(const COffset_PointList* list) const {
  for (int i = 0; i < listCount(); ++i) {
    if (m_lists[i].get() == list) return i;
  }
  return -1;
}

bool COffset_Grid::setCurrentPointList(COffset_PointList* list) {
  if (list == m_currentList) return false;
  m_previousList = std::exchange(m_currentList, list);
  return true;
}

bool COffset_Grid::selectPointList(int index) {
  m_previousList = m_currentList;
  COffset_PointList* list = getPointList(index);
  if (list) setCurrentPointList(list);
  return list != nullptr;
}

bool COffset_Grid::removePointList(COffset_PointList* list, bool /*updatePatches*/) {
  const int index = indexOf(list);
  if (index < 0) return false;
  if (m_currentList == list) m_currentList = nullptr;
  if (m_previousList == list) m_previousList = nullptr;
  showPointList(list, false, false);
  list->setChanged(true);
  list->dropCurve();
  // The list has to move into the step before its slot is erased, or the erase would destroy it.
  pushUndo(std::make_unique<CUndoRemovePointList>(std::move(m_lists[index])));
  m_lists.erase(m_lists.begin() + index);
  modified = true;
  return true;
}

int COffset_Grid::removeSinglePointLists() {
  // Gathered first, since removePointList erases from m_lists and would invalidate a loop over it.
  std::vector<COffset_PointList*> singles;
  for (const auto& list : m_lists) {
    if (list->count() == 1) singles.push_back(list.get());
  }
  for (COffset_PointList* list : singles) removePointList(list, false);
  return static_cast<int>(singles.size());
}

int COffset_Grid::deleteAll() {
  const int former = listCount();
  m_currentList = m_previousList = nullptr;
  m_undoSteps.clear();
  m_lists.clear();
  return former;
}

void COffset_Grid::pushUndo(std::unique_ptr<UndoGridEdit> step) {
  if (step) m_undoSteps.push_back(std::move(step));
}

bool COffset_Grid::undoLastEdit() {
  if (m_undoSteps.empty()) return false;
  const std::unique_ptr<UndoGridEdit> step = std::move(m_undoSteps.back());
  m_undoSteps.pop_back();
  step->undo(*this);
  return true;
}

MK::List<GridPointPtr> COffset_Grid::collectPoints(bool all) const {
  MK::List<GridPointPtr> points;
  for (const auto& list : m_lists) {
    if (!all && list->isCurveFixed()) continue;
    points.insert(points.end(), list->points().begin(), list->points().end());
  }
  const auto positionOf = [](const GridPointPtr& point) { return point->position(); };
  // Sorting brings equal positions together for unique. Being stable, it leaves the point of the
  // earliest list in front, and that one is kept.
  std::ranges::stable_sort(points, {}, positionOf);
  points.erase(std::ranges::unique(points, {}, positionOf).begin(), points.end());
  return points;
}

Quellorn::CGridPoint* COffset_Grid::findNearestPoint(const Point3f& position, double radius) const {
  Quellorn::CGridPoint* nearest = nullptr;
  for (const auto& list : m_lists) {
    // No distance is below a radius of 0, so findNear scans the whole list for its true nearest
    // instead of stopping early. The limit then shrinks: from 5, lists at 3, 4 and 2 lower it to
    // 3, skip the 4 and end at 2.
    const auto found = list->findNear(position, 0);
    if (found.index < 0 || found.distance >= radius) continue;
    radius = found.distance;
    nearest = &(*list)[found.index];
  }
  return nearest;
}

bool COffset_Grid::substitutePoints(std::span<const std::pair<GridPointPtr, GridPointPtr>> pairs) {
  bool complete = true;
  for (const auto& list : m_lists) {
    for (int i = 0; i < list->count(); ++i) {
      // Searched from the back, so the last pair for a point wins; pairs without a second point
      // are passed over. Each place is replaced once: with a to b and b to c, a place that held a
      // ends with b.
      const auto pair = std::find_if(pairs.rbegin(), pairs.rend(), [&](const auto& candidate) {
        return candidate.first == list->points()[i] && candidate.second;
      });
      if (pair == pairs.rend()) {
        complete = false;
      } else {
        list->replacePointAt(i, pair->second);
      }
    }
  }
  return complete;
}

void COffset_Grid::recountPointUses() {
  // Zeroing needs its own pass. In one joint loop a point shared by two lists would be reset by
  // the second and end at 1 instead of 2.
  for (const auto& list : m_lists) {
    for (const GridPointPtr& point : list->points()) point->useCount = 0;
  }
  for (const auto& list : m_lists) {
    for (const GridPointPtr& point : list->points()) ++point->useCount;
  }
}

void COffset_Grid::transform(const ON_Xform& matrix) {
  // By identity: two points in one place must both move, a shared one only once.
  std::set<int> moved;
  for (const auto& list : m_lists) {
    for (const GridPointPtr& point : list->points()) {
      if (!moved.insert(point->serial).second) continue;
      const ON_3dPoint place = matrix * ON_3dPoint(point->x(), point->y(), point->z());
      const Vec3f& n = point->normal;
      const ON_3dVector normal = matrix.TransformNormal(ON_3dVector(n.x(), n.y(), n.z()));
      point->position() = {place.x, place.y, place.z};
      point->normal = {normal.x, normal.y, normal.z};
    }
    list->transformCurve(matrix);
  }
}

int COffset_Grid::showPointList(COffset_PointList* list, bool show, bool onTop) {
  if (!list) return 0;
  auto* drawable = dynamic_cast<COpenGLPointList*>(drawables.find(list));
  if (!show) {
    drawables.remove(drawable);
    return 0;
  }
  if (!drawable) {
    drawable = static_cast<COpenGLPointList*>(
        drawables.add(std::make_unique<COpenGLPointList>(list, *this), true));
  }
  drawable->drawPass = onTop ? COpenGLEntity::kLastPass : 0;
  drawable->disableDepthTest = onTop;
  drawable->dirty = true;
  drawable->lineColour = list->isCurveFixed() ? kFixedCurveLine : kListLine;
  drawable->pointColour = kPointSpheres;
  drawable->lineWidth = lineWidth;
  // Being current overrides the colour for a fixed curve; a grid width of 4 is drawn as 8.
  if (list == m_currentList) {
    drawable->lineColour = kCurrentListLine;
    drawable->lineWidth = lineWidth + 4;
  }
  if (!pickEnabled) return 0;
  drawable->auxFlag = list != m_currentList && patches.depthTest;
  drawable->secondColour = kSecondColour;
  return list->count();
}
