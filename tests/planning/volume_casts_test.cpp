// The 3-D view's casts of the CT while the user's input goes on.
#include "tests/planning/render_bursts.h"
#include "volume/cast_volume_mapper.h"

#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkMatrix4x4.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPlane.h>
#include <vtkPlaneCollection.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRect.h>
#include <vtkSphereSource.h>
#include <vtkTextActor.h>
#include <vtkUnsignedCharArray.h>
#include <vtkVolumeProperty.h>

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "planning/views/volume_casts.h"
#include "views/camera_state.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/kept_plane_actor.h"

namespace test {
namespace {

// Under a software renderer a cast of the 3-D view in full takes seconds, and the input that comes
// meanwhile waits for it. While the input goes on the view is drawn in draft, which the volume's
// mapper samples coarser, and in full once it pauses.
class InteractiveVolume : public RenderBursts {
 protected:
  static constexpr qint64 kFullMs = 2000, kDraftMs = 200;

  static vtkSmartVolumeMapper* mapperOf(CTarveluneView& view) {
    vtkVolumeCollection* volumes = view.getRenderer()->GetVolumes();
    vtkVolume* shown = vtkVolume::SafeDownCast(volumes->GetLastProp());
    return shown ? vtkSmartVolumeMapper::SafeDownCast(shown->GetMapper()) : nullptr;
  }

  /// What a render of the 3-D view costs on the hand clock.
  struct Cost {
    /// A cast in full.
    qint64 fullMs = kFullMs;
    /// A draft, or, where negative, its share of a cast in full's rays.
    qint64 draftMs = kDraftMs;
    /// The part of every render that its rays leave, as a scene's meshes: a piece or a draft
    /// costs it beside its share of the rest.
    qint64 fixedMs = 0;
    /// The part of every render that covers the rows that it draws, however coarse its rays, as
    /// the meshes that a peeling view peels: a row costs next to nothing of it, a draft all.
    qint64 areaMs = 0;
    /// A coarse ray costs more than a ray in full, as a software renderer's did on the phantom's
    /// CT: 1.3 times at 3.2 pixels apart, 1.46 at 4, 1.57 at 6, 1.69 at 8, 1.85 at 12, 1.78 at 16.
    bool coarseRaysCostMore = false;
    /// A band of the view is cast alone; as where the view peels translucent meshes in layers,
    /// each over the whole view, it may cost as much as the whole.
    bool bandsCut = true;
    /// The first band of one row takes this much longer, as a loaded machine held it up.
    qint64 heldUpMs = 0;
    /// The render of this number, counted from 0, takes three times as long, as a loaded machine
    /// held it up.
    int heldUpRender = -1;
    /// From the render of this number on, each takes three times as long, as on a machine that
    /// has grown busier.
    int busierFrom = -1;
    /// As where the view peels in layers: the camera's scissor cuts nothing, a band of the
    /// renderer's viewport does.
    bool viewportCuts = false;
    /// The whole follows the window's pixels, against the first render's, as a view maximised
    /// casts more rays and fills more pixels.
    bool followsSize = false;
    /// Of the whole, the part that is the same at every size of the window: a view narrowed to
    /// a third of its width cast a few per cent slower than its pixels said.
    qint64 sizeFreeMs = 0;
    /// The rays' part follows the area of the window that the CT's box covers, against the first
    /// render's, as a zoom that brings the CT nearer casts more rays through it.
    bool followsZoom = false;
    /// The rays' part follows what the rays sample, against the first render's: a zoom into the
    /// CT casts more rays through it, each of which ends where the tissue in front has hidden the
    /// rest.
    bool followsSamples = false;
  };

  /// Each render of the 3-D view, in full or in draft as the volume's mapper sees the window's
  /// rate, takes its time on the hand clock, inside the view's render as a machine's would.
  struct Casts {
    Casts(HandClock& clock, CTarveluneView& view, qint64 fullMs = kFullMs,
          qint64 draftMs = kDraftMs)
        : Casts(clock, view, Cost{.fullMs = fullMs, .draftMs = draftMs}) {}
    Casts(HandClock& clock, CTarveluneView& view, const Cost& cost)
        : clock(clock),
          window(*view.getRenderWindow()),
          renderer(*view.getRenderer()),
          camera(*view.getRenderer()->GetActiveCamera()),
          mapper(mapperOf(view)),
          cost(cost) {
      observer->SetClientData(this);
      observer->SetCallback([](vtkObject*, unsigned long, void* data, void*) {
        static_cast<Casts*>(data)->render();
      });
      tag = window.AddObserver(vtkCommand::StartEvent, observer);
    }
    ~Casts() { window.RemoveObserver(tag); }

    struct Cast {
      qint64 at;
      bool draft;
      /// The rows that it cast, counted from the bottom, and its rays.
      int bottom, rows;
      double rays;
      qint64 took;
      /// The machine held it up for `Cost::heldUpMs`.
      bool heldUp = false;
      /// What a cast in full of the view would have taken then.
      qint64 inFullMs = 0;
    };
    /// The casts as the user sees them: the pieces of one cast in full are one.
    std::vector<Cast> casts() const {
      std::vector<Cast> merged;
      int rowsLeft = 0;
      for (const Cast& cast : drawn) {
        if (!cast.draft && rowsLeft > 0) {
          rowsLeft -= cast.rows;
          merged.back().took += cast.took;
          continue;
        }
        merged.push_back(cast);
        if (!cast.draft) rowsLeft = height() - cast.rows;
      }
      return merged;
    }
    std::vector<bool> drafts() const {
      std::vector<bool> kinds;
      for (const Cast& cast : casts()) kinds.push_back(cast.draft);
      return kinds;
    }
    int width() const { return window.GetSize()[0]; }
    int height() const { return window.GetSize()[1]; }

    void render() {
      const bool draft = window.GetDesiredUpdateRate() >= mapper->GetInteractiveUpdateRate();
      vtkRecti band(0, 0, width(), height());
      if (cost.viewportCuts) {
        const double* viewport = renderer.GetViewport();
        const int bottom = int(std::lround(viewport[1] * height()));
        band = vtkRecti(0, bottom, width(), int(std::lround(viewport[3] * height())) - bottom);
      } else if (camera.GetUseScissor()) {
        camera.GetScissorRect(band);
      }
      const auto* cast = CastVolumeMapper::SafeDownCast(mapper);
      const double distance = cast ? cast->sampling().imageSampleDistance : 1.0;
      const double rays =
          std::ceil(band.GetWidth() / distance) * std::ceil(band.GetHeight() / distance);
      const double inFull = double(width()) * height();
      if (cost.followsZoom && firstCover == 0) firstCover = coverOfCt();
      if (cost.followsSamples && firstSamples == 0) firstSamples = samplesOfRays();
      const double zoomed = cost.followsZoom      ? coverOfCt() / firstCover
                            : cost.followsSamples ? samplesOfRays() / firstSamples
                                                  : 1.0;
      // Where the rays follow what they sample, a band costs what the rays of its rows sample.
      const double bandShare = cost.followsSamples && cost.bandsCut && band.GetHeight() < height()
                                   ? samplesOfRays(band.GetBottom(), band.GetTop()) /
                                         samplesOfRays() / (double(band.GetHeight()) / height())
                                   : 1.0;
      const double share = zoomed * bandShare *
                           (cost.bandsCut ? rays / inFull
                                          : std::ceil(width() / distance) *
                                                std::ceil(height() / distance) / inFull) *
                           (cost.coarseRaysCostMore ? measuredCoarseRayCost(distance) : 1.0);
      // A render with the CT hidden, as of the overlays alone, casts nothing.
      const bool casts = shownVolume();
      qint64 took =
          !casts ? 0
          : draft && cost.draftMs >= 0
              ? cost.draftMs
              : cost.fixedMs + qint64(std::ceil(double(cost.areaMs * band.GetHeight()) / height() +
                                                double(cost.fullMs - cost.sizeFreeMs -
                                                       cost.fixedMs - cost.areaMs) *
                                                    share));
      if (firstPixels == 0) firstPixels = inFull;
      const double grown = cost.followsSize ? inFull / firstPixels : 1.0;
      const qint64 sizeFree = casts && !(draft && cost.draftMs >= 0) ? cost.sizeFreeMs : 0;
      took = sizeFree + qint64(std::ceil(double(took) * grown));
      const bool heldUpRow =
          cost.heldUpMs > 0 && band.GetHeight() == 1 && std::ranges::none_of(drawn, &Cast::heldUp);
      const bool heldUpRender =
          std::size_t(cost.heldUpRender) == drawn.size() ||
          (cost.busierFrom >= 0 && drawn.size() >= std::size_t(cost.busierFrom));
      const qint64 heldUpMs = heldUpRow ? cost.heldUpMs : heldUpRender ? 2 * took : 0;
      drawn.push_back({clock.now(), draft, band.GetBottom(), band.GetHeight(), rays,
                       took + heldUpMs, heldUpRow || heldUpRender,
                       casts ? fullMsNow(zoomed, grown) : 0});
      clock.pass(drawn.back().took);
    }

    /// What a cast in full of the view takes now.
    qint64 fullMsNow() const {
      const double zoomed = cost.followsZoom      ? coverOfCt() / firstCover
                            : cost.followsSamples ? samplesOfRays() / firstSamples
                                                  : 1.0;
      return fullMsNow(zoomed, cost.followsSize ? width() * height() / firstPixels : 1.0);
    }
    qint64 fullMsNow(double zoomed, double grown) const {
      const qint64 sized = cost.fullMs - cost.sizeFreeMs;
      return cost.sizeFreeMs +
             qint64(std::ceil(
                 grown * double(cost.fixedMs + cost.areaMs +
                                std::ceil(double(sized - cost.fixedMs - cost.areaMs) * zoomed))));
    }

    /// What the rays of a cast in full sample, as a ray caster on the graphics card does: a ray
    /// for each square of 6 pixels, from the near plane through the CT's box and the clipping
    /// planes, a sample at each sample distance from the voxels about it, until what it has passed
    /// is all but opaque.
    double samplesOfRays() const { return samplesOfRays(0, height()); }
    /// Of the window's rows from `bottom` up to `top`.
    double samplesOfRays(int bottom, int top) const {
      auto& shown = *vtkVolume::SafeDownCast(renderer.GetVolumes()->GetLastProp());
      vtkImageData& image = *vtkImageData::SafeDownCast(mapper->GetInput());
      vtkVolumeProperty& property = *shown.GetProperty();
      vtkPiecewiseFunction& opacity = *property.GetScalarOpacity();
      const double step = mapper->GetSampleDistance();
      const double exponent = step / property.GetScalarOpacityUnitDistance();
      vtkNew<vtkMatrix4x4> toWorld, toVolume;
      vtkMatrix4x4::Invert(
          camera.GetCompositeProjectionTransformMatrix(renderer.GetTiledAspectRatio(), -1, 1),
          toWorld);
      vtkMatrix4x4::Invert(shown.GetMatrix(), toVolume);
      const auto point = [&](double x, double y, double z) {
        double at[4] = {x, y, z, 1};
        toWorld->MultiplyPoint(at, at);
        for (double& coordinate : at) coordinate /= at[3];
        toVolume->MultiplyPoint(at, at);
        return std::array<double, 3>{at[0] / at[3], at[1] / at[3], at[2] / at[3]};
      };
      const int* dims = image.GetDimensions();
      const double* origin = image.GetOrigin();
      const double* spacing = image.GetSpacing();
      const auto value = [&](const std::array<double, 3>& at) {
        int low[3];
        double weight[3];
        for (int axis = 0; axis < 3; ++axis) {
          const double index =
              std::clamp((at[axis] - origin[axis]) / spacing[axis], 0.0, dims[axis] - 1.0);
          low[axis] = std::min(int(index), std::max(dims[axis] - 2, 0));
          weight[axis] = index - low[axis];
        }
        double sum = 0;
        for (int corner = 0; corner < 8; ++corner) {
          double share = 1;
          int index[3];
          for (int axis = 0; axis < 3; ++axis) {
            const int up = (corner >> axis) & 1;
            index[axis] = std::min(low[axis] + up, dims[axis] - 1);
            share *= up ? weight[axis] : 1 - weight[axis];
          }
          if (share > 0)
            sum += share * image.GetScalarComponentAsDouble(index[0], index[1], index[2], 0);
        }
        return sum;
      };
      vtkPlaneCollection* planes = mapper->GetClippingPlanes();
      const auto kept = [&](std::array<double, 3> at) {
        for (int each = 0; planes && each < planes->GetNumberOfItems(); ++each) {
          vtkPlane& plane = *planes->GetItem(each);
          if (plane.EvaluateFunction(at.data()) < 0) return false;
        }
        return true;
      };
      double bounds[6];
      image.GetBounds(bounds);
      constexpr int kApart = 6;
      double samples = 0;
      // The same rows of the window whatever the band, so that the bands' samples add up.
      const int first = bottom + (kApart / 2 - bottom % kApart + kApart) % kApart;
      for (int row = first; row < top; row += kApart) {
        for (int column = kApart / 2; column < width(); column += kApart) {
          const double x = 2.0 * column / width() - 1, y = 2.0 * row / height() - 1;
          const std::array<double, 3> from = point(x, y, -1), to = point(x, y, 1);
          const double length = std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
          double seen = 0;
          for (double along = 0; along < length && seen < 1 - 1.0 / 255; along += step) {
            std::array<double, 3> at;
            bool inside = true;
            for (int axis = 0; axis < 3; ++axis) {
              at[axis] = from[axis] + (to[axis] - from[axis]) * along / length;
              inside = inside && at[axis] >= bounds[2 * axis] && at[axis] <= bounds[2 * axis + 1];
            }
            if (!inside || !kept(at)) continue;
            ++samples;
            const double alpha = std::clamp(opacity.GetValue(value(at)), 0.0, 1.0);
            seen += (1 - seen) * (1 - std::pow(1 - alpha, exponent));
          }
        }
      }
      return samples;
    }

    static double measuredCoarseRayCost(double distance) {
      constexpr std::array<std::pair<double, double>, 7> kMeasured{
          {{1, 1}, {3.2, 1.3}, {4, 1.46}, {6, 1.57}, {8, 1.69}, {12, 1.85}, {16, 1.78}}};
      for (std::size_t at = 1; at < kMeasured.size(); ++at) {
        const auto [far, cost] = kMeasured[at];
        if (distance > far) continue;
        const auto [near, before] = kMeasured[at - 1];
        return before + (cost - before) * (distance - near) / (far - near);
      }
      return kMeasured.back().second;
    }

    /// The share of the window that the box of the CT covers: the rectangle about its corners
    /// on the screen, the whole where one lies behind the camera.
    double coverOfCt() const {
      const double* bounds = renderer.GetVolumes()->GetLastProp()->GetBounds();
      vtkMatrix4x4& toScreen =
          *camera.GetCompositeProjectionTransformMatrix(renderer.GetTiledAspectRatio(), -1, 1);
      double low[2] = {1, 1}, high[2] = {-1, -1};
      for (int corner = 0; corner < 8; ++corner) {
        const double point[4] = {bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)],
                                 bounds[4 + (corner >> 2)], 1};
        double on[4];
        toScreen.MultiplyPoint(point, on);
        if (on[3] <= 0) return 1.0;
        for (int axis = 0; axis < 2; ++axis) {
          low[axis] = std::min(low[axis], on[axis] / on[3]);
          high[axis] = std::max(high[axis], on[axis] / on[3]);
        }
      }
      const auto span = [](double from, double to) {
        return std::max(0.0, std::min(to, 1.0) - std::max(from, -1.0)) / 2;
      };
      return std::max(span(low[0], high[0]) * span(low[1], high[1]), 1e-6);
    }

    bool shownVolume() const {
      vtkVolumeCollection& volumes = *renderer.GetVolumes();
      vtkCollectionSimpleIterator at;
      volumes.InitTraversal(at);
      while (vtkVolume* volume = volumes.GetNextVolume(at)) {
        if (volume->GetVisibility()) return true;
      }
      return false;
    }

    HandClock& clock;
    vtkRenderWindow& window;
    vtkRenderer& renderer;
    vtkCamera& camera;
    vtkSmartVolumeMapper* mapper = nullptr;
    Cost cost;
    vtkNew<vtkCallbackCommand> observer;
    unsigned long tag = 0;
    std::vector<Cast> drawn;
    double firstPixels = 0;
    double firstCover = 0;
    double firstSamples = 0;
  };
};

// A single step of the wheel is what a user waits for most often: one that reaches a window at
// rest is drawn at the loop's next turn, with no frame waited for the others of its burst. The
// steps that come after it are joined, each one render for all that came meanwhile.
class WheelStepAtOnce : public InteractiveVolume {};

TEST_F(WheelStepAtOnce, AStepThatReachesAWindowAtRestIsDrawnAtOnce) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  struct Turn {
    const char* name;
    CTarveluneView& view;
    Refresh part;
    std::vector<qint64> steps;
    /// When each render of the view begins; the renders take 5 ms.
    std::vector<qint64> renders;
  };
  const Turn turns[] = {
      {"one step through the slices", axial, Refresh::RenderAxial, {1000}, {1000}},
      {"one step of zoom in the 3-D view", volume, Refresh::Render3D, {1000}, {1000}},
      // The steps that come within the first render's frame are drawn together at its end.
      {"ten steps through the slices 1 ms apart",
       axial,
       Refresh::RenderAxial,
       spaced(10, 1),
       {1000, 1016}},
      // A zoom's later steps wait until the turn pauses, as before.
      {"ten steps of zoom 1 ms apart", volume, Refresh::Render3D, spaced(10, 1), {1000, 1109}},
  };
  bool forward = true;
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    settle();
    HandClock clock(doc.ui());
    SlowRenders slow(doc.ui(), clock, turn.view, 5, turn.part);
    std::vector<HandClock::Input> inputs;
    for (const qint64 at : turn.steps) {
      inputs.push_back({at, [&](ulong stamp) { wheelStep(turn.view, stamp, forward); }});
    }
    clock.play(inputs);
    EXPECT_EQ(slow.starts, turn.renders);
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "3-D renders past the queue";
    EXPECT_FALSE(doc.ui().isPending());
    forward = !forward;
  }
}

// A step that comes within a frame of a render waits for that frame's end, as a drag's move does.
TEST_F(WheelStepAtOnce, AStepWithinAFrameOfARenderWaitsForTheFramesEnd) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  HandClock clock(doc.ui());
  SlowRenders slow(doc.ui(), clock, axial, 5, Refresh::RenderAxial);
  clock.play({{1000, [&](ulong) { axial.requestRender(); }},
              {1020, [&](ulong stamp) { wheelStep(axial, stamp, true); }}});
  EXPECT_THAT(slow.starts, testing::ElementsAre(1016, 1032));
  EXPECT_EQ(slow.slices.back(), axial.getImageViewer()->getCurrentSlice());
}

// A step moves only the axial plane's line in the other two views: there the slice is drawn from
// the picture it kept, and each view must look as it does with its slice drawn anew.
TEST_F(WheelStepAtOnce, TheOtherViewsShowTheStepAsIfTheirSlicesWereDrawnAnew) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  const auto sliceOf = [](CTarveluneView& view) -> oxaKeptPlaneActor& {
    return *oxaKeptPlaneActor::SafeDownCast(
        view.getImageViewer()->GetImagePlaneWidget()->GetTexturePlaneActor());
  };
  for (CTarveluneView* view : std::initializer_list<CTarveluneView*>{&coronal, &sagittal}) {
    SCOPED_TRACE(static_cast<int>(view->getViewType()));
    const QImage before = view->getRenderWidget()->capture();
    for (int step = 0; step < 3; ++step) wheelStep(axial, 1000 + step, true);
    const int kept = sliceOf(*view).keptDraws();
    const QImage shown = view->getRenderWidget()->capture();
    EXPECT_GT(sliceOf(*view).keptDraws(), kept);
    EXPECT_NE(shown, before) << "the line moved";
    sliceOf(*view).setKeeping(false);
    EXPECT_EQ(shown, view->getRenderWidget()->capture());
    sliceOf(*view).setKeeping(true);
  }
}

// The steps that the event loop takes together, as a quick turn leaves them behind a render, move
// the slice once: the plane, its widgets and the other views' lines, which cost more than the
// render that shows them. The views then show what the steps taken one by one show.
TEST_F(WheelStepAtOnce, StepsTakenTogetherMoveTheSliceOnceAndShowWhatStepsApartShow) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  int moves = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&views.group(), &ViewGroup::sliceMoved, [&] { ++moves; });
  const auto pictures = [&] {
    std::vector<QImage> shown;
    for (CTarveluneView* view : views.group().sliceViews())
      shown.push_back(view->getRenderWidget()->capture());
    return shown;
  };
  const int start = axial.getImageViewer()->getCurrentSlice();
  for (const int steps : {1, 10}) {
    SCOPED_TRACE(steps);
    axial.setSliceNumber(start);
    settle();
    moves = 0;
    // With Alt a step is two slices, which keeps ten inside the volume.
    wheel(axial, steps, Qt::AltModifier);
    requests.deliver();
    EXPECT_EQ(axial.getImageViewer()->getCurrentSlice(), start - 2 * steps);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(sliceRequests(), (std::array{1, 1, 1}));
    EXPECT_EQ(directRenders(), 3) << "renders past the queue";
    const std::vector<QImage> together = pictures();

    axial.setSliceNumber(start);
    settle();
    for (int step = 0; step < steps; ++step) {
      wheel(axial, 1, Qt::AltModifier);
      requests.deliver();
    }
    ASSERT_EQ(axial.getImageViewer()->getCurrentSlice(), start - 2 * steps);
    EXPECT_EQ(pictures(), together);
  }
  QObject::disconnect(counting);
}

// What comes after the steps before the loop turns again finds the slice where they led: input,
// which may pick in the slice, a render past the queue, and a slice that is set.
TEST_F(WheelStepAtOnce, WhatFollowsTheStepsFindsThemTaken) {
  doc.account().settings.values["useSurfWheelStyle"] = "1";
  const int start = axial.getImageViewer()->getCurrentSlice();
  QWidget& widget = *axial.getRenderWidget();
  const QPoint middle(widget.width() / 2, widget.height() / 2);
  struct After {
    const char* name;
    std::function<void()> follow;
    int slice;
  };
  const After afters[] = {
      {"a move of the mouse",
       [&] {
         QMouseEvent move(QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(&widget, &move);
       },
       start - 6},
      {"a render at once", [&] { axial.getRenderWindow()->Render(); }, start - 6},
      {"a slice set", [&] { axial.setSliceNumber(start + 1); }, start + 1},
  };
  for (const After& after : afters) {
    SCOPED_TRACE(after.name);
    axial.setSliceNumber(start);
    settle();
    wheel(axial, 3, Qt::AltModifier);
    after.follow();
    EXPECT_EQ(axial.getImageViewer()->getCurrentSlice(), after.slice);
    requests.deliver();
    EXPECT_EQ(axial.getImageViewer()->getCurrentSlice(), after.slice);
  }
}

// A turn of zoom over the 3-D view, ten steps 50 ms apart: its first step is drawn at once, in
// full where that is quick and in draft where it is slow, and the steps after it are joined into
// one render at its pause, in full. A turn into a view whose cast is slow drew it in draft there,
// as input that may go on, and cast it in full again after a rest as long as that cast.
TEST_F(WheelStepAtOnce, ATurnOfZoomIsDrawnAtItsFirstStepAndOnceInFullAtItsPause) {
  settle();
  HandClock clock(doc.ui());
  Casts casts(clock, volume,
              {.fullMs = 300, .draftMs = -1, .fixedMs = 2, .areaMs = 10, .followsSamples = true});
  std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
  constexpr int kSteps = 10;
  constexpr qint64 kApart = 50, kTurnsApart = 3000;
  const std::vector<qint64> turns = {3000, 3000 + kTurnsApart, 3000 + 2 * kTurnsApart};
  for (std::size_t turn = 0; turn < turns.size(); ++turn) {
    // Forward, out; then in, and out again.
    for (int step = 0; step < kSteps; ++step) {
      inputs.push_back({turns[turn] + kApart * step,
                        [&, turn](ulong stamp) { wheelStep(volume, stamp, turn % 2 == 0); }});
    }
  }
  clock.play(inputs);
  for (std::size_t turn = 0; turn < turns.size(); ++turn) {
    SCOPED_TRACE(turn);
    std::vector<Casts::Cast> seen;
    for (const Casts::Cast& cast : casts.casts()) {
      if (cast.at >= turns[turn] && cast.at < turns[turn] + kTurnsApart) seen.push_back(cast);
    }
    ASSERT_EQ(seen.size(), 2u) << "one render at the first step, one at the pause";
    EXPECT_LE(seen[0].at, turns[turn] + RefreshQueue::kFrameMs) << "at once";
    EXPECT_EQ(seen[0].draft, seen[0].inFullMs > RefreshQueue::kSlowCastMs);
    const qint64 lastStep = turns[turn] + kApart * (kSteps - 1);
    EXPECT_FALSE(seen[1].draft);
    EXPECT_LE(seen[1].at, lastStep + RefreshQueue::kWheelPauseMs + RefreshQueue::kFrameMs);
    if (turn == 1) {
      EXPECT_GT(seen[1].inFullMs, RefreshQueue::kSlowCastMs) << "in, to a slow cast";
    }
  }
  EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
}

TEST_F(InteractiveVolume, InputThatGoesOnIsDrawnInDraftAndOnceInFullWhenItPauses) {
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  struct Use {
    const char* name;
    /// After a first cast in full, at 1000: the input from 3000 to 4000 at the latest.
    std::function<void(std::vector<HandClock::Input>&)> add;
    /// When the last cast, in full, begins: at the release that ends a turn of the mouse; at the
    /// pause of a turn of the wheel, which draws the steps joined since its first render once;
    /// after the last of steps too far apart to be joined, a pause as long as a cast in full, at
    /// most the longest.
    qint64 fullFrom;
  };
  const qint64 wheelPause = std::min<qint64>(kFullMs, RefreshQueue::kLongestDraftPauseMs);
  const Use uses[] = {
      {"a turn of the view by the mouse, a move every 20 ms",
       [&](std::vector<HandClock::Input>& inputs) {
         inputs.push_back({3000, [&](ulong) {
                             mouse(volume, QEvent::MouseButtonPress, from, {}, Qt::LeftButton);
                           }});
         for (int move = 1; move <= 49; ++move) {
           inputs.push_back({3000 + 20 * move, [&, move](ulong) {
                               mouse(volume, QEvent::MouseMove, from + QPoint(move, 0), {},
                                     Qt::LeftButton);
                             }});
         }
         inputs.push_back({4000, [&](ulong) {
                             QMouseEvent release(QEvent::MouseButtonRelease, from + QPoint(50, 0),
                                                 Qt::LeftButton, Qt::NoButton, {});
                             QCoreApplication::sendEvent(volume.getRenderWidget(), &release);
                           }});
       },
       4000},
      {"a turn of the wheel, a step every 50 ms",
       [&](std::vector<HandClock::Input>& inputs) {
         for (int step = 0; step <= 20; ++step) {
           inputs.push_back(
               {3000 + 50 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
         }
       },
       4000 + RefreshQueue::kWheelPauseMs},
      // Each step comes after the queue's pause between the steps of one turn and after its draft,
      // but sooner than a cast in full: none is drawn in full until the turn rests, or each step
      // would wait for one.
      {"a slow turn of the wheel, a step every 400 ms",
       [&](std::vector<HandClock::Input>& inputs) {
         for (int step = 0; step <= 2; ++step) {
           inputs.push_back(
               {3000 + 400 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
         }
       },
       3800 + wheelPause},
  };
  ASSERT_NE(mapperOf(volume), nullptr) << "the phantom's volume is shown";
  for (const Use& use : uses) {
    SCOPED_TRACE(use.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    // The cast at 1000, while no input goes on, tells how long one in full takes.
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
    // How long each input waited for the loop.
    qint64 longestWait = 0;
    use.add(inputs);
    for (HandClock::Input& input : inputs) {
      input.send = [&clock, &longestWait, at = input.at, send = input.send](ulong stamp) {
        longestWait = std::max(longestWait, clock.now() - at);
        send(stamp);
      };
    }
    clock.play(inputs);
    const std::vector<Casts::Cast> seen = casts.casts();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FALSE(seen.front().draft) << "while no input went on";
    EXPECT_EQ(std::ranges::count(casts.drafts(), false), 2) << "at the first cast and the last";
    EXPECT_FALSE(seen.back().draft);
    EXPECT_GE(seen.back().at, use.fullFrom);
    // Later by the draft that the last input waited for at the most.
    EXPECT_LE(seen.back().at, use.fullFrom + kDraftMs);
    EXPECT_LE(longestWait, std::max(kDraftMs, VolumeCasts::kPieceMs) * 11 / 10)
        << "the input waited for a draft or a piece of a cast in full at the most";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// A machine that casts the view in full quickly never draws it in draft: not even at the estimate
// from which a cast is slow.
TEST_F(InteractiveVolume, AQuickCastIsAlwaysInFull) {
  settle();
  HandClock clock(doc.ui());
  Casts quick(clock, volume, RefreshQueue::kSlowCastEstimateMs);
  std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
  for (int step = 0; step <= 10; ++step) {
    inputs.push_back({3000 + 50 * step, [&](ulong stamp) { wheelStep(volume, stamp, true); }});
  }
  bool drafted = false;
  const auto connection = QObject::connect(&doc.ui(), &RefreshQueue::due, [&](Refreshes parts) {
    drafted |= parts.testFlag(Refresh::Render3D) && doc.ui().drafting3D();
  });
  clock.play(inputs);
  QObject::disconnect(connection);
  EXPECT_GE(quick.drawn.size(), 3u);
  EXPECT_THAT(quick.drafts(), testing::Each(false));
  EXPECT_FALSE(drafted);
}

// With the CT hidden the view draws its meshes alone, in a moment, yet the input and a fit's passes
// were paced meanwhile by the casts from before it was hidden, seconds long: a turn of the wheel
// was drawn as drafts, and a fit's pass shown once in four of those casts. Hidden, the queue knows
// the view's own time; shown again, the input during its first casts is drawn in draft.
TEST_F(InteractiveVolume, AHiddenCtPacesTheInputByTheViewsOwnTime) {
  auto* shown = vtkVolume::SafeDownCast(volume.getRenderer()->GetVolumes()->GetLastProp());
  ASSERT_NE(shown, nullptr);
  settle();
  HandClock clock(doc.ui());
  Casts casts(clock, volume);
  const qint64 hiddenAt = 4000, shownAt = 7000;
  const auto showCt = [&](bool on) {
    shown->SetVisibility(on);
    doc.ui().request(Refresh::Render3D);
  };
  int draftedHidden = 0, draftedShown = 0;
  const auto connection = QObject::connect(&doc.ui(), &RefreshQueue::due, [&](Refreshes parts) {
    if (parts.testFlag(Refresh::Render3D) && doc.ui().drafting3D())
      ++(clock.now() < shownAt ? draftedHidden : draftedShown);
  });
  qint64 hiddenCastMs = -1;
  std::vector<HandClock::Input> inputs = {
      {1000, [&](ulong) { volume.requestRender(); }},
      {hiddenAt, [&](ulong) { showCt(false); }},
      {6500, [&](ulong) { hiddenCastMs = doc.ui().lastFullCastMs(); }},
      {shownAt, [&](ulong) { showCt(true); }}};
  for (const qint64 turnAt : {qint64(5000), shownAt + 100}) {
    for (int step = 0; step < 6; ++step) {
      inputs.push_back(
          {turnAt + 50 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
    }
  }
  std::ranges::stable_sort(inputs, {}, &HandClock::Input::at);
  clock.play(inputs);
  QObject::disconnect(connection);
  EXPECT_LE(hiddenCastMs, RefreshQueue::kSlowCastMs) << "the meshes' time";
  EXPECT_EQ(draftedHidden, 0);
  EXPECT_GE(draftedShown, 1) << "in draft once shown again";
  EXPECT_FALSE(casts.drawn.back().draft);
}

// A slow turn of the wheel, each step a turn of its own, over a view whose cast in full takes
// longer than the steps' pause. Drawn in full, each cast held the next step, and a cast in full
// between two steps showed each coarse and then fine: each step is drawn in draft from the first
// whose cast is slow, and the view once in full after the turn has rested. Where a zoom makes each
// cast dearer, the cast is estimated as the view stands, so the step that makes it slow is drawn in
// draft.
TEST_F(InteractiveVolume, ASlowTurnOfTheWheelWaitsForNoCastInFull) {
  struct Turn {
    const char* name;
    Cost cost;
    /// The steps zoom in, or turn the wheel to and fro.
    bool zoomsIn;
    /// The first steps are quick enough to be drawn in full.
    bool quickFirst;
  };
  const Turn turns[] = {
      // 60 ms at rest, then about 88, 114, 138 and 161 ms, where the CT's box covers the window.
      {"a zoom makes the cast slow", Cost{.fullMs = 60, .draftMs = -1, .followsZoom = true}, true,
       true},
      {"a cast a little slower than the pause", Cost{.fullMs = 140, .draftMs = -1}, false, false},
  };
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, turn.cost);
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
    constexpr int kSteps = 8;
    constexpr qint64 kApart = 150;
    qint64 longestWait = 0;
    for (int step = 0; step < kSteps; ++step) {
      const qint64 at = 3000 + kApart * step;
      // Backward: in.
      const bool forward = !turn.zoomsIn && step % 2;
      inputs.push_back({at, [&, at, forward](ulong stamp) {
                          longestWait = std::max(longestWait, clock.now() - at);
                          wheelStep(volume, stamp, forward);
                        }});
    }
    clock.play(inputs);
    const qint64 lastStep = 3000 + kApart * (kSteps - 1);
    std::vector<qint64> fullDuringTurn;
    int fullAfter = 0, draftsDuringTurn = 0;
    qint64 longestDraft = 0, firstDraft = -1;
    for (const Casts::Cast& cast : casts.casts()) {
      if (cast.at < 3000) continue;
      if (cast.draft) {
        longestDraft = std::max(longestDraft, cast.took);
        if (firstDraft < 0) firstDraft = cast.at;
        draftsDuringTurn += cast.at <= lastStep;
        continue;
      }
      if (cast.at <= lastStep) fullDuringTurn.push_back(cast.at);
      fullAfter += cast.at > lastStep;
    }
    ASSERT_FALSE(casts.drawn.empty());
    ASSERT_GT(casts.casts().back().took, RefreshQueue::kSlowCastMs) << "the cast in full is slow";
    EXPECT_FALSE(casts.casts().back().draft);
    EXPECT_EQ(fullAfter, 1) << "once in full after the turn";
    EXPECT_GE(draftsDuringTurn, kSteps / 2);
    EXPECT_EQ(fullDuringTurn.empty(), !turn.quickFirst) << "the quick casts before are in full";
    EXPECT_THAT(fullDuringTurn, testing::Each(testing::Lt(firstDraft)))
        << "no cast in full between the drafts";
    EXPECT_LE(longestWait, longestDraft) << "no step waited longer than a draft";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// A quick drag is released while a draft holds the loop, so the release waits for it: it still
// ends the input, and the view is cast in full straight after it, with no draft between.
class ReleaseCastsInFull : public InteractiveVolume {};

TEST_F(ReleaseCastsInFull, AfterAShortQuickDrag) {
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  struct Drag {
    const char* name;
    /// Moves 10 ms apart from 3010 on, the release 10 ms after the last.
    int moves;
    /// Moves of the mouse with no button held after the release, 10 ms apart.
    int movesAfter;
  };
  for (const Drag& drag : {Drag{"moves for 100 ms", 10, 0}, Drag{"moves for 40 ms", 4, 0},
                           Drag{"the hand moves on after the release", 10, 5}}) {
    SCOPED_TRACE(drag.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }},
                                            {3000, [&](ulong stamp) {
                                               mouse(volume, QEvent::MouseButtonPress, from, {},
                                                     Qt::LeftButton, stamp);
                                             }}};
    for (int move = 1; move <= drag.moves; ++move) {
      inputs.push_back({3000 + 10 * move, [&, move](ulong stamp) {
                          mouse(volume, QEvent::MouseMove, from + QPoint(3 * move, 0), {},
                                Qt::LeftButton, stamp);
                        }});
    }
    const qint64 releasedAt = 3010 + 10 * drag.moves;
    qint64 releaseTaken = -1;
    const QPoint to = from + QPoint(3 * drag.moves, 0);
    inputs.push_back({releasedAt, [&](ulong stamp) {
                        releaseTaken = clock.now();
                        mouse(volume, QEvent::MouseButtonRelease, to, {}, Qt::LeftButton, stamp);
                      }});
    for (int move = 1; move <= drag.movesAfter; ++move) {
      inputs.push_back({releasedAt + 10 * move, [&, move](ulong stamp) {
                          mouse(volume, QEvent::MouseMove, to + QPoint(0, move), {}, Qt::NoButton,
                                stamp);
                        }});
    }
    clock.play(inputs);
    ASSERT_GT(releaseTaken, releasedAt) << "the release waited for a draft";
    std::vector<bool> afterRelease;
    qint64 fullAt = -1;
    for (const Casts::Cast& cast : casts.casts()) {
      if (cast.at < releaseTaken) continue;
      afterRelease.push_back(cast.draft);
      if (!cast.draft && fullAt < 0) fullAt = cast.at;
    }
    EXPECT_THAT(afterRelease, testing::ElementsAre(false)) << "one cast, in full";
    EXPECT_LE(fullAt, releaseTaken + RefreshQueue::kFrameMs) << "straight after the release";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// A drag that came while other work held the loop is taken whole, release and all: no draft was
// shown for it, and none has yet told what a draft repeats beside its rays, as on the first input
// of a case or after the view's size changed. A cast short enough to be cast at once is still
// cast in full alone after the release.
TEST_F(ReleaseCastsInFull, AfterADragThatNoDraftShowed) {
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  for (const Cost& cost :
       {Cost{.fullMs = 400, .draftMs = -1, .areaMs = 28, .coarseRaysCostMore = true},
        Cost{.fullMs = 480}}) {
    SCOPED_TRACE(cost.fullMs);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, cost);
    qint64 releaseTaken = -1;
    const QPoint to = from + QPoint(9, 0);
    const std::vector<HandClock::Input> inputs = {
        {1000, [&](ulong) { volume.requestRender(); }},
        {3000, [&](ulong) { clock.pass(40); }},
        {3005,
         [&](ulong stamp) {
           mouse(volume, QEvent::MouseButtonPress, from, {}, Qt::LeftButton, stamp);
         }},
        {3010,
         [&](ulong stamp) {
           mouse(volume, QEvent::MouseMove, from + QPoint(3, 0), {}, Qt::LeftButton, stamp);
         }},
        {3020,
         [&](ulong stamp) { mouse(volume, QEvent::MouseMove, to, {}, Qt::LeftButton, stamp); }},
        {3025, [&](ulong stamp) {
           releaseTaken = clock.now();
           mouse(volume, QEvent::MouseButtonRelease, to, {}, Qt::LeftButton, stamp);
         }}};
    clock.play(inputs);
    ASSERT_EQ(releaseTaken, 3040) << "the drag waited for the work that held the loop";
    std::vector<bool> beforeRelease, afterRelease;
    for (const Casts::Cast& cast : casts.casts())
      (cast.at < releaseTaken ? beforeRelease : afterRelease).push_back(cast.draft);
    EXPECT_THAT(beforeRelease, testing::ElementsAre(false)) << "the first cast alone";
    EXPECT_THAT(afterRelease, testing::ElementsAre(false)) << "one cast, in full";
    EXPECT_LE(casts.casts().back().at, releaseTaken + RefreshQueue::kFrameMs)
        << "straight after the release";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// The same drag where the cast in full would hold the window for longer than a piece: it is cast
// in pieces from the top down straight after the release, with no draft before them, none of
// which holds the window for a second; the hand moving on over the view meanwhile changes nothing,
// and a change that comes during the pieces begins them again from the top, still with no draft.
TEST_F(ReleaseCastsInFull, InPiecesAfterADragThatNoDraftShowed) {
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  struct Case {
    Cost cost;
    /// A change with no input, this long after the release; none where 0.
    qint64 changedAfter = 0;
  };
  for (const Case& use :
       {Case{{.fullMs = 2'000, .draftMs = -1}}, Case{{.fullMs = 2'000, .draftMs = -1}, 610},
        Case{{.fullMs = 8'000, .draftMs = -1, .fixedMs = 300}},
        Case{{.fullMs = 3'000, .draftMs = -1, .areaMs = 200, .coarseRaysCostMore = true}}}) {
    SCOPED_TRACE(testing::Message() << use.cost.fullMs << " ms, changed " << use.changedAfter);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, use.cost);
    qint64 releaseTaken = -1;
    const QPoint to = from + QPoint(9, 0);
    const qint64 busyAt = 2000 + use.cost.fullMs;
    std::vector<HandClock::Input> inputs = {
        {1000, [&](ulong) { volume.requestRender(); }},
        {busyAt, [&](ulong) { clock.pass(40); }},
        {busyAt + 5,
         [&](ulong stamp) {
           mouse(volume, QEvent::MouseButtonPress, from, {}, Qt::LeftButton, stamp);
         }},
        {busyAt + 10,
         [&](ulong stamp) { mouse(volume, QEvent::MouseMove, to, {}, Qt::LeftButton, stamp); }},
        {busyAt + 25, [&](ulong stamp) {
           releaseTaken = clock.now();
           mouse(volume, QEvent::MouseButtonRelease, to, {}, Qt::LeftButton, stamp);
         }}};
    for (int move = 1; move <= 20; ++move) {
      inputs.push_back({busyAt + 40 + 50 * move, [&, move](ulong stamp) {
                          mouse(volume, QEvent::MouseMove, to + QPoint(0, move), {}, Qt::NoButton,
                                stamp);
                        }});
    }
    if (use.changedAfter > 0) {
      inputs.push_back(
          {busyAt + 40 + use.changedAfter, [&](ulong) { doc.ui().request(Refresh::Render3D); }});
      std::ranges::stable_sort(inputs, {}, &HandClock::Input::at);
    }
    clock.play(inputs);
    ASSERT_EQ(releaseTaken, busyAt + 40) << "the drag waited for the work that held the loop";
    std::vector<Casts::Cast> after;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at >= releaseTaken) after.push_back(cast);
    }
    ASSERT_GT(after.size(), 1u) << "in pieces";
    EXPECT_LE(after.front().at, releaseTaken + RefreshQueue::kFrameMs) << "straight after it";
    int top = casts.height(), fromTheTop = 0;
    for (const Casts::Cast& cast : after) {
      EXPECT_FALSE(cast.draft) << "at " << cast.at;
      EXPECT_LT(cast.took, 1000) << "held the window, at " << cast.at;
      if (cast.bottom + cast.rows == casts.height()) {
        ++fromTheTop;
        top = casts.height();
      }
      EXPECT_EQ(cast.bottom + cast.rows, top) << "the band below the last";
      top = cast.bottom;
    }
    EXPECT_EQ(top, 0) << "down to the bottom row";
    EXPECT_EQ(fromTheTop, use.changedAfter > 0 ? 2 : 1) << "pieces begun from the top";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// A button of the toolbar acts on the press, and a modal dialog that it opens takes the release:
// the window never sees it. The view drawn meanwhile is still cast in full once the dialog is up,
// not left in draft until the next click or key. So too where the press, which the widget that
// opened the dialog let pass, goes on to its parents after the dialog, as a marker set in a view
// does when the tracking that it starts fails and says so.
TEST_F(ReleaseCastsInFull, WhenTheReleaseWentToADialogThatThePressOpened) {
  struct OpensADialog : QWidget {
    using QWidget::QWidget;
    void mousePressEvent(QMouseEvent* event) override {
      opened();
      event->ignore();
    }
    std::function<void()> opened;
  };
  QWidget& window = *volume.getRenderWidget()->window();
  for (const bool passedOn : {false, true}) {
    SCOPED_TRACE(passedOn ? "passed on to the parents" : "taken");
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    std::unique_ptr<QDialog> dialog;
    OpensADialog button(&window);
    button.opened = [&] {
      volume.requestRender();
      dialog = std::make_unique<QDialog>(&window);
      dialog->setModal(true);
      dialog->show();
    };
    clock.play(
        {{1000, [&](ulong) { volume.requestRender(); }},
         {3000, [&](ulong stamp) {
            QMouseEvent press(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton, {});
            press.setTimestamp(stamp);
            if (passedOn) {
              QCoreApplication::sendEvent(&button, &press);
            } else {
              QCoreApplication::sendEvent(&window, &press);
              button.opened();
            }
          }}});
    ASSERT_TRUE(dialog && dialog->isVisible());
    ASSERT_GT(casts.casts().size(), 1u);
    EXPECT_FALSE(casts.casts().back().draft) << "left in draft under the dialog";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// A draft of the 3-D view casts at most a tenth of the rays of a cast in full, each sampled alike,
// however far the view is zoomed into the CT; the mapper's own choice by the time of the renders
// before it came to a quarter. The cast in full after the drafts is at full resolution again.
class BoundedCasts : public InteractiveVolume {
 protected:
  /// Zooms the 3-D view to `by` times the scale `from` and asks for its render: the queue's
  /// estimate of a cast in full there, and what such a cast costs.
  std::pair<qint64, qint64> zoomAndPrice(const Casts& casts, double from, double by) {
    volume.getRenderer()->GetActiveCamera()->SetParallelScale(from / by);
    volume.requestRender();
    return {doc.sliceViews().volumeCasts().fullCastEstimateMs(volume), casts.fullMsNow()};
  }

  /// What the mapper was asked for at the start of each cast of the view.
  struct Samplings {
    explicit Samplings(CTarveluneView& view)
        : window(*view.getRenderWindow()), mapper(CastVolumeMapper::SafeDownCast(mapperOf(view))) {
      observer->SetClientData(this);
      observer->SetCallback([](vtkObject*, unsigned long, void* data, void*) {
        auto& samplings = *static_cast<Samplings*>(data);
        samplings.asked.push_back({samplings.mapper->sampling(),
                                   samplings.mapper->GetSampleDistance(),
                                   samplings.mapper->isDraft()});
      });
      tag = window.AddObserver(vtkCommand::StartEvent, observer);
    }
    ~Samplings() { window.RemoveObserver(tag); }

    struct Asked {
      CastVolumeMapper::Sampling sampling;
      float sampleDistance;
      bool draft;
    };
    vtkRenderWindow& window;
    CastVolumeMapper* mapper;
    vtkNew<vtkCallbackCommand> observer;
    unsigned long tag = 0;
    std::vector<Asked> asked;
  };

  /// Plays a first cast at 1000, a change with no input at `changedAt` and a turn of the wheel from
  /// `turnedAt`, a step every 50 ms: each draft of the turn takes a tenth of `fullMs` at the most.
  void expectTheTurnsDraftsWithinATenth(HandClock& clock, const Casts& casts, qint64 changedAt,
                                        qint64 turnedAt, qint64 fullMs) {
    std::vector<HandClock::Input> inputs = {
        {1000, [&](ulong) { volume.requestRender(); }},
        {changedAt, [&](ulong) { doc.ui().request(Refresh::Render3D); }}};
    for (int step = 0; step <= 20; ++step) {
      inputs.push_back(
          {turnedAt + 50 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
    }
    clock.play(inputs);
    int drafts = 0;
    for (const Casts::Cast& cast : casts.drawn) {
      if (!cast.draft || cast.at < turnedAt) continue;
      ++drafts;
      EXPECT_LE(cast.took, fullMs / 10) << "a draft at " << cast.at;
    }
    EXPECT_GE(drafts, 1) << "drafts while the wheel turned";
  }
};

TEST_F(BoundedCasts, ADraftCastsATenthOfTheRaysHoweverFarTheViewIsZoomed) {
  ASSERT_NE(CastVolumeMapper::SafeDownCast(mapperOf(volume)), nullptr);
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  for (const double zoom : {1.0, 4.0, 16.0}) {
    SCOPED_TRACE(zoom);
    settle();
    camera.Zoom(zoom);
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    Samplings samplings(volume);
    // A cast in full, then a turn of the wheel that goes on longer than it.
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
    for (int step = 0; step <= 20; ++step) {
      inputs.push_back(
          {3000 + 50 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
    }
    clock.play(inputs);
    ASSERT_EQ(samplings.asked.size(), casts.drawn.size());
    ASSERT_GE(std::ranges::count(casts.drafts(), true), 1) << "drafts while the wheel turned";
    ASSERT_FALSE(casts.drawn.back().draft);
    const Samplings::Asked& full = samplings.asked.front();
    EXPECT_FALSE(full.draft);
    for (std::size_t cast = 0; cast < casts.drawn.size(); ++cast) {
      SCOPED_TRACE(cast);
      const Samplings::Asked& asked = samplings.asked[cast];
      EXPECT_EQ(asked.draft, casts.drawn[cast].draft) << "the mapper knows a draft by the rate";
      EXPECT_EQ(asked.sampleDistance, full.sampleDistance) << "along the rays as in full";
      if (!asked.draft) {
        EXPECT_EQ(asked.sampling.imageSampleDistance, 1.0f);
        EXPECT_EQ(asked.sampling.softwareImageSampleDistance, 1.0f);
        continue;
      }
      EXPECT_FALSE(asked.sampling.adjustedByTime);
      for (const float distance :
           {asked.sampling.imageSampleDistance, asked.sampling.softwareImageSampleDistance}) {
        EXPECT_LE(1.0 / (distance * distance), 0.1) << "the share of the rays in full";
      }
    }
  }
  // A picture taken of the view after the drafts is in full.
  EXPECT_FALSE(CastVolumeMapper::SafeDownCast(mapperOf(volume))->isDraft());
}

// Where every render repeats a part that its rays leave, as the meshes that a peeling view peels
// at full resolution, a draft sized by its rays alone came to an eighth of a cast in full and
// more. Once the pieces of a cast have measured that part, or the draft before them has, where it
// covers the whole view and a row of the pieces costs next to nothing of it, the drafts of a turn
// of the wheel take a tenth of a cast in full at the most; so too where the cast is short enough
// to be cast at once, which left that part unmeasured: 0.11 to 0.17 of the cast on the phantom.
TEST_F(BoundedCasts, ADraftLeavesRoomForWhatEveryRenderRepeats) {
  for (const Cost& cost :
       {Cost{.fullMs = 2'000, .draftMs = -1, .fixedMs = 100},
        Cost{.fullMs = 3'000, .draftMs = -1, .fixedMs = 150},
        Cost{.fullMs = 8'000, .draftMs = -1, .fixedMs = 300},
        Cost{.fullMs = 400, .draftMs = -1, .areaMs = 12, .coarseRaysCostMore = true},
        Cost{.fullMs = 400, .draftMs = -1, .areaMs = 28, .coarseRaysCostMore = true},
        Cost{.fullMs = 600, .draftMs = -1, .areaMs = 10, .coarseRaysCostMore = true},
        Cost{.fullMs = 750, .draftMs = -1, .areaMs = 55, .coarseRaysCostMore = true},
        Cost{.fullMs = 3'000, .draftMs = -1, .areaMs = 200, .coarseRaysCostMore = true},
        Cost{.fullMs = 8'000,
        .draftMs = -1,
        .fixedMs = 100,
        .areaMs = 500,
        .coarseRaysCostMore = true}}) {
    SCOPED_TRACE(cost.fullMs);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, cost);
    // The change with no input is cast in pieces that measure the repeated part.
    expectTheTurnsDraftsWithinATenth(clock, casts, 2000 + cost.fullMs, 5000 + 4 * cost.fullMs,
                                     cost.fullMs);
  }
}

// A loaded machine holds up a render now and then, and the renders before a turn of the wheel
// tell the drafts what a render costs. A cast in full held up, or a piece of one, made the drafts
// after it dearer than a tenth of the cast: 0.16 of it where every render repeats 55 ms of a cast
// of 750 ms. With any one of those renders held up to three times its time, the drafts of the turn
// cost, counted in their rays and in the rows that every render covers, a tenth of a cast in full
// at the most.
TEST_F(BoundedCasts, ADraftsShareHoldsWhereTheMachineHeldUpARenderBefore) {
  for (const Cost& cost :
       {Cost{.fullMs = 750, .draftMs = -1, .areaMs = 55, .coarseRaysCostMore = true},
        Cost{.fullMs = 3'000, .draftMs = -1, .fixedMs = 150},
        Cost{.fullMs = 3'000, .draftMs = -1, .areaMs = 200, .coarseRaysCostMore = true}}) {
    // The renders before the turn: the first cast in full, then the change's draft and pieces.
    for (int held = 0; held < 4; ++held) {
      SCOPED_TRACE(testing::Message()
                   << cost.fullMs << " ms, " << cost.fixedMs << " / " << cost.areaMs
                   << " ms repeated, render " << held << " held up");
      settle();
      HandClock clock(doc.ui());
      Cost heldUp = cost;
      heldUp.heldUpRender = held;
      Casts casts(clock, volume, heldUp);
      const qint64 changedAt = 2000 + 4 * cost.fullMs;
      expectTheTurnsDraftsWithinATenth(clock, casts, changedAt, changedAt + 6 * cost.fullMs,
                                       cost.fullMs);
      EXPECT_GT(casts.drawn.size(), std::size_t(held)) << "the render held up was drawn";
    }
  }
}

// Zoomed into a large CT, a cast in full took 29 to 88 s under a software renderer, and its draft
// a quarter of that, with no input taken meanwhile. Each render now costs its share of the rays in
// full on the hand clock: none may hold the loop for a second, the drafts cast a tenth of the rays
// at the most, and the pieces of a cast in full cover the view once, between which a step of the
// wheel is taken as soon as the piece under way ends.
TEST_F(BoundedCasts, NoCastHoldsTheWindowForASecond) {
  ASSERT_NE(CastVolumeMapper::SafeDownCast(mapperOf(volume)), nullptr);
  for (const qint64 fullMs : {2'000, 29'000, 88'000}) {
    SCOPED_TRACE(fullMs);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, fullMs, /*draftMs=*/-1);
    // The first cast, whose time tells what a cast costs; a change with no input after it, which
    // is cast in full; a step of the wheel during its pieces.
    const qint64 changedAt = 2000 + fullMs, steppedAt = changedAt + 600;
    qint64 stepTaken = -1;
    clock.play({{1000, [&](ulong) { volume.requestRender(); }},
                {changedAt, [&](ulong) { doc.ui().request(Refresh::Render3D); }},
                {steppedAt, [&](ulong stamp) {
                   stepTaken = clock.now();
                   wheelStep(volume, stamp, true);
                 }}});
    ASSERT_GE(casts.drawn.size(), 4u);
    const double inFull = double(casts.width()) * casts.height();
    EXPECT_EQ(casts.drawn.front().took, fullMs) << "the first, in full at once";
    for (std::size_t each = 1; each < casts.drawn.size(); ++each) {
      SCOPED_TRACE(each);
      const Casts::Cast& cast = casts.drawn[each];
      EXPECT_LT(cast.took, 1000) << "held the window";
      if (cast.draft) {
        EXPECT_LE(cast.rays, 0.1 * inFull) << "a draft's rays";
      }
    }
    // The change is drawn coarse, then in pieces over it; the step ends them for a draft.
    EXPECT_TRUE(casts.drawn[1].draft);
    // Taken as the piece under way when it came ended: no render began while it waited.
    ASSERT_GE(stepTaken, steppedAt);
    for (const Casts::Cast& cast : casts.drawn) {
      EXPECT_FALSE(cast.at > steppedAt && cast.at < stepTaken) << "began at " << cast.at;
    }
    // After the step's pause, pieces over its draft, from the top down, each row once.
    const std::vector<Casts::Cast> seen = casts.casts();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_THAT(casts.drafts(), testing::ElementsAre(false, true, false, true, false));
    std::vector<Casts::Cast> pieces;
    for (auto cast = casts.drawn.rbegin(); cast != casts.drawn.rend() && !cast->draft; ++cast)
      pieces.push_back(*cast);
    std::ranges::reverse(pieces);
    int top = casts.height();
    for (const Casts::Cast& piece : pieces) {
      EXPECT_EQ(piece.bottom + piece.rows, top) << "the band below the last";
      top = piece.bottom;
    }
    EXPECT_EQ(top, 0) << "down to the bottom row";
    EXPECT_LE(pieces.size(), std::size_t(fullMs / VolumeCasts::kPieceMs + 3));
    EXPECT_FALSE(CastVolumeMapper::SafeDownCast(mapperOf(volume))->isDraft());
    EXPECT_FALSE(volume.getRenderer()->GetActiveCamera()->GetUseScissor());
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// A button pressed outside the views, by the mouse or by the keys, is a command, not input that
// the 3-D view follows: the change that it makes is drawn coarse over the picture of the state
// before, then in pieces from the top down, as a change with no input is; the pieces alone left the
// old picture below them for seconds.
TEST_F(BoundedCasts, AChangeByAButtonIsDrawnCoarseBeforeItsPieces) {
  QToolButton button;
  button.resize(60, 30);
  button.show();
  QObject::connect(&button, &QToolButton::clicked, [&] { doc.ui().request(Refresh::Render3D); });
  const QPoint inside(30, 15);
  const auto mouseOnButton = [&](QEvent::Type type, ulong stamp) {
    QMouseEvent event(type, inside, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&button, &event);
  };
  const auto keyOnButton = [&](QEvent::Type type, ulong stamp) {
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, " ");
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&button, &event);
  };
  struct Press {
    const char* name;
    std::function<void(QEvent::Type, ulong)> send;
    QEvent::Type down, up;
  };
  for (const Press& press :
       {Press{"clicked", mouseOnButton, QEvent::MouseButtonPress, QEvent::MouseButtonRelease},
        Press{"the space key", keyOnButton, QEvent::KeyPress, QEvent::KeyRelease}}) {
    SCOPED_TRACE(press.name);
    settle();
    HandClock clock(doc.ui());
    const qint64 fullMs = 8'000;
    Casts casts(clock, volume, fullMs, /*draftMs=*/-1);
    const qint64 pressedAt = 2000 + fullMs;
    clock.play({{1000, [&](ulong) { volume.requestRender(); }},
                {pressedAt, [&](ulong stamp) { press.send(press.down, stamp); }},
                {pressedAt + 80, [&](ulong stamp) { press.send(press.up, stamp); }}});
    EXPECT_THAT(casts.drafts(), testing::ElementsAre(false, true, false))
        << "the first cast, a draft of the change, its cast in full";
    ASSERT_GE(casts.drawn.size(), 3u);
    EXPECT_LE(casts.drawn[1].at, pressedAt + 80 + RefreshQueue::kFrameMs) << "at once";
    int top = casts.height();
    for (std::size_t each = 2; each < casts.drawn.size(); ++each) {
      const Casts::Cast& piece = casts.drawn[each];
      EXPECT_LT(piece.took, 1000) << "held the window";
      EXPECT_EQ(piece.bottom + piece.rows, top) << "the band below the last";
      top = piece.bottom;
    }
    EXPECT_EQ(top, 0) << "down to the bottom row";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// With the CT hidden the view renders its meshes alone, which cost next to nothing: what that took
// tells nothing of the casts that showing the CT again brings, which were then cast in full at
// once and held the window for seconds. Shown again, it is drawn coarse, then in pieces from the
// top down, none holding the window for a second.
TEST_F(BoundedCasts, ACtShownAgainIsDrawnCoarseBeforeItsPieces) {
  auto* shown = vtkVolume::SafeDownCast(volume.getRenderer()->GetVolumes()->GetLastProp());
  ASSERT_NE(shown, nullptr);
  settle();
  HandClock clock(doc.ui());
  const qint64 fullMs = 8'000;
  Casts casts(clock, volume, fullMs, /*draftMs=*/-1);
  const qint64 hiddenAt = 2000 + fullMs, shownAt = hiddenAt + 3000;
  const auto showCt = [&](bool on) {
    shown->SetVisibility(on);
    doc.ui().request(Refresh::Render3D);
  };
  clock.play({{1000, [&](ulong) { volume.requestRender(); }},
              {hiddenAt, [&](ulong) { showCt(false); }},
              {shownAt, [&](ulong) { showCt(true); }}});
  std::vector<Casts::Cast> hidden, again;
  for (const Casts::Cast& cast : casts.drawn) {
    if (cast.at >= shownAt) {
      again.push_back(cast);
    } else if (cast.at >= hiddenAt) {
      hidden.push_back(cast);
    }
  }
  ASSERT_FALSE(hidden.empty());
  EXPECT_THAT(hidden, testing::Each(testing::Field(&Casts::Cast::took, 0))) << "cast nothing";
  ASSERT_GE(again.size(), 3u);
  EXPECT_TRUE(again.front().draft) << "coarse first";
  int top = casts.height();
  for (std::size_t each = 1; each < again.size(); ++each) {
    const Casts::Cast& piece = again[each];
    EXPECT_LT(piece.took, 1000) << "held the window";
    EXPECT_FALSE(piece.draft);
    EXPECT_EQ(piece.bottom + piece.rows, top) << "the band below the last";
    top = piece.bottom;
  }
  EXPECT_EQ(top, 0) << "down to the bottom row";
  EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
}

// A render of the view maximised covers four times the pixels, and took four times as long as the
// one before: short enough to be cast at once in the small view, it was cast whole at once in the
// large one and held the window for more than a second, whether the CT showed meanwhile or was
// hidden while the view grew and shown again after. Grown while the CT showed, as by a maximise,
// it is cast in pieces straight away, with no draft before them, which drew the grown view twice;
// shown again, it is drawn coarse over the meshes' picture at its size, then in pieces.
TEST_F(BoundedCasts, AViewThatGrewIsCastInPiecesAsItsSizeTells) {
  auto* shown = vtkVolume::SafeDownCast(volume.getRenderer()->GetVolumes()->GetLastProp());
  ASSERT_NE(shown, nullptr);
  QWidget& widget = *volume.getRenderWidget();
  const QSize before = widget.size();
  for (const bool hiddenMeanwhile : {false, true}) {
    SCOPED_TRACE(hiddenMeanwhile ? "hidden while it grew" : "shown");
    widget.resize(240, 160);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, {.fullMs = 400, .draftMs = -1, .followsSize = true});
    const auto showCt = [&](bool on) {
      shown->SetVisibility(on);
      doc.ui().request(Refresh::Render3D);
    };
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }},
                                            {3000, [&](ulong) {
                                               widget.resize(480, 320);
                                               doc.ui().request(Refresh::Render3D);
                                             }}};
    if (hiddenMeanwhile) {
      inputs.insert(inputs.begin() + 1, {2000, [&](ulong) { showCt(false); }});
      inputs.push_back({4000, [&](ulong) { showCt(true); }});
    }
    clock.play(inputs);
    ASSERT_EQ(double(casts.width()) * casts.height(), 4 * casts.firstPixels) << "it grew";
    const qint64 grownAt = hiddenMeanwhile ? 4000 : 3000;
    std::vector<Casts::Cast> after;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at >= grownAt && cast.took > 0) after.push_back(cast);
    }
    for (const Casts::Cast& cast : after) EXPECT_LT(cast.took, 1000) << "held the window";
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after.front().draft, hiddenMeanwhile) << "coarse first once the CT is shown again";
    EXPECT_EQ(std::ranges::count_if(after, &Casts::Cast::draft), hiddenMeanwhile ? 1 : 0);
    int top = casts.height();
    for (const Casts::Cast& cast : after) {
      if (cast.draft) continue;
      EXPECT_EQ(cast.bottom + cast.rows, top) << "the band below the last";
      top = cast.bottom;
    }
    EXPECT_EQ(top, 0) << "down to the bottom row";
  }
  widget.resize(before);
  shown->SetVisibility(true);
}

// A drag of the splitter beside the 3-D view resizes the view while a button is held, outside the
// views: input that goes on, during which the view is drawn in draft where a cast in full at its
// size is slow. The queue judged that by the estimate for the size of the render before, a
// quarter of the cast of a view grown twice as wide and high, and cast the grown view whole, after
// a draft of it, while the button was held. Zoomed into the CT and narrowed by a drag to a third of
// the width of its last cast in full, where a part of every render does not follow the pixels, a
// cast that the estimate put just under the bound took a little over it, and was drawn in full
// while the button was held. Whether the view grows in one jump, as when the renders hold the
// moves up, or a little at each move, or narrows, every render during the drag whose cast in full
// at the view's size would be slow is a draft, and the cast in full comes straight after the
// release, as after one in a view, though the splitter asks for no render at it.
TEST_F(BoundedCasts, AViewResizedByADragIsDrawnInDraftAsItsNewSizeTells) {
  QWidget& widget = *volume.getRenderWidget();
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  const QSize before = widget.size();
  QWidget handle;
  const auto mouseOnHandle = [&](QEvent::Type type, ulong stamp) {
    QMouseEvent event(type, QPoint(1, 1), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(&handle, &event);
  };
  struct Drag {
    const char* name;
    /// The view's size before the drag, and after each move.
    QSize from;
    std::vector<QSize> sizes;
    Cost cost;
    /// How far the view is zoomed into the CT.
    double zoom = 1;
  };
  // Quick enough at the size before to be drawn in full during input.
  const Cost quick{.fullMs = 80, .draftMs = -1, .followsSize = true};
  std::vector<QSize> wider, narrower;
  for (int move = 1; move <= 12; ++move) wider.emplace_back(240 + 20 * move, 160 + 14 * move);
  for (int width = 200; width >= 120; width -= 4) narrower.emplace_back(width, 160);
  for (const Drag& drag :
       {Drag{"in one jump", {240, 160}, {{480, 320}, {480, 320}, {480, 320}}, quick},
        Drag{"a little at each move", {240, 160}, wider, quick},
        Drag{"narrower at each move",
             {480, 160},
             narrower,
             {.fullMs = 300, .draftMs = -1, .followsSize = true, .sizeFreeMs = 6},
             16}}) {
    SCOPED_TRACE(drag.name);
    widget.resize(drag.from);
    camera.Zoom(drag.zoom);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, drag.cost);
    constexpr qint64 kPressedAt = 2000, kApart = 50;
    const qint64 releasedAt = kPressedAt + kApart * qint64(drag.sizes.size() + 1);
    qint64 releaseTaken = -1;
    std::vector<HandClock::Input> inputs = {
        {1000, [&](ulong) { volume.requestRender(); }},
        {kPressedAt, [&](ulong stamp) { mouseOnHandle(QEvent::MouseButtonPress, stamp); }},
        {releasedAt, [&](ulong stamp) {
           releaseTaken = clock.now();
           mouseOnHandle(QEvent::MouseButtonRelease, stamp);
         }}};
    for (std::size_t move = 0; move < drag.sizes.size(); ++move) {
      inputs.insert(inputs.end() - 1, {kPressedAt + kApart * qint64(move + 1),
                                       [&, size = drag.sizes[move]](ulong stamp) {
                                         mouseOnHandle(QEvent::MouseMove, stamp);
                                         widget.resize(size);
                                         doc.ui().request(Refresh::Render3D);
                                       }});
    }
    clock.play(inputs);
    ASSERT_EQ(casts.width(), drag.sizes.back().width()) << "resized";
    int slow = 0;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at <= kPressedAt || cast.at >= releasedAt) continue;
      SCOPED_TRACE(cast.at);
      if (cast.inFullMs <= RefreshQueue::kSlowCastMs) continue;
      ++slow;
      EXPECT_TRUE(cast.draft) << "slow in full at " << cast.inFullMs << " ms";
    }
    EXPECT_GE(slow, 1) << "renders during the drag that were slow in full";
    // A draft shown at the release was cast in full only after the wheel's pause.
    std::optional<bool> draftAtTheRelease;
    std::vector<Casts::Cast> afterRelease;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at < releaseTaken) {
        draftAtTheRelease = cast.draft;
      } else {
        afterRelease.push_back(cast);
      }
    }
    ASSERT_TRUE(draftAtTheRelease.has_value());
    for (const Casts::Cast& cast : afterRelease) EXPECT_FALSE(cast.draft) << "at " << cast.at;
    if (*draftAtTheRelease) {
      ASSERT_FALSE(afterRelease.empty()) << "cast in full after the release";
      EXPECT_LE(afterRelease.front().at, releaseTaken + RefreshQueue::kFrameMs)
          << "straight after the release";
    }
    camera.Zoom(1 / drag.zoom);
  }
  widget.resize(before);
}

// A note's camera, or a peer's, restored in a view zoomed into the CT: cast whole at once where it
// was set, it held the window for the cast in full, seconds long under a software renderer, and
// the queue cast it again after. It is drawn as a change with no input is, coarse, then in pieces
// of under a second; the clipping range is fitted to the camera's new place at once, as the
// estimate that sizes the pieces counts the rays between its planes.
TEST_F(BoundedCasts, ARestoredCameraIsCastByTheQueue) {
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  settle();
  const std::string before = getCameraState(volume);
  // Zoomed in from three times as far away.
  double position[3], focal[3];
  camera.GetPosition(position);
  camera.GetFocalPoint(focal);
  for (int axis = 0; axis < 3; ++axis)
    position[axis] = focal[axis] + 3 * (position[axis] - focal[axis]);
  camera.SetPosition(position);
  camera.SetParallelScale(camera.GetParallelScale() / 4);
  const std::string restored = getCameraState(volume);
  ASSERT_TRUE(applyCameraState(doc.sliceViews().group(), before));
  settle();
  HandClock clock(doc.ui());
  const qint64 fullMs = 8'000, restoredAt = 2000 + fullMs;
  Casts casts(clock, volume, fullMs, /*draftMs=*/-1);
  std::array<double, 2> range{}, fitted{};
  clock.play({{1000, [&](ulong) { volume.requestRender(); }},
              {restoredAt, [&](ulong) {
                 ASSERT_TRUE(applyCameraState(doc.sliceViews().group(), restored));
                 camera.GetClippingRange(range.data());
                 volume.getRenderer()->ResetCameraClippingRange();
                 camera.GetClippingRange(fitted.data());
               }}});
  EXPECT_NEAR(range[0], fitted[0], 1e-6 * fitted[1]) << "the near plane";
  EXPECT_NEAR(range[1], fitted[1], 1e-6 * fitted[1]) << "the far plane";
  std::vector<Casts::Cast> after;
  for (const Casts::Cast& cast : casts.drawn) {
    if (cast.at >= restoredAt) after.push_back(cast);
  }
  ASSERT_GE(after.size(), 3u);
  EXPECT_TRUE(after.front().draft) << "coarse first";
  int top = casts.height();
  for (const Casts::Cast& cast : after) {
    EXPECT_LT(cast.took, 1000) << "held the window";
    if (cast.draft) continue;
    EXPECT_EQ(cast.bottom + cast.rows, top) << "the band below the last";
    top = cast.bottom;
  }
  EXPECT_EQ(top, 0) << "down to the bottom row";
  EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  ASSERT_TRUE(applyCameraState(doc.sliceViews().group(), before));
}

// A render costs more than its rays: the scene's meshes, and where the view peels translucent
// meshes in layers, a cast of the whole view at every layer, whatever band the camera asks for.
// Sized by their rays alone, the pieces shrank to a row each that cost as much as a cast in full,
// one after the other for minutes. Two changes with no input, the second after the first's cast
// has rested: no piece holds the window for a second where a piece can stay under one, the pieces
// of a cast cost at most twice the cast in full, and where bands cut nothing the view is cast
// whole once it knows. A row held up once by a loaded machine does not make the pieces give up.
TEST_F(BoundedCasts, PiecesPayForWhatEveryRenderRepeats) {
  struct Case {
    const char* name;
    Cost cost;
    /// A piece can stay under a second.
    bool bounded;
    /// The most that the pieces of the first change may cost, in casts in full.
    int piecesInFull;
  };
  for (const Case& use : {Case{"rays alone", {.fullMs = 29'000, .draftMs = -1}, true, 2},
                          Case{"a part that every render repeats",
                               {.fullMs = 8'000, .draftMs = -1, .fixedMs = 300},
                               true,
                               2},
                          Case{"a row held up by the machine",
                               {.fullMs = 8'000, .draftMs = -1, .heldUpMs = 1'500},
                               true,
                               2},
                          Case{"bands that cut nothing",
                               {.fullMs = 2'000, .draftMs = -1, .bandsCut = false},
                               false,
                               3}}) {
    SCOPED_TRACE(use.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, use.cost);
    const qint64 full = use.cost.fullMs;
    const qint64 changes[] = {2000 + full, 5000 + 4 * full};
    clock.play({{1000, [&](ulong) { volume.requestRender(); }},
                {changes[0], [&](ulong) { doc.ui().request(Refresh::Render3D); }},
                {changes[1], [&](ulong) { doc.ui().request(Refresh::Render3D); }}});
    for (std::size_t change = 0; change < 2; ++change) {
      SCOPED_TRACE(change);
      std::vector<Casts::Cast> renders;
      for (const Casts::Cast& cast : casts.drawn) {
        if (cast.at >= changes[change] && (change == 1 || cast.at < changes[1]))
          renders.push_back(cast);
      }
      ASSERT_FALSE(renders.empty());
      if (change == 0) {
        ASSERT_LE(renders.back().at + renders.back().took, changes[1]) << "rested before the next";
      }
      qint64 piecesMs = 0;
      int top = casts.height();
      for (const Casts::Cast& cast : renders) {
        if (use.bounded && !cast.heldUp) {
          EXPECT_LT(cast.took, 1000) << "held the window";
        }
        if (cast.draft) continue;
        piecesMs += cast.took - (cast.heldUp ? use.cost.heldUpMs : 0);
        EXPECT_EQ(cast.bottom + cast.rows, top) << "the band below the last";
        top = cast.bottom;
      }
      EXPECT_EQ(top, 0) << "down to the bottom row";
      EXPECT_LE(piecesMs, (change == 0 ? use.piecesInFull : 2) * full) << "the pieces' time";
      if (!use.cost.bandsCut) {
        EXPECT_LE(renders.size(), change == 0 ? 4u : 1u) << "renders of the change";
      }
    }
    EXPECT_FALSE(volume.getRenderer()->GetActiveCamera()->GetUseScissor());
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
}

// While a translucent mesh shows, the view peels it and the volume in layers, each over the
// renderer's viewport whatever band the camera's scissor asks for: a one-row band cost as much as
// the whole, and a cast of seconds held the window. Its pieces are viewports of their own then,
// none holding the window for a second, covering the view once from the top down; the overlays
// come back over the picture, the camera and the viewport are as they were, and the picture is
// the one that a cast at once draws, in the bands that hold none of the mesh too.
TEST_F(BoundedCasts, AViewThatPeelsIsCastInViewportsOfItsOwn) {
  vtkRenderer& renderer = *volume.getRenderer();
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(15);
  vtkNew<vtkPolyDataMapper> meshMapper;
  meshMapper->SetInputConnection(sphere->GetOutputPort());
  vtkNew<vtkActor> mesh;
  mesh->SetMapper(meshMapper);
  mesh->GetProperty()->SetOpacity(0.4);
  mesh->SetPosition(volume.getRenderer()->GetActiveCamera()->GetFocalPoint());
  renderer.AddActor(mesh);
  vtkNew<vtkTextActor> label;
  label->SetInput("label");
  label->SetDisplayPosition(10, 10);
  renderer.AddActor2D(label);
  vtkCamera& camera = *renderer.GetActiveCamera();
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "perspective");
    camera.SetParallelProjection(parallel);
    camera.Zoom(1.5);
    volume.renderView(true);
    ASSERT_TRUE(renderer.GetLastRenderingUsedDepthPeeling());
    settle();
    const double angle = camera.GetViewAngle(), scale = camera.GetParallelScale();
    const qint64 fullMs = 8'000;
    HandClock clock(doc.ui());
    Casts casts(clock, volume, {.fullMs = fullMs, .draftMs = -1, .viewportCuts = true});
    const qint64 changedAt = 2000 + fullMs;
    clock.play({{1000, [&](ulong) { volume.requestRender(); }},
                {changedAt, [&](ulong) { doc.ui().request(Refresh::Render3D); }}});
    ASSERT_GE(casts.drawn.size(), 4u);
    int top = casts.height(), overlays = 0;
    for (std::size_t each = 1; each < casts.drawn.size(); ++each) {
      SCOPED_TRACE(each);
      const Casts::Cast& cast = casts.drawn[each];
      EXPECT_LT(cast.took, 1000) << "held the window";
      if (cast.took == 0) {
        ++overlays;
        EXPECT_EQ(each, casts.drawn.size() - 1) << "the overlays after the pieces";
        continue;
      }
      if (cast.draft) continue;
      EXPECT_EQ(cast.bottom + cast.rows, top) << "the band below the last";
      top = cast.bottom;
    }
    EXPECT_EQ(top, 0) << "down to the bottom row";
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces + overlays);
    EXPECT_TRUE(label->GetVisibility());
    EXPECT_TRUE(mesh->GetVisibility());
    EXPECT_THAT(std::vector<double>(renderer.GetViewport(), renderer.GetViewport() + 4),
                testing::ElementsAre(0, 0, 1, 1));
    EXPECT_EQ(camera.GetViewAngle(), angle);
    EXPECT_EQ(camera.GetParallelScale(), scale);
    EXPECT_THAT(std::vector<double>(camera.GetWindowCenter(), camera.GetWindowCenter() + 2),
                testing::ElementsAre(0, 0));

    // The picture that the pieces left, against a cast at once.
    vtkRenderWindow& window = *volume.getRenderWindow();
    const int width = casts.width(), height = casts.height();
    vtkNew<vtkUnsignedCharArray> pieces, whole;
    ASSERT_EQ(window.GetPixelData(0, 0, width - 1, height - 1, /*front=*/1, pieces), VTK_OK);
    volume.renderView(true);
    ASSERT_EQ(window.GetPixelData(0, 0, width - 1, height - 1, /*front=*/1, whole), VTK_OK);
    int unlike = 0, worst = 0;
    for (vtkIdType at = 0; at < pieces->GetNumberOfValues(); ++at) {
      const int difference = std::abs(int(pieces->GetValue(at)) - int(whole->GetValue(at)));
      unlike += difference > 2;
      worst = std::max(worst, difference);
    }
    EXPECT_LE(worst, 2) << unlike << " colour values differ by more";
    // The label stands where it stood.
    EXPECT_GT(std::ranges::count_if(std::span(whole->GetPointer(0), whole->GetNumberOfValues()),
                                    [](unsigned char value) { return value > 250; }),
              0);
  }
}

// Zoomed into the CT, the view's estimate of a cast in full followed how far its rays ran through
// the CT's box, and came to several times what the cast costs: a ray that meets the bone ends
// there, and a zoom into the jaw casts more of those. After a cast in full at the first zoom, each
// estimate comes within a half of what the rays of a cast in full sample.
TEST_F(BoundedCasts, AZoomedCastIsEstimatedByWhatItsRaysSample) {
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  settle();
  HandClock clock(doc.ui());
  Casts casts(clock, volume, {.fullMs = 400, .draftMs = -1, .followsSamples = true});
  clock.play({{1000, [&](ulong) { volume.requestRender(); }}});
  ASSERT_EQ(casts.drawn.size(), 1u);
  const VolumeCasts& estimates = doc.sliceViews().volumeCasts();
  const double scale = camera.GetParallelScale();
  for (const double zoom : {1.0, 1.5, 2.0, 3.0, 4.0, 8.0, 16.0}) {
    SCOPED_TRACE(zoom);
    camera.SetParallelScale(scale / zoom);
    const double inFull = double(casts.fullMsNow());
    const double estimate = double(estimates.fullCastEstimateMs(volume));
    EXPECT_GE(estimate, inFull * 2 / 3);
    EXPECT_LE(estimate, inFull * 3 / 2);
  }
  camera.SetParallelScale(scale);
}

// Zoomed far out, the CT a few of the estimate's rays wide, a cast costs more than its rays'
// samples tell: a part of it covers the view whatever the zoom. Priced by that cast alone, the
// view zoomed back in was estimated at several times the cast in full that it had taken at that
// zoom before, and the queue drew it coarse and then in pieces. Priced by its own cast, it is
// estimated as that took, and cast whole at once.
TEST_F(BoundedCasts, AViewZoomedBackInIsPricedByItsCastAtThatZoom) {
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  const double scale = camera.GetParallelScale();
  settle();
  HandClock clock(doc.ui());
  Casts casts(clock, volume, {.fullMs = 400, .draftMs = -1, .areaMs = 40, .followsSamples = true});
  qint64 estimate = 0, inFull = 0;
  const auto zoom = [&](double by) { std::tie(estimate, inFull) = zoomAndPrice(casts, scale, by); };
  clock.play({{1000, [&](ulong) { volume.requestRender(); }},
              {3000, [&](ulong) { zoom(0.3); }},
              {5000, [&](ulong) { zoom(1); }}});
  std::vector<Casts::Cast> full;
  for (const Casts::Cast& cast : casts.drawn) {
    if (cast.at >= 5000 && !cast.draft) full.push_back(cast);
  }
  ASSERT_LT(casts.drawn.at(1).took * 4, inFull) << "zoomed out, quick";
  EXPECT_GE(estimate, inFull * 2 / 3);
  EXPECT_LE(estimate, inFull * 3 / 2);
  ASSERT_EQ(full.size(), 1u) << "cast in full once, not in pieces";
  EXPECT_EQ(full.front().rows, casts.height()) << "whole";
  camera.SetParallelScale(scale);
}

// A change that makes each sample dearer, as of the CT's shading, leaves no zoom priced as before.
TEST_F(BoundedCasts, AChangeThatMakesTheCastsDearerPricesTheZoomsAfresh) {
  struct Change {
    const char* name;
    /// The zoom priced before the change.
    double zoomedOut;
    /// The zoom of the first cast after it; none for the same.
    std::optional<double> seenAt;
  };
  const Change changes[] = {
      // Priced by the cast at the zoom before the change, the view zoomed back in was estimated
      // at a third of its cast and cast whole, holding the window for more than a second.
      {"seen at the zoom priced", 0.3, std::nullopt},
      // The first cast after it zoomed a little further out than any priced: a cast with fewer
      // samples is allowed to cost more a sample, not more in all than a zoom with more samples.
      // Taken for the far zoom's cost, the dearer cast left the prices before the change, and the
      // view zoomed back in was estimated at a third of its cast and cast whole, for over a second.
      {"seen further out than the zooms priced", 0.8, 0.75},
  };
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  const double scale = camera.GetParallelScale();
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume,
                {.fullMs = 400, .draftMs = -1, .areaMs = 40, .followsSamples = true});
    qint64 estimate = 0, inFull = 0;
    const auto zoom = [&](double by) {
      std::tie(estimate, inFull) = zoomAndPrice(casts, scale, by);
    };
    clock.play({{1000, [&](ulong) { volume.requestRender(); }},
                {3000, [&](ulong) { zoom(change.zoomedOut); }},
                {5000,
                 [&](ulong) {
                   casts.cost.fullMs *= 3;
                   if (change.seenAt) {
                     zoom(*change.seenAt);
                   } else {
                     volume.requestRender();
                   }
                 }},
                {9000, [&](ulong) { zoom(1); }}});
    ASSERT_GT(inFull, 1000);
    EXPECT_GE(estimate, inFull * 2 / 3);
    for (const Casts::Cast& cast : casts.drawn) EXPECT_LT(cast.took, 1000) << "at " << cast.at;
    camera.SetParallelScale(scale);
  }
}

// The CT fills the middle of the view: the rays of the rows above and below it sample nothing,
// those through the jaw most of the cast. Sized by the time of the piece before, the first piece
// after the rows of background took the rest of the view and held the window for seconds; and
// with the view upside down, the piece after the few rows through the chin's tip took rows that
// sample far more. A change of a view whose cast in full takes 8 s, with no input: no piece holds
// the window for a second, and the pieces cover the view once from the top down.
TEST_F(BoundedCasts, PiecesAfterRowsOfBackgroundAreSizedByWhatTheirRaysSample) {
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  for (const double roll : {0.0, 180.0}) {
    SCOPED_TRACE(roll);
    camera.Roll(roll);
    settle();
    HandClock clock(doc.ui());
    const qint64 fullMs = 8'000;
    Casts casts(clock, volume, {.fullMs = fullMs, .draftMs = -1, .followsSamples = true});
    const qint64 changedAt = 2000 + fullMs;
    clock.play({{1000, [&](ulong) { volume.requestRender(); }},
                {changedAt, [&](ulong) { doc.ui().request(Refresh::Render3D); }}});
    ASSERT_LT(casts.samplesOfRays(casts.height() * 9 / 10, casts.height()),
              casts.samplesOfRays() / 100)
        << "rows of background at the top";
    std::vector<Casts::Cast> pieces;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at >= changedAt && !cast.draft) pieces.push_back(cast);
    }
    ASSERT_GE(pieces.size(), 3u);
    int top = casts.height();
    for (const Casts::Cast& piece : pieces) {
      SCOPED_TRACE(piece.at);
      EXPECT_LT(piece.took, 1000) << "held the window";
      EXPECT_EQ(piece.bottom + piece.rows, top) << "the band below the last";
      top = piece.bottom;
    }
    EXPECT_EQ(top, 0) << "down to the bottom row";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
    camera.Roll(-roll);
  }
}

// A draft that took far longer than the estimate gave it may tell of a machine that has grown
// busier, or of one render that it held up. Taken for the first, one draft held up made a cast of
// 300 ms three times as dear, and the view was drafted and cast in pieces after the turn where one
// cast would do. Where each draft takes that long, the cast after the turn, as long too, is cast
// in pieces, none holding the window for a second.
TEST_F(InteractiveVolume, OneDraftHeldUpLeavesTheEstimateAndABusierMachineRaisesIt) {
  struct Machine {
    const char* name;
    qint64 fullMs;
    Cost cost;
    /// After the turn, the view is cast at once.
    bool atOnce;
  };
  // The renders: the first cast, the change's draft and cast in full, then the turn's drafts.
  for (const Machine& machine :
       {Machine{"one draft held up",
                300,
                {.fullMs = 300, .draftMs = -1, .coarseRaysCostMore = true, .heldUpRender = 5},
                true},
        Machine{"busier from the turn on",
                400,
                {.fullMs = 400, .draftMs = -1, .coarseRaysCostMore = true, .busierFrom = 3},
                false}}) {
    SCOPED_TRACE(machine.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume, machine.cost);
    std::vector<HandClock::Input> inputs = {
        {1000, [&](ulong) { volume.requestRender(); }},
        {2000, [&](ulong) { doc.ui().request(Refresh::Render3D); }}};
    // A slow turn to and fro, each step drawn.
    for (int step = 0; step < 8; ++step) {
      inputs.push_back(
          {4000 + 150 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
    }
    clock.play(inputs);
    ASSERT_GT(casts.drawn.size(), 6u);
    ASSERT_TRUE(casts.drawn[5].draft) << "a draft of the turn";
    std::vector<Casts::Cast> afterTurn;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at > 5050 && !cast.draft) afterTurn.push_back(cast);
    }
    ASSERT_FALSE(afterTurn.empty());
    EXPECT_EQ(afterTurn.size() == 1, machine.atOnce) << afterTurn.size() << " renders in full";
    for (const Casts::Cast& cast : afterTurn) EXPECT_LT(cast.took, 1000) << "held the window";
  }
}

// A turn of the wheel that zooms, after a cast in full at rest: a step is drawn in draft where a
// cast in full of it would be slow and in full where it is quick, and once the turn has rested a
// cast short enough is cast at once. Estimated by how far its rays ran through the CT's box, a zoom
// into the jaw was drafted where its casts were quick and cast in pieces after the turn where one
// cast would do; and after a slow cast zoomed in, the drafts of a zoom out, too coarse to be timed
// in whole milliseconds, kept each of its steps in draft where a cast in full was quick.
TEST_F(InteractiveVolume, AZoomIsDraftedWhereItsCastIsSlow) {
  struct Turn {
    const char* name;
    /// The first cast, at rest at `zoomedBy`.
    qint64 fullMs;
    double zoomedBy;
    int steps;
    bool in;
  };
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  const double scale = camera.GetParallelScale();
  for (const Turn& turn : {Turn{"in, quick", 40, 1, 12, true}, Turn{"in, slow", 150, 1, 12, true},
                           Turn{"out after a slow cast", 1000, 2, 10, false},
                           Turn{"out after a slow cast, slow to the end", 1000, 2, 3, false}}) {
    SCOPED_TRACE(turn.name);
    camera.SetParallelScale(scale / turn.zoomedBy);
    settle();
    HandClock clock(doc.ui());
    // Beside its rays every render repeats a part: the meshes, and the rows that it covers.
    Casts casts(clock, volume,
                {.fullMs = turn.fullMs,
                 .draftMs = -1,
                 .fixedMs = 5,
                 .areaMs = 10,
                 .coarseRaysCostMore = true,
                 .followsSamples = true});
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
    constexpr qint64 kApart = 150;
    for (int step = 0; step < turn.steps; ++step) {
      inputs.push_back(
          {3000 + kApart * step, [&](ulong stamp) { wheelStep(volume, stamp, !turn.in); }});
    }
    clock.play(inputs);
    const qint64 lastStep = 3000 + kApart * (turn.steps - 1);
    std::vector<Casts::Cast> afterRest;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at < 3000) continue;
      if (cast.at > lastStep + kApart) {
        afterRest.push_back(cast);
        continue;
      }
      SCOPED_TRACE(cast.at);
      if (cast.inFullMs < RefreshQueue::kSlowCastMs * 7 / 10) {
        EXPECT_FALSE(cast.draft) << "quick in full";
      } else if (cast.inFullMs > RefreshQueue::kSlowCastMs * 3 / 2) {
        EXPECT_TRUE(cast.draft) << "slow in full";
      }
    }
    ASSERT_FALSE(casts.drawn.empty());
    EXPECT_FALSE(casts.drawn.back().draft);
    const qint64 lastFullMs = casts.drawn.back().inFullMs;
    if (lastFullMs < VolumeCasts::kLongestSingleCastMs * 7 / 10) {
      EXPECT_LE(afterRest.size(), 1u) << "cast at once";
    }
    // Once the wheel has rested twice as long as its steps came apart, or as long as the cast in
    // full takes, not as long as the slow cast before the turn took.
    EXPECT_LE(casts.drawn.back().at,
              lastStep + std::max(2 * kApart, lastFullMs * 3 / 2) + RefreshQueue::kFrameMs)
        << "in full once the wheel rested";
    EXPECT_EQ(renders, requests.threeD + requests.threeDPieces) << "renders past the queue";
  }
  camera.SetParallelScale(scale);
}

}  // namespace
}  // namespace test
