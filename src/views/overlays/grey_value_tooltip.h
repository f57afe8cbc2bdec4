#pragma once

#include <vtkSmartPointer.h>

#include <memory>
#include <optional>

#include "widgets/view_label_set.h"

class oxaImagePlaneWidget;

namespace zarn {

class IAppContext;

/// Told by the mouse observer of a slice view where the pointer is, in display coordinates.
class IViewerMouseHoverObserver {
 public:
  virtual ~IViewerMouseHoverObserver() = default;
  virtual void onMouseHover(double x, double y) = 0;
  virtual void hideToolTip() = 0;
  /// Off while a button is held.
  virtual void setEnabled(bool enabled) = 0;
};

class ViewerToImageCoordinateConverter {
 public:
  ViewerToImageCoordinateConverter(vtkRenderer& renderer, oxaImagePlaneWidget& plane);
  ~ViewerToImageCoordinateConverter();

  /// The point of the volume that is shown at a display position; none beside the volume.
  std::optional<Point3d> toImagePosition(double x, double y) const;

 private:
  vtkSmartPointer<vtkRenderer> m_renderer;
  vtkSmartPointer<oxaImagePlaneWidget> m_plane;
};

class ViewerToolTip {
 public:
  explicit ViewerToolTip(vtkRenderer& renderer) : m_labels(renderer) {}

  void show(double x, double y, const QString& text);
  void hide() { m_labels.clear(); }

 private:
  ViewLabelSet m_labels;
};

/// Shows the grey value beside the pointer while the user has that switched on. Does not render.
class ShowGreyValToolTipOnMouseHover final : public IViewerMouseHoverObserver {
 public:
  ShowGreyValToolTipOnMouseHover(std::shared_ptr<IAppContext> context, vtkRenderer& renderer,
                                 oxaImagePlaneWidget& plane)
      : m_context(std::move(context)), m_converter(renderer, plane), m_toolTip(renderer) {}

  void onMouseHover(double x, double y) override;
  void hideToolTip() override { m_toolTip.hide(); }
  void setEnabled(bool enabled) override;

 private:
  std::shared_ptr<IAppContext> m_context;
  ViewerToImageCoordinateConverter m_converter;
  ViewerToolTip m_toolTip;
  bool m_enabled = true;
};

}  // namespace zarn
