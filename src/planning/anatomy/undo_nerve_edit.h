#pragma once

#include <vtkActor.h>
#include <vtkWeakPointer.h>

#include <memory>

#include "planning/undo/undo_command.h"
#include "widgets/nerves/nerve_command.h"

class oxaNerveWidget;

/// One edit of a nerve canal, carried out again and taken back by the widget that made it.
/// Undoing an insertion deletes the marker, a deletion inserts it at its index again, a move puts
/// it back, an activation activates the marker before it, and a tracking removes the markers.
class oxaUndoNerveEdit : public oxaUndoCommandBase {
 public:
  oxaUndoNerveEdit(const RCNerveCommand& command, oxaNerveWidget& widget);
  /// For an edit the widget has carried out already: the push does not carry it out again.
  static std::unique_ptr<oxaUndoNerveEdit> recordDone(const RCNerveCommand& command,
                                                      oxaNerveWidget& widget);

  void redo() override;
  void undo() override;

  const RCNerveCommand& command() const { return m_command; }

 private:
  RCNerveCommand m_command;
  vtkWeakPointer<oxaNerveWidget> m_widget;
  vtkWeakPointer<vtkActor> m_activated;
  vtkWeakPointer<vtkActor> m_previous;
  bool m_skipNextRedo = false;
};
