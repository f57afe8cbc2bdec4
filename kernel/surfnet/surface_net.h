#pragma once

#include <filesystem>
#include <iosfwd>

#include "kernel/surfnet/offset_grid.h"

namespace Qsn {

class Face;
class Loop;

/// A grid that also keeps a face for every region that its lists enclose, and has a text form.
// TODO(updateFaces): build the patches after `canEdit`, `resetFacePatches`, and `removePointList`
// with `updatePatches`. Until then no face has one.
class CSurfaceNet : public COffset_Grid {
 public:
  CSurfaceNet();
  ~CSurfaceNet() override;

  /// The newest first.
  const std::vector<std::unique_ptr<Face>>& faces() const { return m_faces; }
  bool hasFacePatches() const;
  bool deleteFace(const Face* face);
  /// Has every patch built anew, in this mode.
  void resetFacePatches(int patchMode);
  void setTrimmedFitMode(int mode);

  /// Finds the loops that the lists form between their shared points. A loop that was there before
  /// keeps its face, and the faces of the others go, unless the progress cancels the search: then
  /// all stay and `modified` is left set. False when the net keeps no topology.
  /// `cycleNodeLists` receives the serials of the nodes of every cycle that was examined.
  bool updateTopology(MK::List<MK::List<int>>* cycleNodeLists = nullptr);

  bool removePointList(COffset_PointList* list, bool updatePatches) override;
  int deleteAll() override;
  void transform(const ON_Xform& matrix) override;
  bool canEdit() override;

  /// Reals have six digits, and points in the same place become one. A tentative point of the
  /// current list is withdrawn first. False when the stream fails.
  bool write(std::ostream& out, bool keepSinglePointLists);
  /// Adds what a text of any version holds. False for a damaged one, with the reason in the
  /// diagnostics and the net as it was.
  bool read(std::istream& in);
  /// False when the file cannot be opened or its text is damaged.
  bool open(const std::filesystem::path& path);

 private:
  /// True when the loop is a new one.
  bool findOrCreateLoop(const Loop& found);

  std::vector<std::unique_ptr<Face>> m_faces;
};

}  // namespace Qsn
