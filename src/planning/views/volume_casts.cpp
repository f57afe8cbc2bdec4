#include "planning/views/volume_casts.h"

#include <vtkCamera.h>
#include <vtkCuller.h>
#include <vtkCullerCollection.h>
#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkProp.h>
#include <vtkPropCollection.h>
#include <vtkRect.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkVolume.h>
#include <vtkVolumeCollection.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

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

/// `view` shows a CT, whose rays a render casts.
bool showsVolume(CTarveluneView& view) {
  vtkVolumeCollection& volumes = *view.getRenderer()->GetVolumes();
  vtkCollectionSimpleIterator at;
  volumes.InitTraversal(at);
  while (vtkVolume* volume = volumes.GetNextVolume(at)) {
    if (volume->GetVisibility()) return true;
  }
  return false;
}

/// The share of a cast in full's rays that a cast with rays `distance` pixels apart casts in a
/// view of `size`.
double shareOfRays(const int* size, double distance) {
  const double inFull = std::max(1.0, double(size[0]) * double(size[1]));
  return std::ceil(size[0] / distance) * std::ceil(size[1] / distance) / inFull;
}

/// What a ray of a draft whose rays lie `distance` pixels apart costs, in rays of a cast in full:
/// its neighbours' samples lie further apart in the volume's texture. Measured on the phantom's CT
/// in a software renderer: 1.3 at 3.2 pixels, 1.5 at 4, 1.7 at 8, 1.8 at 16; a little over them.
double coarseRayCost(double distance) { return 1.0 + 0.25 * std::log2(std::max(distance, 1.0)); }

/// The view peeled its translucent meshes and the volume in layers at its last render. Each layer
/// is cast over the whole view, whatever band the camera's scissor asks for, but only over the
/// renderer's viewport.
bool peels(CTarveluneView& view) { return view.getRenderer()->GetLastRenderingUsedDepthPeeling(); }

/// While it lives, `renderer` covers only the rows from `bottom` up to `top` of a window `height`
/// rows high, and its camera shows there what the whole view shows in those rows: the same width,
/// a share of the height, its middle moved to the band's.
class ViewportBand {
 public:
  ViewportBand(vtkRenderer& renderer, int bottom, int top, int height)
      : m_renderer(renderer), m_camera(*renderer.GetActiveCamera()) {
    renderer.GetViewport(m_viewport);
    m_camera.GetWindowCenter(m_centre);
    m_angle = m_camera.GetViewAngle();
    m_scale = m_camera.GetParallelScale();
    const double share = double(top - bottom) / height;
    // Where the band's middle lies in the view's height, from -1 at its bottom to 1 at its top,
    // and in the band's own height.
    const double middle = m_centre[1] - 1.0 + double(bottom + top) / height;
    m_camera.SetWindowCenter(m_centre[0], middle / share);
    // A horizontal view angle keeps the width by itself; the height follows the band's shape.
    if (m_camera.GetParallelProjection()) {
      m_camera.SetParallelScale(m_scale * share);
    } else if (!m_camera.GetUseHorizontalViewAngle()) {
      const double half = std::atan(std::tan(m_angle * kRadiansPerDegree / 2) * share);
      m_camera.SetViewAngle(2 * half / kRadiansPerDegree);
    }
    renderer.SetViewport(m_viewport[0], double(bottom) / height, m_viewport[2],
                         double(top) / height);
    // The cullers, judging props by the band's frustum, leave out of a band meshes that the whole
    // view peels, and the volume's layers there come out otherwise: each band peels what the
    // whole does.
    vtkCullerCollection& cullers = *renderer.GetCullers();
    vtkCollectionSimpleIterator at;
    cullers.InitTraversal(at);
    while (vtkCuller* culler = cullers.GetNextCuller(at)) m_cullers.emplace_back(culler);
    cullers.RemoveAllItems();
  }
  ~ViewportBand() {
    for (const vtkSmartPointer<vtkCuller>& culler : m_cullers) m_renderer.AddCuller(culler);
    m_renderer.SetViewport(m_viewport);
    m_camera.SetWindowCenter(m_centre[0], m_centre[1]);
    m_camera.SetViewAngle(m_angle);
    m_camera.SetParallelScale(m_scale);
  }
  ViewportBand(const ViewportBand&) = delete;
  ViewportBand& operator=(const ViewportBand&) = delete;

 private:
  static constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  vtkRenderer& m_renderer;
  vtkCamera& m_camera;
  double m_viewport[4];
  double m_centre[2];
  double m_angle, m_scale;
  std::vector<vtkSmartPointer<vtkCuller>> m_cullers;
};

/// The props of `renderer` drawn over the scene in the coordinates of its viewport, as labels are,
/// that are shown now.
std::vector<vtkProp*> shownOverlays(vtkRenderer& renderer) {
  std::vector<vtkProp*> overlays;
  vtkPropCollection& props = *renderer.GetViewProps();
  vtkCollectionSimpleIterator at;
  props.InitTraversal(at);
  while (vtkProp* prop = props.GetNextProp(at)) {
    if (prop->GetVisibility() && prop->IsA("vtkActor2D")) overlays.push_back(prop);
  }
  return overlays;
}

/// Hides `props` while it lives.
class Hidden {
 public:
  explicit Hidden(std::vector<vtkProp*> props) : m_props(std::move(props)) {
    for (vtkProp* prop : m_props) prop->VisibilityOff();
  }
  ~Hidden() {
    for (vtkProp* prop : m_props) prop->VisibilityOn();
  }
  Hidden(const Hidden&) = delete;
  Hidden& operator=(const Hidden&) = delete;

  bool empty() const { return m_props.empty(); }

 private:
  std::vector<vtkProp*> m_props;
};

/// Draws the overlays of `view` over its picture as it stands, nothing else.
void drawOverlays(CTarveluneView& view) {
  vtkRenderer& renderer = *view.getRenderer();
  std::vector<vtkProp*> scene;
  vtkPropCollection& props = *renderer.GetViewProps();
  vtkCollectionSimpleIterator at;
  props.InitTraversal(at);
  while (vtkProp* prop = props.GetNextProp(at)) {
    if (prop->GetVisibility() && !prop->IsA("vtkActor2D")) scene.push_back(prop);
  }
  const Hidden hidden(std::move(scene));
  const int erase = renderer.GetErase();
  renderer.EraseOff();
  view.renderView(true);
  renderer.SetErase(erase);
}

}  // namespace

void VolumeCasts::deliver(CTarveluneView& view) {
  // The queue knows no cast in full: on a clock of its own, what was measured means nothing.
  if (m_queue.lastFullCastMs() == 0) {
    m_cost = {};
    m_samples = 0;
    m_lastFull = {};
    m_repeatsMs.clear();
    m_fullCastsMs.clear();
    m_prices.clear();
    m_lastDraft.reset();
  }
  // The overlays drawn alone after the pieces of a view that peels peel nothing.
  if (!std::exchange(m_overlaidLast, false) && peels(view) != m_peeled) {
    m_peeled = !m_peeled;
    m_cost = {0, m_cost.fullMs()};
    m_repeatsMs.clear();
    m_prices.clear();
    m_lastDraft.reset();
  }
  // A view resized since its last render, as one maximised or restored, has no picture to draw a
  // draft over: it is cast in full at once, in pieces where that is slow.
  const bool resized = m_size[0] > 0 && sizeOf(view) != m_size;
  followSize(view);
  // With the CT hidden a render draws the meshes alone, at once: what it takes tells nothing of
  // the casts that showing the CT again brings: those are sized by the casts before it.
  if (!showsVolume(view)) {
    m_nextRow = -1;
    m_showsDraft = m_overlaysHidden = false;
    const qint64 began = m_queue.now();
    view.renderView(true);
    // Meanwhile the input and a fit's passes are paced by what the view takes now: by the casts
    // before, seconds long, a fit showed a pass once in four of them. Never 0, which tells of a
    // clock that has measured nothing.
    m_queue.fullCastTook(std::max<qint64>(1, m_queue.now() - began));
    m_hiddenLast = true;
    return;
  }
  // Shown again, input that comes during its first casts is drawn in draft by the casts before.
  if (std::exchange(m_hiddenLast, false)) m_queue.fullCastTook(qint64(std::ceil(m_cost.fullMs())));
  followView(view);
  const bool ownRequest = castingInPieces() && m_queue.continues3D();
  if (m_queue.drafting3D() && view.getRenderWindow()->GetInteractor()) {
    m_nextRow = -1;
    return draft(view, true);
  }
  if (ownRequest) return piece(view);
  // A coarse draft of the whole comes before the pieces only over a finished picture of other
  // state at the view's size, and not after input: a release is cast in full straight away, and
  // pieces that it began, begun again from the top, are no finished picture.
  const bool draftFirst =
      !m_showsDraft && !castingInPieces() && !m_queue.inputBefore3D() && !resized;
  m_nextRow = -1;
  if (m_cost.fullMs() > kLongestSingleCastMs && beginPieces(view, draftFirst)) return;
  // A cast longer than a draft is meant to take, where no draft has told yet what it repeats
  // beside its rays: a draft of the same state before it measures that, so that the drafts for the
  // input after it keep to their share. A quicker one's drafts are short whatever they repeat, and
  // one drawn before it would only show the view coarse for a moment. Not after input, whose end,
  // as a release, is drawn in full at once.
  if (!m_showsDraft && !draftRepeatsMs() && m_cost.fullMs() > kPieceMs &&
      !m_queue.inputBefore3D() && !resized)
    draft(view, false);
  full(view);
}

void VolumeCasts::followSize(CTarveluneView& view) {
  const int* size = view.getRenderWindow()->GetSize();
  // A window not laid out yet, or minimised, tells nothing of the size that the view comes back at.
  if (size[0] <= 0 || size[1] <= 0) return;
  // A render covers each pixel: its rays, the buffers that it clears and the meshes that it fills,
  // so a view four times the size, as one maximised, takes about four times as long. Unscaled, its
  // first render was taken for one as quick as before and cast whole at once, for seconds.
  const double grown = grownSinceLastRender(view);
  m_size = {size[0], size[1]};
  if (grown == 1.0) return;
  m_cost.fixedMs *= grown;
  m_cost.raysMs *= grown;
  for (std::vector<double>* kept : {&m_fullCastsMs, &m_repeatsMs})
    for (double& ms : *kept) ms *= grown;
  m_lastFull.ms *= grown;
}

void VolumeCasts::followView(CTarveluneView& view) {
  // Where no ray meets the CT a render costs next to nothing, which tells nothing of the next.
  const double samples = m_raySamples.of(*view.getRenderer());
  if (samples <= 0) return;
  const Size size = sizeOf(view);
  if (m_samples > 0) m_cost.raysMs *= raysShare(samples, size, m_samples, m_samplesSize);
  m_samples = samples;
  m_samplesSize = size;
}

VolumeCasts::Size VolumeCasts::sizeOf(CTarveluneView& view) {
  const int* size = view.getRenderWindow()->GetSize();
  return {size[0], size[1]};
}

double VolumeCasts::raysShare(double samples, const Size& size, double then,
                              const Size& thenSize) const {
  if (samples <= 0 || then <= 0) return 1.0;
  if (size == thenSize) {
    const std::optional<double> now = m_prices.pricedRaysMs(samples, size);
    const std::optional<double> before = m_prices.pricedRaysMs(then, size);
    if (now && before && *before > 0) return *now / *before;
  }
  return samples / then;
}

double VolumeCasts::grownSinceLastRender(CTarveluneView& view) const {
  const int* size = view.getRenderWindow()->GetSize();
  if (size[0] <= 0 || size[1] <= 0 || m_size[0] <= 0 || m_size[1] <= 0) return 1.0;
  return double(size[0]) * size[1] / (double(m_size[0]) * m_size[1]);
}

qint64 VolumeCasts::fullCastEstimateMs(CTarveluneView& view) const {
  // With the CT hidden a render draws meshes alone, which the queue has timed itself.
  if (m_queue.lastFullCastMs() == 0 || !showsVolume(view)) return 0;
  const double samples = m_raySamples.of(*view.getRenderer());
  const Size size = sizeOf(view);
  const auto scaled = [&](double raysMs, double then, const Size& thenSize) {
    return m_cost.fixedMs + raysMs * raysShare(samples, size, then, thenSize);
  };
  // By the drafts since as well as by the last cast in full: a draft's rays, coarser, are judged
  // by a model of their cost, which may have them cheap.
  const double byLastFull =
      scaled(std::max(0.0, m_lastFull.ms - m_cost.fixedMs), m_lastFull.samples, m_lastFull.size);
  // At the view's size now: the queue asks before the render after a resize, which scales what
  // was measured, has begun. Judged by its size before, a view grown by a drag of the splitter
  // beside it was cast whole while the button was held.
  return qint64(std::ceil(grownSinceLastRender(view) *
                          std::max(scaled(m_cost.raysMs, m_samples, m_samplesSize), byLastFull)));
}

void VolumeCasts::draft(CTarveluneView& view, bool forInput) {
  const float distance = draftImageSampleDistance();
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
  const double rays = coarseRayCost(distance) * shareOfRays(window.GetSize(), distance);
  // The cast in full of the same state that follows tells what the draft repeated beside its rays.
  m_lastDraft.reset();
  if (took > 0) m_lastDraft = Draft{double(took), rays, scaleOf(view)};
  // The rays' samples tell what a cast in full costs as the view changes, as by a zoom. Drafts
  // that took far longer than that estimate gave them, beside the part that they repeat, tell
  // that the rays cost more a sample than the last cast in full said, as on a machine that has
  // grown busier: their time less what they repeat, over their rays' share at their cost, at
  // least a quarter of their time taken for rays. One alone may have been held up: only the
  // second of two in a row, at the lesser of their costs. A quicker one tells nothing more, nor
  // one whose repeated part nothing has measured: a coarse draft's rays take a few milliseconds on
  // a clock of whole ones beside that part, and taken for the estimate they put a cast of some
  // 60 ms over the 500 from which a cast goes in pieces, and drew every step of a zoom in draft.
  if (const std::optional<double> repeats = draftRepeatsMs(); forInput && took > 0) {
    const double repeated = std::max(m_cost.fixedMs, repeats.value_or(0.0));
    const bool known = repeats || m_cost.fixedMs > 0;
    const double raysMs = (double(took) - std::min(repeated, 0.75 * double(took))) / rays;
    if (!known || double(took) <= 2 * (repeated + rays * m_cost.raysMs) + 1) {
      m_dearDraftRaysMs.reset();
    } else if (!m_dearDraftRaysMs) {
      m_dearDraftRaysMs = raysMs;
    } else {
      m_cost.raysMs = std::min(*m_dearDraftRaysMs, raysMs);
      m_dearDraftRaysMs.reset();
    }
  }
}

void VolumeCasts::full(CTarveluneView& view) {
  m_dearDraftRaysMs.reset();
  castInDraft(view, false);
  const qint64 began = m_queue.now();
  view.renderView(true);
  const double took = double(m_queue.now() - began);
  // A whole cast costs no less than the part of a render that no band cuts.
  m_cost.fixedMs = std::min(m_cost.fixedMs, took);
  m_cost.raysMs = took - m_cost.fixedMs;
  fullCastTook(view, took);
  m_showsDraft = false;
}

VolumeCasts::Scale VolumeCasts::scaleOf(CTarveluneView& view) {
  const int* size = view.getRenderWindow()->GetSize();
  vtkCamera& camera = *view.getRenderer()->GetActiveCamera();
  return {size[0],
          size[1],
          camera.GetParallelProjection() != 0,
          camera.GetParallelScale(),
          camera.GetViewAngle(),
          camera.GetDistance()};
}

bool VolumeCasts::Scale::operator==(const Scale& other) const {
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-3 * std::abs(b); };
  return width == other.width && height == other.height && parallel == other.parallel &&
         near(parallelScale, other.parallelScale) && near(viewAngle, other.viewAngle) &&
         near(distance, other.distance);
}

void VolumeCasts::fullCastTook(CTarveluneView& view, double ms) {
  m_queue.fullCastTook(qint64(ms));
  m_lastFull = {ms, m_samples, m_samplesSize};
  m_prices.price(m_samples, m_samplesSize, ms - m_cost.fixedMs);
  const Scale scale = scaleOf(view);
  if (!(scale == m_kept)) {
    // What a draft repeats covers the view whatever its zoom; the rays follow the zoom.
    if (scale.width != m_kept.width || scale.height != m_kept.height) m_repeatsMs.clear();
    m_fullCastsMs.clear();
    m_kept = scale;
  }
  if (m_fullCastsMs.size() == kKept) m_fullCastsMs.erase(m_fullCastsMs.begin());
  m_fullCastsMs.push_back(ms);
  // A draft of the same state before it, at the same zoom: its time less its rays at the cost
  // that the least cast gives them, so that a cast held up, which makes them dearer, does not
  // leave the part that it repeats too small.
  if (m_lastDraft && m_lastDraft->scale == scale) {
    const double raysMs = std::max(0.0, leastFullCastMs() - m_cost.fixedMs);
    if (m_repeatsMs.size() == kKept) m_repeatsMs.erase(m_repeatsMs.begin());
    m_repeatsMs.push_back(std::max(0.0, m_lastDraft->tookMs - m_lastDraft->rays * raysMs));
  }
  m_lastDraft.reset();
}

double VolumeCasts::leastFullCastMs() const {
  return m_fullCastsMs.empty() ? 0.0 : std::ranges::min(m_fullCastsMs);
}

std::optional<double> VolumeCasts::draftRepeatsMs() const {
  // One held up makes its part larger.
  if (m_repeatsMs.empty()) return std::nullopt;
  return std::ranges::min(m_repeatsMs);
}

float VolumeCasts::draftImageSampleDistance() const {
  // Coarse enough for its rays to take about a piece's time, and within a tenth of a cast in full
  // beside the part that every draft repeats: the view's buffers and the meshes that a peeling
  // view peels over the whole view, whatever the volume's rays. A share under a tenth leaves room
  // for the estimate's error.
  constexpr double kShareOfFull = 0.09;
  // Where no draft has told what it repeats yet, half of its share is left for that.
  const double repeated =
      std::max(m_cost.fixedMs, draftRepeatsMs().value_or(leastFullCastMs() * kShareOfFull / 2));
  // Of the least of the last casts in full measured, where drafts since have estimated it higher:
  // their estimate is only as good as the model of their cost, and a cast that the machine held up
  // would leave a draft more than a tenth of one that it did not.
  const double measured = leastFullCastMs();
  const double fullMs = measured > 0 ? std::min(m_cost.fullMs(), measured) : m_cost.fullMs();
  const double share = fullMs * kShareOfFull - repeated;
  const double raysMs =
      std::max(1.0, std::min(std::max(raysPerPieceMs(), double(kPieceMs) / 2), share));
  // The distance whose rays take `raysMs` at their cost, which grows with the distance itself.
  double distance = CastVolumeMapper::kDraftImageSampleDistance;
  for (int refined = 0; refined < 4; ++refined)
    distance = std::sqrt(coarseRayCost(distance) * m_cost.raysMs / raysMs);
  return std::clamp(float(distance), CastVolumeMapper::kDraftImageSampleDistance,
                    kCoarsestDraftImageSampleDistance);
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

bool VolumeCasts::beginPieces(CTarveluneView& view, bool draftFirst) {
  // Where the rays cost more than twice the part that no band cuts, that part may have shrunk
  // since it was measured: the first piece measures it again.
  if (raysPerPieceMs() <= 0 && m_cost.raysMs < 2 * m_cost.fixedMs) return false;
  // The first piece is the top row: it measures the part that every piece repeats.
  m_nextRow = view.getRenderWindow()->GetSize()[1];
  m_rowsPerPiece = 1;
  m_measuring = true;
  m_rowsMeasured = 0;
  m_piecesRaysMs = 0;
  if (!draftFirst) {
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
  vtkRenderer& renderer = *view.getRenderer();
  vtkCamera& camera = *renderer.GetActiveCamera();
  castInDraft(view, false);
  qint64 began = 0;
  if (m_peeled) {
    // Each layer that the view peels covers the renderer's viewport whatever the scissor: the
    // band is the viewport. The overlays, placed by the viewport, are drawn once the bands have
    // covered the view.
    const Hidden overlays(shownOverlays(renderer));
    m_overlaysHidden |= !overlays.empty();
    const ViewportBand band(renderer, bottom, m_nextRow, height);
    began = m_queue.now();
    view.renderView(true);
  } else {
    // Only the band is cleared and cast; the rest of the picture stays as it was.
    camera.SetUseScissor(true);
    camera.SetScissorRect(vtkRecti(0, bottom, size[0], m_nextRow - bottom));
    began = m_queue.now();
    view.renderView(true);
    camera.SetUseScissor(false);
  }
  const double took = double(m_queue.now() - began);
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
    const double raysMs = raysPerPieceMs();
    if (measuring && raysMs <= 0 && m_rowsMeasured < kMeasuredRows) {
      // Pieces would not pay: measured again, as a loaded machine may have held up that render.
      m_measuring = true;
      m_rowsPerPiece = 1;
    } else if (raysMs <= 0) {
      // A band costs about as much as the whole: the rest is cast in one.
      m_rowsPerPiece = m_nextRow;
    } else {
      // Sized by the rays' time of the piece before, or, after a row measured, by the estimate.
      // Where the rays before took next to nothing, as in the rows of background above the jaw,
      // their time tells nothing of the rows after them, which after such rows held the window
      // for a second: the piece is sized by what the rays of its rows sample too, at the
      // estimate's cost, where that gives fewer rows. Otherwise no more rows than would take
      // `kLongestPieceMs` by what they sample at the cost that the piece before took for its
      // samples: rows that sample far more than those before, as below the chin's tip in a view
      // upside down, held the window for 1.6 s.
      const double raysTook = took - m_cost.fixedMs;
      const double rowMs = measuring ? m_cost.raysMs / height : std::max(raysTook, 1.0) / rows;
      int pieceRows = int(std::lround(raysMs / std::max(rowMs, 1e-3)));
      const double sampledBefore = m_raySamples.shareOfRows(bottom, bottom + rows, height);
      double share = 1;
      if (measuring || raysTook < raysMs / 10) {
        share = raysMs / std::max(m_cost.raysMs, 1e-3);
      } else if (sampledBefore > 0) {
        share = (double(kLongestPieceMs) - m_cost.fixedMs) * sampledBefore / raysTook;
      }
      if (share < 1)
        pieceRows =
            std::min(pieceRows, m_nextRow - m_raySamples.lowestRowWithin(m_nextRow, share, height));
      m_rowsPerPiece = std::clamp(pieceRows, (height + kMostPieces - 1) / kMostPieces, m_nextRow);
    }
    return continuePieces();
  }
  m_nextRow = -1;
  m_showsDraft = false;
  m_cost.raysMs = m_piecesRaysMs;
  fullCastTook(view, m_cost.fullMs());
  if (std::exchange(m_overlaysHidden, false)) {
    drawOverlays(view);
    m_overlaidLast = true;
  }
}

void VolumeCasts::continuePieces() { m_queue.continue3D(); }
