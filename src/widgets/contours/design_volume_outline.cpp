/*
 * Keeps one outline per slice view in step with the cloud's design volume by working just before
 * that view draws. The constructor hooks a callback onto the start event of each slice view's
 * renderer, and the callback leads to refresh, which either hides the contour or cuts the volume's
 * mesh with the view's current slice. What linesIn reports is therefore the state at the start of
 * the last render. The destructor unhooks the callbacks, since they carry raw pointers into this
 * object.
 */
#include "widgets/contours/design_volume_outline.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkRenderer.h>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "widgets/contours/point_cloud_display.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/slice_contour.h"
#include "widgets/objects/slice_space.h"
#include "widgets/widget_view.h"

namespace {

constexpr ViewType kSliceViews[] = {ViewType::Axial, ViewType::Coronal, ViewType::Sagittal};
// Thinner than the editors' lines, which it lies over where the volume passes through a contour.
constexpr double kLineWidth = 1;

}  // namespace

struct DesignVolumeOutline::InView {
  DesignVolumeOutline* owner = nullptr;
  ViewType type = ViewType::Unassigned;
  // Weak, so that a renderer destroyed before the outline reads as null and the destructor skips
  // it.
  vtkWeakPointer<vtkRenderer> renderer;
  unsigned long observer = 0;
  vtkNew<vtkCallbackCommand> onRender;
  SliceContour contour;
  bool shown = false;
};

DesignVolumeOutline::DesignVolumeOutline(const oxaPointCloud& cloud, const IContourHost& host)
    : m_cloud(cloud), m_host(host) {
  for (std::size_t i = 0; i < std::size(kSliceViews); ++i) {
    IWidgetView* view = m_host.contourView(kSliceViews[i]);
    // A view that the host does not have now leaves its slot null for good, so the loops over
    // m_views test each slot.
    if (!view) continue;
    auto shown = std::make_unique<InView>();
    shown->owner = this;
    shown->type = kSliceViews[i];
    shown->renderer = view->getRenderer();
    // The InView lives on the heap, so this address stays valid when the unique_ptr is moved into
    // m_views below.
    shown->onRender->SetClientData(shown.get());
    shown->onRender->SetCallback([](vtkObject*, unsigned long, void* client, void*) {
      auto& self = *static_cast<InView*>(client);
      self.owner->refresh(self);
    });
    shown->observer = shown->renderer->AddObserver(vtkCommand::StartEvent, shown->onRender);
    m_views[i] = std::move(shown);
  }
}

DesignVolumeOutline::~DesignVolumeOutline() {
  for (const std::unique_ptr<InView>& shown : m_views) {
    if (shown && shown->renderer) shown->renderer->RemoveObserver(shown->observer);
  }
}

vtkPolyData* DesignVolumeOutline::linesIn(ViewType type) const {
  for (const std::unique_ptr<InView>& shown : m_views) {
    if (shown && shown->type == type && shown->shown) return shown->contour.lines();
  }
  return nullptr;
}

void DesignVolumeOutline::refresh(InView& shown) {
  const oxaPolyData* volume = m_cloud.designVolume();
  const MeshDisplay* display = MeshDisplay::of(volume);
  IWidgetView* view = m_host.contourView(shown.type);
  const IWidgetView* volumeView = m_host.contourView(ViewType::Volume);
  // The view may show the panorama now, whose renderer is the same.
  shown.shown = volume && volume->getMesh() && display && view &&
                view->getRenderer() == shown.renderer && volumeView &&
                display->viewActor()->GetVisibility() &&
                volumeView->getRenderer()->HasViewProp(display->viewActor());
  if (!shown.shown) return shown.contour.hide();
  shown.contour.show(SliceSpace(*view), volume->getMesh(), getObjectUserDataXform(volume), false);
  shown.contour.setLook(display->color(), kLineWidth);
}
