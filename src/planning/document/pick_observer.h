#pragma once

#include <vtkCommand.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <QString>

#include "widgets/objects/mesh_picker.h"

class CTarveluneDoc;
class CTarveluneView;
class oxaBoxWidget;
class vtkRenderWindowInteractor;

/// Sees the mouse in the 3-D view before its camera does. A left click chooses the object nearest
/// to the camera under the mouse, by what is drawn of it; a click on an implant does not turn the
/// camera, and a scan that cannot be chosen now lets the click through to what lies behind it. In
/// the make-parallel mode the mouse is told what a click on an implant does. The mouse on a note's
/// marker shows the note in the help window.
/// "TL_skipVolumeObserver" in the environment switches it off.
class oxaVolumeObserver final : public vtkCommand {
 public:
  static oxaVolumeObserver* New() { return new oxaVolumeObserver; }

  /// Observes the view's interactor until either goes.
  void attach(CTarveluneDoc& doc, CTarveluneView& view);
  bool observes(const CTarveluneView& view) const;
  void Execute(vtkObject* caller, unsigned long event, void* callData) override;

 private:
  struct Hit {
    oxaBoxWidget* widget = nullptr;
    SurfaceHit surface;
  };
  /// `choosableOnly` passes through the scans that cannot be chosen now.
  Hit nearestHit(int x, int y, bool choosableOnly) const;
  void onLeftButtonDown(int x, int y);
  void onMouseMove(int x, int y);
  /// The note whose marker is under the mouse, in the help window; its text goes when none is.
  void showNoteUnderMouse(int x, int y);

  CTarveluneDoc* m_doc = nullptr;
  vtkWeakPointer<vtkRenderWindowInteractor> m_interactor;
  CTarveluneView* m_view = nullptr;
  bool m_buttonDown = false;
  /// What the make-parallel mode last told the mouse.
  QString m_tooltip;
  /// The help window shows a note.
  bool m_showsNote = false;
};

/// Puts an observer on the case's 3-D view, unless `observer` watches it already.
void observeVolumeView(CTarveluneDoc& doc, vtkSmartPointer<oxaVolumeObserver>& observer);
