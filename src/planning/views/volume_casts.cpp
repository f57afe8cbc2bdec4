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

}  // namespace

void VolumeCasts::deliver(CTarveluneView& view) {
  // The queue knows no cast in full: on a clock of its own, what was measured means nothing.
  if (m_queue.lastFullCastMs() == 0) m_estimatedFullMs = 0;
  const bool ownRequest = castingInPieces() && m_queue.render3DRequests() == m_askedAt;
  if (m_queue.drafting3D() && view.getRenderWindow()->GetInteractor()) {
    m_nextRow = -1;
    return draft(view, true);
  }
  if (ownRequest) return piece(view);
  m_nextRow = -1;
  if (m_estimatedFullMs <= kLongestSingleCastMs) return full(view);
  const int height = view.getRenderWindow()->GetSize()[1];
  m_nextRow = height;
  m_piecesMs = 0;
  m_rowsPerPiece =
      std::clamp(int(std::lround(double(height) * kPieceMs / double(m_estimatedFullMs))),
                 kFewestRows, std::max(height, 1));
  // The pieces refine a draft of the same state, not a finished picture of another.
  if (m_showsDraft) return piece(view);
  draft(view, false);
  continuePieces();
}

void VolumeCasts::draft(CTarveluneView& view, bool forInput) {
  // Coarse enough to take about a piece's time, and a tenth of the rays at the least.
  const float distance = std::max(CastVolumeMapper::kDraftImageSampleDistance,
                                  float(std::sqrt(double(m_estimatedFullMs) / double(kPieceMs))));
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
  // A draft tells what a cast in full costs where the view has changed since the last, as by a
  // zoom: the rays in full are `distance` squared times as many, the rest alike, so it is
  // estimated on the high side.
  if (forInput && took > 0) m_estimatedFullMs = qint64(double(took) * distance * distance);
}

void VolumeCasts::full(CTarveluneView& view) {
  castInDraft(view, false);
  const qint64 began = m_queue.now();
  view.renderView(true);
  m_estimatedFullMs = m_queue.now() - began;
  m_queue.fullCastTook(m_estimatedFullMs);
  m_showsDraft = false;
}

void VolumeCasts::piece(CTarveluneView& view) {
  const int* size = view.getRenderWindow()->GetSize();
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
  const qint64 took = m_queue.now() - began;
  camera.SetUseScissor(false);
  m_piecesMs += took;
  m_nextRow = bottom;
  if (took > 0) {
    m_rowsPerPiece = std::clamp(int(std::lround(double(rows) * kPieceMs / double(took))),
                                kFewestRows, std::max(size[1], kFewestRows));
  }
  if (m_nextRow > 0) return continuePieces();
  m_nextRow = -1;
  m_showsDraft = false;
  m_estimatedFullMs = m_piecesMs;
  m_queue.fullCastTook(m_piecesMs);
}

void VolumeCasts::continuePieces() {
  m_queue.request(Refresh::Render3D);
  m_askedAt = m_queue.render3DRequests();
}
