/*
 * Coordinates the views: finds them by type, computes where the three slice planes meet, flips
 * slice views, and spreads renders and refreshes over them. Views may be missing, so lookups give
 * null and loops run over `sliceViews`, which leaves out the gaps. Wheel steps take two stages: a
 * render is requested at once, while the move of the slices is posted to the event loop.
 */
#include "views/view_group.h"

#include <QMetaMethod>

#include "kernel/base/log.h"
#include "slicing/cross_section_path.h"
#include "slicing/image_reslice.h"
#include "support/gui/posted_call.h"
#include "views/view.h"
#include "views/view_host.h"
#include "widgets/image/image_viewer.h"

namespace {

// A slice plane as a point on it and its normal, read from the viewer when constructed; it does
// not follow later moves.
struct Plane {
  explicit Plane(const oxaImageViewer& viewer)
      : point(viewer.GetPlaneCenter()), normal(viewer.GetPlaneNormal()) {}

  Point3d point;
  Vec3d normal;
};

/// The panorama's own rectangle lies in panorama coordinates.
Plane coronalPlane(const oxaImageViewer& coronal, const oxaImageViewer& sagittal) {
  // Without the panorama the viewer's own plane will do. With it, the plane is built in volume
  // coordinates at the curve's normal nearest the cross-section, shifted inwards by the slice
  // offset; its normal points out of the arch.
  Plane plane(coronal);
  if (!coronal.showsPanorama()) return plane;
  const oxaImageReslice& reslice = *coronal.GetReslice();
  const Point3d cursor = sagittal.getPanoramaPoint().value_or(sagittal.GetPlaneCenter());
  const Vec3d inward = *reslice.getCurveNormal(*reslice.getCurveParameter(cursor));
  plane.point = cursor + reslice.getSliceOffset() * inward;
  plane.normal = -inward;
  return plane;
}

}  // namespace

CTarveluneView* ViewGroup::getViewByType(ViewType type) const {
  // `Panorama` is no index of its own but a state of the coronal view, so it is handled before the
  // array lookup.
  if (type == ViewType::Panorama) {
    CTarveluneView* coronal = getCoronalView();
    return coronal && coronal->isPanorama() ? coronal : nullptr;
  }
  const auto index = static_cast<size_t>(type);
  return index < m_views.size() ? m_views[index] : nullptr;
}

std::vector<CTarveluneView*> ViewGroup::sliceViews() const {
  std::vector views{getAxialView(), getCoronalView(), getSagittalView()};
  std::erase(views, nullptr);
  return views;
}

std::optional<SliceCrossing> ViewGroup::getSliceCrossing() const {
  if (sliceViews().size() < 3) return std::nullopt;
  const oxaImageViewer& sagittal = *getSagittalView()->getImageViewer();
  const Plane s(sagittal);
  const Plane k = coronalPlane(*getCoronalView()->getImageViewer(), sagittal);
  const Plane a(*getAxialView()->getImageViewer());

  // Cramer's rule for three planes. The determinant is ±1 for unit normals at right angles and
  // nears 0 as planes become parallel, when no single point exists. The negated comparison also
  // turns away NaN. With normals along x, y and z through x = 3, y = 4 and z = 5, the sum below
  // gives (3, 4, 5). Reversing a normal changes the sign of both sum and determinant, so the point
  // stays.
  const double determinant = dot(s.normal, cross(k.normal, a.normal));
  if (!(std::abs(determinant) > 1e-8)) return std::nullopt;
  // Only reported, for the formula below does not need right angles.
  if (const double skew = std::abs(dot(s.normal, a.normal)); skew > 1e-6 && logfile::isLogging()) {
    logfile::diagnostics() << "non-ortho-coosys!  " << skew << '\n';
  }
  const Point3d point = (dot(s.point, s.normal) * cross(k.normal, a.normal) +
                         dot(k.point, k.normal) * cross(a.normal, s.normal) +
                         dot(a.point, a.normal) * cross(s.normal, k.normal)) /
                        determinant;
  return SliceCrossing{point, s.normal, k.normal, a.normal};
}

// Leaves `normal` untouched whenever it returns false. Without a panorama spline there are no
// halves to tell apart, and the normal is reversed.
bool ViewGroup::orientCoronalNormal(Vec3d& normal) const {
  if (!m_host.viewOptions().autoToggleViews || !getSagittalView()) return false;
  const oxaImageViewer& sagittal = *getSagittalView()->getImageViewer();
  if (sagittal.getPanoramaSpline() &&
      CrossSectionPath::isOnSecondHalf(sagittal.getPanoramaPosition())) {
    return false;
  }
  normal = -normal;
  return true;
}

bool ViewGroup::isViewFlipped(ViewType type) const {
  const CTarveluneView* view = getViewByType(type);
  return view && view->getImageViewer()->getViewSide() < 0;
}

bool ViewGroup::setSliceViewFlipped(ViewType type, bool flipped) {
  CTarveluneView* view = getViewByType(type);
  if (!view || isViewFlipped(type) == flipped) return false;
  view->getImageViewer()->setViewSide(flipped ? -1 : 1, true);
  // The camera now looks from the other side, so the range is fitted before the refresh renders.
  view->getImageViewer()->resetClippingRange();
  refreshSliceViewWidgets(true);
  return true;
}

void ViewGroup::renderSliceViewsExcept(const CTarveluneView* skipped, bool prepareCamera) {
  for (CTarveluneView* view : sliceViews()) {
    if (view != skipped) view->renderView(prepareCamera);
  }
}

bool ViewGroup::collectsRenders() const {
  return isSignalConnected(QMetaMethod::fromSignal(&ViewGroup::renderRequested));
}

// With no listener the signal would go nowhere and the view would stay undrawn, hence the direct
// render.
void ViewGroup::requestRender(CTarveluneView& view) {
  if (collectsRenders()) {
    emit renderRequested(&view);
  } else {
    view.renderView();
  }
}

void ViewGroup::moveScrolledSlices(const CTarveluneView* except) {
  for (CTarveluneView* view : sliceViews()) {
    if (view != except) view->moveToScrolledSlice();
  }
}

void ViewGroup::sliceScrolled(CTarveluneView& view) {
  requestRender(view);
  // The flag marks a move as already posted, so several steps in one burst share a single call.
  postOnce(this, m_scrollMovePosted, [this] { moveScrolledSlices(); });
}

void ViewGroup::updateSliceViewLabels(bool render) {
  for (CTarveluneView* view : sliceViews()) view->updateOrientationLabels();
  if (render) renderSliceViewsExcept(nullptr);
}

// Every view's labels, plane widget and objects are updated before the first render, so no view is
// drawn with the others half done. The labels are therefore updated without their own render.
void ViewGroup::refreshSliceViewWidgets(bool render) {
  updateSliceViewLabels(false);
  for (CTarveluneView* view : sliceViews()) {
    view->fitPlaneWidgetToCursor();
    view->updateWidgetPlacement();
  }
  if (render) renderSliceViewsExcept(nullptr, true);
}
