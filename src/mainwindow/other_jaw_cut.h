#pragma once

#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "kernel/base/vertex.h"
#include "registration/iso_level_fit.h"
#include "volume/voxels.h"

class QObject;
class VoxelBlock;
class vtkImageData;
class vtkMapper;
class vtkPlane;
class vtkPolyData;

/// The other jaw cut away from the bone surface of the 3-D view, a little beyond where the rows of
/// teeth part: along the split's plane by a clipping plane of the surface's mapper, and where the
/// rows interlock along the split's surface, by a cut copy of the surface that the mapper shows
/// meanwhile. What the cut leaves is the case's side.
///
/// A cut along a surface is made on a worker thread: a bone surface of two million triangles takes
/// a second or more. Until it is done the mapper shows the surface whole, and nothing counts as
/// cut. The worker reads a copy of the voxels about the surface (`voxelsForCut`), taken when the
/// cut begins: the view makes its voxels anew when its resolution changes.
class OtherJawCut {
 public:
  /// `cut` is called on the GUI thread whenever a cut made on the worker has reached the mapper.
  explicit OtherJawCut(doFitMesh::OtherJaw other, std::function<void()> cut = {});
  /// Stops a cut that is being made and waits for it.
  ~OtherJawCut();
  OtherJawCut(const OtherJawCut&) = delete;
  OtherJawCut& operator=(const OtherJawCut&) = delete;

  /// Cuts what `mapper` shows, the bone surface of `ct` at `level`, once: a mapper cut before is
  /// given back whole, and a surface that the mapper was given since is cut anew. A cut that failed
  /// is not tried again until the mapper, its surface or the level changes. A cut along a
  /// surface is first moved clear of what the CT shows at that level, and past what it would leave
  /// floating of the other row (`pastFloatingPieces`). The surface is kept alive, and must stay
  /// unchanged, while the worker reads it; the CT is read here.
  void apply(vtkMapper& mapper, vtkImageData& ct, double level);
  /// Gives the mapper back whole, and drops a cut that is being made.
  void remove();
  /// While a mapper is cut.
  bool isApplied() const;
  /// While a cut is being made for the mapper. A cut that fails leaves it whole.
  bool isCutting() const;

  /// How far a point lies beyond the cut, into the other jaw; negative on the case's side.
  double beyond(const Point3d& point) const { return m_other.beyond(point); }
  /// The stretches of the line from `from` along the unit vector `along`, up to `length` mm, that
  /// lie on the case's side, nearest first, as distances along it.
  struct Stretch {
    double enter, leave;
  };
  std::vector<Stretch> keptStretches(const Point3d& from, const Vec3d& along, double length) const;

 private:
  /// What the worker makes: the cut surface as it was moved clear of the level, and the cut copy
  /// of the shown surface, closed where the cut passes through it.
  struct Made {
    HeightField surface;
    vtkSmartPointer<vtkPolyData> cut;
  };
  void startCut(vtkMapper& mapper, vtkSmartPointer<vtkPolyData> shown, vtkImageData& ct,
                double level);
  /// On the worker; nothing once `stop` is set.
  static std::optional<Made> cutAlong(vtkPolyData& shown, const VoxelBlock& voxels, double level,
                                      const doFitMesh::OtherJaw& given,
                                      const std::atomic<bool>& stop);
  /// With nothing where the cut failed.
  void finishCut(vtkPolyData* shown, double level, std::optional<Made> made);
  void stopWorker();

  /// As given, and as cut, at `m_level`.
  doFitMesh::OtherJaw m_given, m_other;
  std::optional<double> m_level;
  vtkSmartPointer<vtkPlane> m_plane;
  vtkWeakPointer<vtkMapper> m_mapper;
  /// Of a surface's cut: what the mapper showed, and what it shows instead.
  vtkSmartPointer<vtkPolyData> m_whole, m_cut;
  std::function<void()> m_onCut;
  /// The worker's result comes back through this, on the GUI thread.
  std::unique_ptr<QObject> m_receiver;
  std::thread m_worker;
  std::shared_ptr<std::atomic<bool>> m_stop;
  /// The surface for which a cut is being made, and at which level.
  vtkSmartPointer<vtkPolyData> m_pending;
  double m_pendingLevel = 0;
  /// What the last cut that failed was to cut: the surface as it was then, and the level.
  struct Failed {
    vtkWeakPointer<vtkPolyData> surface;
    vtkMTimeType modified = 0;
    double level = 0;
  };
  std::optional<Failed> m_failed;
  void recordFailure(vtkPolyData* shown, double level);
  bool failedBefore(vtkPolyData* shown, double level) const;
};

/// The voxels of a CT within a box, copied, and read trilinearly as the CT's would be: below every
/// level beyond the CT's voxels' centres.
class VoxelBlock {
 public:
  /// About the points from `low` to `high`, as far as the CT reaches.
  VoxelBlock(vtkImageData& ct, const Point3d& low, const Point3d& high);
  /// Within the box.
  double at(const Point3d& point) const;

 private:
  /// The CT's, and where the block lies in it.
  VoxelGrid m_grid;
  std::array<int, 3> m_first{}, m_size{};
  std::vector<std::int16_t> m_voxels;
};

/// What a cut of `shown` along `surface` reads of `ct`: over the surface's columns, as far up and
/// down as it is moved clear of the level, and past pieces of `shown`.
VoxelBlock voxelsForCut(vtkImageData& ct, const HeightField& surface, vtkPolyData& shown);

/// `surface` moved, column by column, out of what the CT shows at `level` where it passes through
/// that within a millimetre of its edge: to the nearer side, and half a millimetre beyond where the
/// run without it allows. A surface that keeps clear of the teeth as they show at a higher level
/// would otherwise cut the caps of the crowns that the bone surface shows a little outside them.
/// Left partly moved once `stop` is set.
HeightField clearOfLevel(const HeightField& surface, const VoxelBlock& ct, double level,
                         const std::atomic<bool>* stop = nullptr);

/// Where `surface` passes through what the CT shows at `level`, as triangles over its columns,
/// without the islands and holes of less than a square millimetre that the CT's noise and a metal
/// crown's streaks leave and the bone surface does not show.
vtkSmartPointer<vtkPolyData> cutFaceOf(const HeightField& surface, const VoxelBlock& ct,
                                       double level);

/// `surface`, by which `kept` was cut from a bone surface (`other` with that surface), moved past
/// what the cut left floating on the case's side: pieces of `kept` that reach the cut and lie
/// wholly within a few millimetres of it, other than its largest. Such a piece is a crown of the
/// other row that reaches past the split, cut from its row, and would stand before the case's
/// teeth; the case's own crowns run on into their jaw. Moved past it by the clearance, the cut
/// takes it away with its row, and a pick passes where it stood. Returns whether it moved; false
/// once `stop` is set.
bool pastFloatingPieces(HeightField& surface, vtkPolyData& kept, const doFitMesh::OtherJaw& other,
                        const std::atomic<bool>* stop = nullptr);

/// The part of `surface` on the case's side of `other`, cut through where it crosses it; its point
/// data as they were. Null once `stop` is set.
vtkSmartPointer<vtkPolyData> keptSideOf(vtkPolyData& surface, const doFitMesh::OtherJaw& other,
                                        const std::atomic<bool>* stop = nullptr);
