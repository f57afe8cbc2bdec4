#pragma once

#include <optional>
#include <string>

#include "kernel/base/box.h"
#include "widgets/view_attachment.h"
#include "widgets/view_type.h"

class QString;
class oxaImageViewer;
class vtkRenderer;
class vtkRenderWindowInteractor;

/// Where the three slice planes meet, and their unit normals.
struct SliceCrossing {
  Point3d point;
  Vec3d sagittalNormal;
  Vec3d coronalNormal;
  Vec3d axialNormal;
};

/// The plane that a view looks at.
struct CameraFrame {
  Point3d origin;
  /// Away from the camera in a slice view, towards it in the 3-D view.
  Vec3d normal;
  Vec3d up;
};

enum class PointerShape { Arrow, Hand, Move, Turn };

/// Of display positions.
using DisplayBox = CBox<double, 2>;

/// A view as the widgets in it see it. Display positions are device pixels from the lower left.
class IWidgetView {
 public:
  virtual ViewType getViewType() const = 0;
  bool isPanorama() const { return getViewType() == ViewType::Panorama; }
  bool isVolumeView() const { return getViewType() == ViewType::Volume; }
  /// Whether the view is maximised.
  virtual bool getMode() const = 0;

  /// Never null. The image viewer of the 3-D view is not connected to anything.
  virtual vtkRenderer* getRenderer() const = 0;
  virtual vtkRenderWindowInteractor* getInteractor() const = 0;
  virtual oxaImageViewer* getImageViewer() const = 0;
  virtual ViewAttachments& attachments() = 0;

  /// Another of the four views, or null. `Panorama` finds the coronal view only while it shows one.
  virtual IWidgetView* otherView(ViewType type) const = 0;
  /// None when the planes do not meet in one point.
  virtual std::optional<SliceCrossing> getSliceCrossing() const = 0;

  /// Renders now, after fitting the clipping range if `prepareCamera`. A hidden view counts as up
  /// to date. False on any thread but the GUI's.
  virtual bool renderView(bool prepareCamera = false) = 0;
  /// Asks for a render once the events at hand are done: the requests of one burst cost one.
  /// What a widget changes on user input is drawn so; `renderView` is for a picture needed now.
  virtual void requestRender() = 0;
  virtual CameraFrame getCameraFrame() const = 0;
  /// The foot of a point of the volume on that plane; in the panorama, its panorama coordinates.
  virtual Point3d projectToViewPlane(const Point3d& point) const = 0;
  /// Pans the camera to a point of the volume.
  virtual void centerOnPoint(const Point3d& point) = 0;

  /// Goes to a slice of the image viewer's range; a cross-section takes the coronal plane along.
  /// Does not render, but asks for the renders of the slice views whose picture it changed. False
  /// when that slice is shown already and `force` is not set.
  virtual bool setSliceNumber(int slice, bool force = false) = 0;
  virtual void setSlicePlane(const Point3d& origin, const Vec3d& normal, bool flipped = false) = 0;
  /// Lays the polygon that marks this slice in the 3-D view around the slice crossing. False
  /// without one.
  virtual bool fitPlaneWidgetToCursor() = 0;
  virtual void setSliceLinesEnabled(bool on) = 0;
  /// Brings side labels, slice lines and ruler up to date with the planes and cameras.
  virtual void updateOrientationLabels(bool render = false) = 0;

  /// A label at a point of the scene. An empty text removes it.
  virtual void setTextLabel(const Point3d& position, const std::string& key,
                            const QString& text) = 0;
  /// Shows the text and the value, or takes the tooltip down if it shows that text. True only when
  /// it took one down. Does not render.
  virtual bool showTooltip(int kind, bool show, const QString& text, int x = 0, int y = 0,
                           std::optional<double> value = std::nullopt, bool keepLabel = false) = 0;
  /// As `showTooltip` shows them for the mouse at (`x`, `y`), but beside `clearOf`, what they tell
  /// of: on its right at the mouse's height, or on its left where the window leaves no room.
  virtual void showTooltipBeside(int kind, const QString& text, int x, int y,
                                 const DisplayBox& clearOf, std::optional<double> value) = 0;

  /// Whether the measuring line has the mouse.
  virtual bool isWidgetActive() const = 0;
  /// Whether the next click starts a measurement.
  virtual bool isMeasureLineIdle() const = 0;
  virtual bool measureLineHandleHit() const = 0;
  /// Whether the position lies in the band in which a drag pages through the slices.
  virtual bool isNearRightEdge(int x, int y) const = 0;
  /// The active object, while the mouse is over it in this view.
  virtual oxaPolyData* getHoveredActiveObject() = 0;
  /// The point nearest to `point` on those contours that are under the mouse.
  virtual std::optional<Point3d> findNearestObject(const Point3d& point) = 0;
  /// For an object under a left press, `distance` millimetres from the mouse. Of those that the
  /// press finds, the nearest is activated; one that the press takes hold of gives -infinity.
  virtual void addHitCandidate(ObjectAttachment& widget, double distance) = 0;
  /// For a widget that leaves the view, perhaps in the middle of that press.
  virtual void dropHitCandidate(ObjectAttachment& widget) = 0;
  /// `Arrow` only takes back a shape that the same widget has asked for.
  virtual void setPointerShape(PointerShape shape, const ViewAttachment* widget) = 0;

 protected:
  ~IWidgetView() = default;
};
