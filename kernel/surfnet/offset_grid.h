#pragma once

#include <utility>
#include <vector>

#include "kernel/surfnet/drawables.h"
#include "kernel/surfnet/point_list.h"

class CProgress;

/// One edit of a grid, which can take itself back.
class UndoGridEdit {
 public:
  virtual ~UndoGridEdit() = default;
  virtual void undo(COffset_Grid& grid) = 0;
};

/// How a net makes the patches of its faces. Its text keeps all but the last two.
struct PatchSettings {
  enum PatchMode { kFromMesh = 0, kCoonsFromPolylines = 1, kPlainCoons = 2 };
  enum SurfaceMode { kDraftUpdates = 1, kNoUpdates = 2 };

  /// A mode outside 0 to 3 is stored, and leaves the two switches as they were.
  void setPatchMode(int mode) {
    patchMode = mode;
    if (mode < kFromMesh || mode > 3) return;
    coonsFromPolylines = mode == kCoonsFromPolylines;
    plainCoons = mode == kPlainCoons;
  }

  int patchMode = kFromMesh;
  bool coonsFromPolylines = false;  ///< Patches from the four polylines round a face.
  bool plainCoons = false;
  int patchDegree = 5;
  int approxSize = 100;
  double fitTolerance = 0.1;
  int surfaceMode = kDraftUpdates;
  int trimmedFitMode = 2;
  bool depthTest = false;
  double netParamA = 0.01;
  double netParamB = 0.1;
  double netParamC = 0.5;
  bool fitFlagA = false;
  bool fitFlagB = true;
  bool simplifyPatches = false;
  bool approxFlag = true;
};

/// The ray query that picking asks of a mesh: the first hit, or with `nearest` the one nearest to
/// the ray's point, copied into `point`. `withFallback` (without `nearest`) looks again near the
/// facets along the ray and then beyond the mesh's boundary. `hitCount` receives the number of
/// hits.
bool pickMeshAlongRay(const Mesh::CBaseMesh& mesh, const Point3f& rayPoint, const Vec3f& direction,
                      Quellorn::CGridPoint& point, bool bothSides, bool nearest, bool withFallback,
                      int* hitCount = nullptr);

/// The distance of a point from a line through `linePoint` along the unit `direction`.
float distanceToLine(const Point3f& point, const Point3f& linePoint, const Vec3f& direction);

/// The point lists on one mesh, with the undo steps of their edits and the drawables that show
/// them. For one thread.
class COffset_Grid {
 public:
  explicit COffset_Grid(const Mesh::CBaseMesh* onMesh = nullptr) : mesh(onMesh) {}
  COffset_Grid(const COffset_Grid&) = delete;
  COffset_Grid& operator=(const COffset_Grid&) = delete;
  virtual ~COffset_Grid() = default;

  /// Appends an empty list.
  COffset_PointList& addPointList();
  int listCount() const { return static_cast<int>(m_lists.size()); }
  const std::vector<std::unique_ptr<COffset_PointList>>& lists() const { return m_lists; }
  /// Indices wrap once, up to twice the count. Null for any other.
  COffset_PointList* getPointList(int index) const;
  int indexOf(const COffset_PointList* list) const;

  COffset_PointList* currentList() const { return m_currentList; }
  COffset_PointList* previousList() const { return m_previousList; }
  /// False when it is current already.
  bool setCurrentPointList(COffset_PointList* list);
  bool selectPointList(int index);

  /// The list lives on in the undo step. False when it is not one of the grid's.
  virtual bool removePointList(COffset_PointList* list, bool updatePatches);
  /// Returns how many went.
  int removeSinglePointLists();
  /// Deletes all lists and undo steps, and returns the former number of lists.
  virtual int deleteAll();

  void pushUndo(std::unique_ptr<UndoGridEdit> step);
  /// Takes back the newest step; false without one.
  bool undoLastEdit();

  /// In ascending order of their coordinates, and one for each position. Without `all`, only those
  /// of lists whose curve is not fixed.
  MK::List<GridPointPtr> collectPoints(bool all) const;
  /// The nearest point of all lists that is closer than `radius`, or null.
  Quellorn::CGridPoint* findNearestPoint(const Point3f& position, double radius) const;
  /// Replaces the first of each pair by the second, in every list. True when no point is left over.
  bool substitutePoints(std::span<const std::pair<GridPointPtr, GridPointPtr>> pairs);
  /// Counts the uses by the grid's present lists alone.
  void recountPointUses();
  /// Moves points, normals and curves.
  virtual void transform(const ON_Xform& matrix);

  virtual bool canEdit() { return !locked && mesh; }

  // Picking. A view's world width is the model length across it, which sets the pick tolerance to
  // 1/75 of it; a width of 0 or less leaves the tolerance as it is.

  /// Fills `point` with the mesh's hit along the ray (on `pickPlane` first, where set), or snaps it
  /// to the nearest point of the lists within the tolerance. A far pick counts with `acceptFar`;
  /// `noSnap` takes the hit as it is.
  bool pickOnMesh(const Point3f& rayPoint, const Vec3f& rayDirection, double viewWidth,
                  Quellorn::CGridPoint& point, bool acceptFar, bool noSnap, bool nearestHit);
  /// Deletes the point that a ray picks. False on a locked grid, without a mesh, with picking off,
  /// and where no point is picked or it cannot be deleted.
  virtual bool deletePointAtRay(const Point3f& rayPoint, const Vec3f& rayDirection,
                                double viewWidth);
  /// Deletes the point of the current list, or else of any list, within the tolerance. An emptied
  /// list goes, with an undo step. False for a list whose curve is fixed.
  bool removePointNear(const Point3f& position);
  /// The nearest point of all lists within `tolerance`, and its list; `nearestBeyond` receives the
  /// nearest point beyond it when none lies within.
  Quellorn::CGridPoint* findNearPoint(const Point3f& position, double tolerance,
                                      COffset_PointList** list, bool skipCurrent,
                                      Quellorn::CGridPoint** nearestBeyond = nullptr) const;
  /// The first point within the pick tolerance of each list, and of those the nearest.
  Quellorn::CGridPoint* nearPoint(const Point3f& position,
                                  COffset_PointList** list = nullptr) const;

  // The two directions at a point where lists meet, as a patch across them needs them.

  /// Runs `updatePointDirections` over the list's points; returns for how many it held.
  int updateJunctionDirections(COffset_PointList* list);
  bool updatePointDirections(const Quellorn::CGridPoint& point);
  /// Both directions across the current list at the point, from its neighbours and its normal.
  bool alignPointDirections(const Quellorn::CGridPoint& point);
  /// At most one direction stays active: the one along which the ending list arrives.
  bool adjustTJunction(const Quellorn::CGridPoint& point);
  bool releaseCrossing(const Quellorn::CGridPoint& point);
  /// The unit direction in which a list that ends at a T-junction runs into it.
  bool arrivalDirection(const Quellorn::CGridPoint& point, Vec3f& direction) const;
  /// Inside one list and at an end of another.
  bool isTJunction(const Quellorn::CGridPoint& point) const;
  /// Inside two lists.
  bool isCrossing(const Quellorn::CGridPoint& point) const;

  // Drawables

  /// Creates, updates or, without `show`, removes the drawable of a list; on top it has the last
  /// pass and no depth test. Returns the list's number of points, 0 with picking off or for null.
  int showPointList(COffset_PointList* list, bool show, bool onTop);
  int showCurrentPointList(bool show) { return showPointList(currentList(), show, true); }
  /// Called after a point left a list.
  virtual void pointRemoved(const Quellorn::CGridPoint& /*point*/) {}
  /// Keeps a point that left every list; false for null.
  bool keepRemovedVertex(const GridPointPtr& point);
  const std::vector<GridPointPtr>& removedVertices() const { return m_removedVertices; }

  const Mesh::CBaseMesh* mesh;
  CProgress* progress = nullptr;
  bool insertEnabled = true;
  /// A closed list stays closed when a point is inserted or a tentative one withdrawn.
  bool autoClose = false;
  bool locked = false;
  /// The net looks for loops, and its text has the version that keeps them.
  bool withTopology = true;
  /// A list was removed or the net was read, since the last search for loops.
  bool modified = false;
  double pickTolerance = 1;
  bool pickEnabled = true;
  /// Where set, picks look for the mesh near this plane (its point and normal) first.
  const Mesh::CBaseHitInfo* pickPlane = nullptr;
  Point3f lastPick;
  const Quellorn::CGridPoint* selectedPoint = nullptr;
  const Quellorn::CGridPoint* segmentPoint = nullptr;
  const Quellorn::CGridPoint* markedVertex = nullptr;
  int lineWidth = 4;
  PatchSettings patches;
  COpenGLContainer drawables;

 protected:
  COffset_PointList& adoptPointList(std::unique_ptr<COffset_PointList> list);

 private:
  class CUndoRemovePointList;

  std::vector<std::unique_ptr<COffset_PointList>> m_lists;
  std::vector<std::unique_ptr<UndoGridEdit>> m_undoSteps;
  std::vector<GridPointPtr> m_removedVertices;
  COffset_PointList* m_currentList = nullptr;
  COffset_PointList* m_previousList = nullptr;
};
