#include "planning/views/volume_casts.h"

#include <vtkCamera.h>
#include <vtkRect.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "planning/refresh_queue.h"
#include "views/view.h"
#include "volume/cast_volume_mapper.h"

namespace {

/// The CT's casts in `view` from now on are drafts with rays `imageSampleDistance` pixels apart,
/// or in full.
void castInDraft(CTarveluneView& view, bool draft, float imageSampleDistance = 1.0f) {
  vtkVolumeCollection& volumes = *view.getRenderer()->GetVolumes();
  vtkCollectionSimpleIterator at;
  volumes.InitTraversal(at);
  while (vtkVolume* volume = volumes.GetNextVolume(at)) {
    if (auto* mapper = CastVolumeMapper::SafeDownCast(volume->GetMapper()))
      mapper->setDraft(draft, imageSampleDistance);
  }
}

/// The share of a cast in full's rays that a cast with rays `distance` pixels apart casts in a
/// view of `size`.
double shareOfRays(const int* size, double distance) {
  const double inFull = std::max(1.0, double(size[0]) * double(size[1]));
  return std::ceil(size[0] / distance) * std::ceil(size[1] / distance) / inFull;
}

/// The view peeled its translucent meshes and the volume in layers at its last render. Each layer
/// is cast over the whole view, whatever band the camera asks for.
bool peels(CTarveluneView& view) { return view.getRenderer()->GetLastRenderingUsedDepthPeeling(); }

}  // namespace

void VolumeCasts::deliver(CTarveluneView& view) {
  // The queue knows no cast in full: on a clock of its own, what was measured means nothing.
  if (m_queue.lastFullCastMs() == 0) m_cost = {};
  if (peels(view) != m_peeled) {
    m_peeled = !m_peeled;
    m_cost = {0, m_cost.fullMs()};
  }
  const bool ownRequest = castingInPieces() && m_queue.continues3D();
  if (m_queue.drafting3D() && view.getRenderWindow()->GetInteractor()) {
    m_nextRow = -1;
    return draft(view, true);
  }
  if (ownRequest) return piece(view);
  m_nextRow = -1;
  if (m_cost.fullMs() <= kLongestSingleCastMs || !beginPieces(view)) full(view);
}

void VolumeCasts::draft(CTarveluneView& view, bool forInput) {
  // Coarse enough for its rays to take about a piece's time, and a tenth of the rays at the least.
  const double raysMs = std::max(raysPerPieceMs(), double(kPieceMs) / 2);
  const float distance = std::max(CastVolumeMapper::kDraftImageSampleDistance,
                                  float(std::sqrt(m_cost.raysMs / raysMs)));
  // Drawn at the interactor's rate; the rate that the camera's style keeps comes back after it.
  vtkRenderWindow& window = *view.getRenderWindow();
  const double rate = window.GetDesiredUpdateRate();
  if (vtkRenderWindowInteractor* interactor = window.GetInteractor())
    window.SetDesiredUpdateRate(interactor->GetDesiredUpdateRate());
  castInDraft(view, true, distance);
  const qint64 began = m_queue.now();
  view.renderView(true);
  const qint64 took = m_queue.now() - began;
  // Any other render, as a picture taken of the view, is in full.
  castInDraft(view, false);
  window.SetDesiredUpdateRate(rate);
  m_showsDraft = true;
  // A draft tells what the rays of a cast in full cost where the view has changed since the last,
  // as by a zoom: they are its own rays' time over their share. At least half of its time is
  // taken for rays, so that a part that no band cuts, measured high, never has a long cast
  // estimated short.
  if (forInput && took > 0) {
    const double fixed = std::min(m_cost.fixedMs, double(took) / 2);
    m_cost.raysMs = (double(took) - fixed) / shareOfRays(window.GetSize(), distance);
  }
}

void VolumeCasts::full(CTarveluneView& view) {
  castInDraft(view, false);
  const qint64 began = m_queue.now();
  view.renderView(true);
  const double took = double(m_queue.now() - began);
  // A whole cast costs no less than the part of a render that no band cuts.
  m_cost.fixedMs = std::min(m_cost.fixedMs, took);
  m_cost.raysMs = took - m_cost.fixedMs;
  m_queue.fullCastTook(qint64(took));
  m_showsDraft = false;
}

double VolumeCasts::raysPerPieceMs() const {
  const double fixed = m_cost.fixedMs;
  // A piece's rays take half as long again as the part that it repeats, or at the least as long,
  // so that the pieces cost at most twice a cast in full; no piece is meant to hold the window for
  // longer than `kLongestPieceMs`.
  const double rays =
      std::min(std::max(double(kPieceMs) - fixed, 1.5 * fixed), kLongestPieceMs - fixed);
  return rays < fixed ? 0.0 : rays;
}

bool VolumeCasts::beginPieces(CTarveluneView& view) {
  if (m_peeled) return false;
  // Where the rays cost more than twice the part that no band cuts, that part may have shrunk
  // since it was measured: the first piece measures it again.
  if (raysPerPieceMs() <= 0 && m_cost.raysMs < 2 * m_cost.fixedMs) return false;
  // The first piece is the top row: it measures the part that every piece repeats.
  m_nextRow = view.getRenderWindow()->GetSize()[1];
  m_rowsPerPiece = 1;
  m_measuring = true;
  m_rowsMeasured = 0;
  m_piecesRaysMs = 0;
  // The pieces refine a draft of the same state, not a finished picture of another.
  if (m_showsDraft) {
    piece(view);
    return true;
  }
  draft(view, false);
  continuePieces();
  return true;
}

void VolumeCasts::piece(CTarveluneView& view) {
  const int* size = view.getRenderWindow()->GetSize();
  const int height = std::max(size[1], 1);
  const bool measuring = std::exchange(m_measuring, false);
  const int rows = std::clamp(m_rowsPerPiece, 1, std::max(m_nextRow, 1));
  const int bottom = std::max(m_nextRow - rows, 0);
  vtkCamera& camera = *view.getRenderer()->GetActiveCamera();
  // Only the band is cleared and cast; the rest of the picture stays as it was. The camera
  // forgets the band after one render.
  camera.SetUseScissor(true);
  camera.SetScissorRect(vtkRecti(0, bottom, size[0], m_nextRow - bottom));
  castInDraft(view, false);
  const qint64 began = m_queue.now();
  view.renderView(true);
  const double took = double(m_queue.now() - began);
  camera.SetUseScissor(false);
  m_nextRow = bottom;
  if (measuring) {
    // Less the rays of its row, by the estimate; the least of the rows measured.
    const double fixed = std::max(0.0, took - m_cost.raysMs / height);
    m_cost.fixedMs = m_rowsMeasured++ == 0 ? fixed : std::min(m_cost.fixedMs, fixed);
    m_piecesRaysMs += took - fixed;
  } else {
    m_piecesRaysMs += std::max(0.0, took - m_cost.fixedMs);
  }
  if (m_nextRow > 0) {
    const double raysMs = peels(view) ? 0.0 : raysPerPieceMs();
    if (measuring && raysMs <= 0 && m_rowsMeasured < kMeasuredRows) {
      // Pieces would not pay: measured again, as a loaded machine may have held up that render.
      m_measuring = true;
      m_rowsPerPiece = 1;
    } else if (raysMs <= 0) {
      // A band costs about as much as the whole: the rest is cast in one.
      m_rowsPerPiece = m_nextRow;
    } else {
      // Sized by the rays' time of the piece before, or, after a row measured, by the estimate.
      const double rowMs =
          measuring ? m_cost.raysMs / height : std::max(took - m_cost.fixedMs, 1.0) / double(rows);
      m_rowsPerPiece = std::clamp(int(std::lround(raysMs / std::max(rowMs, 1e-3))),
                                  (height + kMostPieces - 1) / kMostPieces, m_nextRow);
    }
    return continuePieces();
  }
  m_nextRow = -1;
  m_showsDraft = false;
  m_cost.raysMs = m_piecesRaysMs;
  m_queue.fullCastTook(qint64(m_cost.fullMs()));
}

void VolumeCasts::continuePieces() { m_queue.continue3D(); }
