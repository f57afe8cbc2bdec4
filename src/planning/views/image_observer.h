#pragma once

#include <vtkWeakPointer.h>

#include <memory>
#include <optional>
#include <vector>

#include "widgets/view_attachment.h"

class CTarveluneDoc;
class CTarveluneView;
class vtkObject;
class vtkRenderWindowInteractor;
namespace zarn {
class IViewerMouseHoverObserver;
}  // namespace zarn

/// The mouse and the keys of one slice view, as far as they concern the case: paging by a drag
/// along the right edge, window and level, clicks on the slice, and what follows a zoom. Widgets
/// get a press first. The view may be destroyed before this.
class oxaImageObserver : private ViewAttachment {
 public:
  oxaImageObserver(CTarveluneDoc& doc, CTarveluneView& view);
  ~oxaImageObserver() override;

 private:
  /// A handler that answers true keeps the event from those that would see it next.
  using Handler = bool (oxaImageObserver::*)();
  struct Observation {
    vtkWeakPointer<vtkObject> subject;
    unsigned long tag;
  };

  void observe(vtkObject& subject, unsigned long event, Handler handler, float priority);
  vtkRenderWindowInteractor& interactor() const;

  bool onKeyPress();
  /// A click for the point selection that waits, before any widget takes it.
  bool feedSelection();
  bool onLeftPress();
  bool onMouseMove();
  bool endSliceDrag();
  bool startWindowLevel();
  bool followWindowLevel();
  bool afterCameraDrag();
  void dragSlice(int y);
  void showEdgeCursor(bool on);
  void restoreAfterClick();

  CTarveluneDoc& m_doc;
  CTarveluneView& m_view;
  std::vector<Observation> m_observations;
  std::shared_ptr<zarn::IViewerMouseHoverObserver> m_hoverObserver;
  /// Where the last step of a slice drag ended.
  std::optional<int> m_dragAnchorY;
  bool m_edgeCursorShown = false;
  bool m_aidsHidden = false;
};
