#pragma once

#include <filesystem>
#include <iosfwd>

#include "kernel/base/colour_scale.h"
#include "kernel/surfnet/co_edge.h"
#include "kernel/surfnet/offset_grid.h"

class CFace;

namespace Qsn {

class Face;
class FaceFitting;
class Loop;

/// A grid that also keeps a face for every region that its lists enclose, with a patch fitted to
/// the mesh there, and has a text form.
class CSurfaceNet : public COffset_Grid {
 public:
  CSurfaceNet();
  ~CSurfaceNet() override;

  // Faces and their patches

  /// Rebuilds the patches of the faces that need it (or with `changedOnly` clear also those whose
  /// requested state changed; or of `face` alone), fitting each to the mesh, and makes neighbouring
  /// patches meet. True when the progress was cancelled; false also when nothing was done, and
  /// without `faceFitting`, with the reason in the diagnostics. A cancel leaves the faces it did
  /// not reach to the next update.
  virtual bool updateFaces(bool draft, bool changedOnly, Face* face = nullptr);
  /// The loops that `updateFaces` rebuilds, those of Blending faces last.
  std::vector<Loop*> collectLoopsToUpdate(bool changedOnly, const Face* face);
  /// False for none, a Ribbon face and a face without a patch.
  bool deleteFacePatch(Face* face);
  /// Shows the loop's patch in its face's drawable, coloured by the face's state.
  bool redisplayFace(Loop& loop);
  /// Gives the loop's face its trimmed face, and a drawable with `makeDrawable`; then matches the
  /// loop's sides with the trimming curves. False without a loop.
  bool setTrimmedFace(std::unique_ptr<CFace> trimmed, Loop& loop, bool makeDrawable);
  /// Finds the loop's co-edges anew: the stretches along one list between its corners, shared with
  /// the neighbour that runs along the same stretch, on their sides of the patches.
  bool recreateCoEdges(Loop& loop);
  /// Appends the patches of the faces that are not Ribbons; returns how many.
  int collectFaceSurfaces(MK::List<const iTorv::NurbsSurf*>& out) const;
  bool hasFixedCurves() const;
  /// Joins the trimmed faces into one skin and heals them, bending their surfaces to meet. Returns
  /// whether the healing succeeded.
  int makeSkin();
  const std::vector<std::unique_ptr<CCoEdge>>& coEdges() const { return m_coEdges; }
  /// The name of a face's drawable.
  static std::string drawableName(const Face& face);

  /// Also updates topology and patches after a point went.
  bool deletePointAtRay(const Point3f& rayPoint, const Vec3f& rayDirection,
                        double viewWidth) override;

  const FaceFitting* faceFitting = nullptr;  ///< Not owned.
  CColorCoding faceColourCoding;
  bool meshFitsOff = false;  ///< No mesh fits, seams or state colours.
  bool facesVisible = true;
  bool faceOutline = true;

  /// The newest first.
  const std::vector<std::unique_ptr<Face>>& faces() const { return m_faces; }
  bool hasFacePatches() const;
  bool deleteFace(const Face* face);
  /// Has every patch built anew, in this mode, at once with `update`.
  void resetFacePatches(int patchMode, bool update = false);
  void setTrimmedFitMode(int mode);

  /// Finds the loops that the lists form between their shared points. A loop that was there before
  /// keeps its face, and the faces of the others go, unless the progress cancels the search: then
  /// all stay and `modified` is left set. False when the net keeps no topology.
  /// `cycleNodeLists` receives the serials of the nodes of every cycle that was examined.
  bool updateTopology(MK::List<MK::List<int>>* cycleNodeLists = nullptr);

  /// Updates the patches afterwards with `updatePatches`.
  bool removePointList(COffset_PointList* list, bool updatePatches) override;
  int deleteAll() override;
  void transform(const ON_Xform& matrix) override;
  bool canEdit() override;

  /// Reals have six digits, and points in the same place become one. A tentative point of the
  /// current list is withdrawn first. False when the stream fails.
  bool write(std::ostream& out, bool keepSinglePointLists);
  /// Adds what a text of any version holds. False for a damaged one, with the reason in the
  /// diagnostics and the net as it was; one whose saved faces find no place in the net that its
  /// lists make is found damaged only after they are added, and then leaves an empty net empty.
  bool read(std::istream& in);
  /// False when the file cannot be opened or its text is damaged.
  bool open(const std::filesystem::path& path);

 private:
  /// True when the loop is a new one.
  bool findOrCreateLoop(const Loop& found);
  std::unique_ptr<CFace> fitTrimmedFace(Loop& loop, bool complex, double tol, bool draft,
                                        bool drawErrors);
  /// One loop of the update; false when it must stop the update.
  bool updateLoop(Loop& loop, bool draft, CProgress& reporter);
  /// A four-sided surface from the loop's side curves, fitted to the mesh; none for the Imprint
  /// branch, which attaches its face itself.
  std::unique_ptr<iTorv::NurbsSurf> buildSidePatch(Loop& loop, bool& stop);
  bool buildImprint(Loop& loop, bool& stop);
  void refreshSeams(const std::vector<Loop*>& loops, int iterations);
  void clearMarks(const std::vector<Loop*>& rebuilt, const std::vector<Loop*>& left);
  /// Drops the co-edges' references to loops that are gone, and co-edges without a loop.
  void pruneCoEdges();

  std::vector<std::unique_ptr<Face>> m_faces;
  std::vector<std::unique_ptr<CCoEdge>> m_coEdges;
};

}  // namespace Qsn
