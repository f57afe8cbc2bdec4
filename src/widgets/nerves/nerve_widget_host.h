#pragma once

#include <memory>

#include "anatomy/nerves/nerve_tracking.h"
#include "support/settings/edition.h"
#include "widgets/view_type.h"

class CParametricGeometry;
class QString;
class oxaNerveWidget;
struct RCNerveCommand;

/// What the nerve widgets ask of the case. All of it on the GUI thread.
class INerveWidgetHost {
 public:
  /// Which colour the tube takes.
  virtual Edition edition() const = 0;
  /// The widget of that side in one of the four views, or null.
  virtual oxaNerveWidget* nerveWidget(ViewType view, int side) = 0;
  /// Keeps the edit as the next thing to undo; that carries it out.
  virtual void pushNerveEdit(oxaNerveWidget& widget, const RCNerveCommand& command) = 0;
  /// Keeps an edit the widget has carried out already as the next thing to undo; the partner
  /// has been told of it then.
  virtual void recordNerveEdit(oxaNerveWidget& widget, const RCNerveCommand& command) = 0;
  virtual void clearUndoStack() = 0;
  /// Tracks the canal in the case's volume, showing the progress.
  virtual NerveTrack trackNerve(const Point3d& start, const Point3d& end) = 0;
  /// Tells the user where the search could not follow the canal, or why it found none; once the
  /// canal that it gave, or the line that stands for none, is drawn.
  virtual void tellTrackingResult(const NerveTrack& track) = 0;
  /// The occlusion spline of the current jaw, or null.
  virtual std::shared_ptr<const CParametricGeometry> biteSplineCurve() = 0;
  virtual void moveSlicesToPoint(const Point3d& point) = 0;
  virtual void renderAllViews() = 0;
  virtual void updateMiddleToolbars() = 0;
  /// Whether the user lets the last two markers, and with them the canal, go.
  virtual bool confirmDeleteLastMarkers() = 0;
  /// To a remote partner, while one follows; with `throttle` at most one every 500 ms.
  virtual void sendRemoteNerveCommand(const RCNerveCommand& command, bool throttle) = 0;
  /// A tracked path gave no canal, for that reason, and the markers stayed as they were.
  virtual void trackedPathRefused(const QString& reason) = 0;
  /// The markers of that side's canal changed: implants are checked against it again.
  virtual void canalChanged(int side) = 0;

 protected:
  ~INerveWidgetHost() = default;
};
