/*
 * Turns one nerve marker edit into an undo step that replays or reverses it through the nerve
 * widget. redo() sends the stored command to the widget again, while undo() sends a changed copy
 * or, for activation and tracking, calls the widget directly. An edit that the widget has already
 * made goes through recordDone(), which makes the first redo() do nothing.
 */
#include "planning/anatomy/undo_nerve_edit.h"

#include <vtkActor.h>

#include <QCoreApplication>
#include <utility>

#include "widgets/nerves/nerve_widget.h"

namespace {

QString textOf(int kind) {
  switch (kind) {
    case RCNerveCommand::kInsert:
      return QCoreApplication::translate("Undo", "the insertion of a nerve marker point.");
    case RCNerveCommand::kDelete:
      return QCoreApplication::translate("Undo", "the deletion of a nerve marker point.");
    case RCNerveCommand::kMove:
      return QCoreApplication::translate("Undo", "the movement of a nerve marker point.");
    case RCNerveCommand::kActivate:
      return QCoreApplication::translate("Undo", "the activation of a nerve marker point.");
    case RCNerveCommand::kTrack:
      return QCoreApplication::translate("Undo", "the tracking of nerve.");
    default:
      return QCoreApplication::translate("Undo", "nerve edit.");
  }
}

}  // namespace

oxaUndoNerveEdit::oxaUndoNerveEdit(const RCNerveCommand& command, oxaNerveWidget& widget)
    : oxaUndoCommandBase(UndoNerveEdit), m_command(command), m_widget(&widget) {
  setText(textOf(command.kind));
  // undo() returns to the marker read here, so the step has to be built before a further selection
  // changes what the widget reports.
  if (command.kind == RCNerveCommand::kActivate) {
    m_activated = widget.selectedMarker();
    m_previous = widget.previousSelectedMarker();
  }
}

std::unique_ptr<oxaUndoNerveEdit> oxaUndoNerveEdit::recordDone(const RCNerveCommand& command,
                                                               oxaNerveWidget& widget) {
  auto edit = std::make_unique<oxaUndoNerveEdit>(command, widget);
  // Pushing a command onto a Qt undo stack calls redo() at once, which would insert or delete a
  // second marker.
  edit->m_skipNextRedo = true;
  return edit;
}

void oxaUndoNerveEdit::redo() {
  // The exchange clears the flag, so only the first call is skipped and a redo after an undo does
  // run.
  if (std::exchange(m_skipNextRedo, false)) return;
  // The weak pointer reads null once the widget is destroyed; the step then does nothing.
  if (!m_widget) return;
  m_widget->applyRemoteCommand(m_command, false);
  // Undoing a tracking takes every marker: one whose path was refused changed nothing and leaves
  // no step.
  if (m_command.kind == RCNerveCommand::kTrack && m_widget->pathRefused()) setObsolete(true);
}

void oxaUndoNerveEdit::undo() {
  if (!m_widget) return;
  // Changes go into a copy, as redo() needs m_command as it was recorded.
  RCNerveCommand reverse = m_command;
  switch (m_command.kind) {
    case RCNerveCommand::kInsert:
      reverse.kind = RCNerveCommand::kDelete;
      m_widget->applyRemoteCommand(reverse, false);
      break;
    case RCNerveCommand::kDelete:
      reverse.kind = RCNerveCommand::kInsert;
      // An insertion takes its place from insertIndex: a marker deleted at markerIndex 3 returns
      // with insertIndex 3.
      reverse.insertIndex = m_command.markerIndex;
      m_widget->applyRemoteCommand(reverse, false);
      break;
    case RCNerveCommand::kMove:
      std::swap(reverse.position, reverse.previousPosition);
      m_widget->applyRemoteCommand(reverse, false);
      break;
    case RCNerveCommand::kActivate:
      // Null if no marker was selected before, or if its actor has since been destroyed.
      if (m_previous) {
        m_widget->selectMarker(m_previous, true);
      } else {
        m_widget->clearSelection();
      }
      break;
    case RCNerveCommand::kTrack:
      m_widget->removeAllMarkers();
      break;
    default:
      break;
  }
}
