#pragma once

#include <optional>
#include <vector>

#include "kernel/base/vertex.h"

class IWidgetView;
class oxaPolyData;
class vtkPolyData;

/// A widget that acts in one view and follows it. The view neither owns it nor knows its class;
/// either of the two may be destroyed first.
class ViewAttachment {
 public:
  ViewAttachment() = default;
  ViewAttachment(const ViewAttachment&) = delete;
  virtual ~ViewAttachment();

  /// Null detaches.
  void attachView(IWidgetView* view);
  /// Null while detached, and once the view is gone.
  IWidgetView* view() const { return m_view; }

  // None of these renders.

  /// A plane or a camera of this or of another slice view has changed.
  virtual void followPlanes() {}
  /// This view shows another slice.
  virtual void followSlice() {}
  /// Fits handles to the view's size and zoom. False when there is nothing to fit.
  virtual bool updatePlacement() { return false; }
  /// The mouse has left. True when something was highlighted.
  virtual bool clearHighlight() { return false; }
  /// For the lines that mark the other views' planes; `labelled` is for the names of their ends.
  virtual void showSliceLine(bool /*shown*/, bool /*labelled*/) {}
  /// Whether a part of this widget is under the mouse, to which those lines have to give way.
  virtual bool claimsMouse() { return false; }
  /// A short click that such a line has taken, for a widget that wants it all the same.
  virtual void clickThroughSliceLine() {}

 private:
  friend class ViewAttachments;

  IWidgetView* m_view = nullptr;
};

/// The widget that shows a case object in one view. It stays attached while its object is hidden.
class ObjectAttachment : public ViewAttachment {
 public:
  virtual oxaPolyData* shownObject() const = 0;
  /// The line segments in which the slice cuts the object; null while they are not shown.
  virtual vtkPolyData* sliceContour() = 0;
  /// The point of that contour at the current event's position, if the mouse is near enough.
  virtual std::optional<Point3d> pickSlice() = 0;
  /// Whether the object is the case's active one and the mouse is over it.
  virtual bool isActiveAndHovered() = 0;
  /// Whether the user is moving or turning the object.
  virtual bool isDragging() const = 0;
  /// A click has hit this object and no other.
  virtual void activateByClick() = 0;
};

/// What is attached to one view, in the order of arrival.
class ViewAttachments {
 public:
  ViewAttachments() = default;
  ViewAttachments(const ViewAttachments&) = delete;
  ~ViewAttachments();

  template <class T = ViewAttachment>
  std::vector<T*> all() const {
    std::vector<T*> found;
    for (ViewAttachment* item : m_items) {
      if (auto* typed = dynamic_cast<T*>(item)) found.push_back(typed);
    }
    return found;
  }

 private:
  friend class ViewAttachment;

  std::vector<ViewAttachment*> m_items;
};
