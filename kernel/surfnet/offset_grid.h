#pragma once

#include <utility>
#include <vector>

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

/// The point lists on one mesh, with the undo steps of their edits. For one thread.
// TODO(COpenGLContainer): the drawables of the lists (showPointList), their colours and the marks.
// TODO(deletePointAtRay): picking, and the junction directions of a list that becomes current.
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
  PatchSettings patches;

 protected:
  COffset_PointList& adoptPointList(std::unique_ptr<COffset_PointList> list);

 private:
  class CUndoRemovePointList;

  std::vector<std::unique_ptr<COffset_PointList>> m_lists;
  std::vector<std::unique_ptr<UndoGridEdit>> m_undoSteps;
  COffset_PointList* m_currentList = nullptr;
  COffset_PointList* m_previousList = nullptr;
};
