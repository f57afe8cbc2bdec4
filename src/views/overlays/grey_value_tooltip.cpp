/*
 * Turns a pointer position into a point of the volume and shows the grey value there as a label.
 * Each hover runs the whole chain anew: setting, image, picked point, value; the first that is
 * missing hides the label.
 */
#include "views/overlays/grey_value_tooltip.h"

#include <vtkRenderer.h>

#include <QString>

#include "catalogue/app_context.h"
#include "widgets/image/image_plane_widget.h"

namespace zarn {

ViewerToImageCoordinateConverter::ViewerToImageCoordinateConverter(vtkRenderer& renderer,
                                                                   oxaImagePlaneWidget& plane)
    : m_renderer(&renderer), m_plane(&plane) {}

ViewerToImageCoordinateConverter::~ViewerToImageCoordinateConverter() = default;

std::optional<Point3d> ViewerToImageCoordinateConverter::toImagePosition(double x, double y) const {
  if (!m_plane->pickPositionOnPlane(static_cast<int>(x), static_cast<int>(y), m_renderer))
    return {};
  // Reads back what the pick above left in the plane, so the order matters.
  const Point3d point = m_plane->getPickedWorldPosition();
  if (!m_plane->imageBox().contains(point)) return std::nullopt;
  return point;
}

void ViewerToolTip::show(double x, double y, const QString& text) {
  m_labels.setLabelAtPixel(static_cast<int>(x), static_cast<int>(y), "Tooltip", text);
}

void ShowGreyValToolTipOnMouseHover::onMouseHover(double x, double y) {
  const bool wanted = m_enabled && m_context->getUser()->getSettings()->isShowGreyValue();
  const auto image = wanted ? m_context->getPlanningCase()->getImage() : nullptr;
  const auto point = image ? m_converter.toImagePosition(x, y) : std::nullopt;
  // A value from elsewhere must not stay on the screen.
  if (!point) return hideToolTip();
  const double value = image->getGreyValue(point->x(), point->y(), point->z());
  // Adding 0 turns a negative zero into a plain one: -0.3 rounds to -0 and would otherwise read
  // "-0".
  m_toolTip.show(x + 15, y + 10, QString::number(std::round(value) + 0, 'f', 0));
}

void ShowGreyValToolTipOnMouseHover::setEnabled(bool enabled) {
  m_enabled = enabled;
  if (!enabled) hideToolTip();
}

}  // namespace zarn
