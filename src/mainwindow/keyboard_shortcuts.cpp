#include "mainwindow/keyboard_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <optional>

#include "mainwindow/anchored_help_window.h"
#include "mainwindow/language_choice.h"
#include "mainwindow/view_grid.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/nudging.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_design/volume_designer.h"
#include "views/frames/slice_frames.h"
#include "views/frames/view_frame.h"
#include "widgets/arch/dental_notation_widget.h"

namespace {

using enum oxaGuiCommand;

// One stroke comes by several times: for the native window, for the widget that has the focus and,
// if that does not want it, for each of its parents.
QWidget* firstReceiver(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return nullptr;
  const QWidget* focus = widget->window()->focusWidget();
  return widget == (focus ? focus : widget->window()) ? widget : nullptr;
}

// A text field has an undo of its own, and a modal dialog counts on the case staying as it is.
bool mayUndoThePlan(const QWidget& target) {
  return !target.testAttribute(Qt::WA_InputMethodEnabled) && !QApplication::activeModalWidget();
}

int strokeOf(const QKeyEvent& key) {
  return key.key() | static_cast<int>(key.modifiers() & ~Qt::KeypadModifier);
}

struct Nudge {
  int direction;
  bool rotate;
  bool largeStep;
};

// An arrow alone moves the active object, with Ctrl it turns it, and with Alt either goes a larger
// step.
std::optional<Nudge> nudgeOf(const QKeyEvent& key) {
  static const std::pair<int, int> kDirections[] = {
      {Qt::Key_Left, 1}, {Qt::Key_Right, 2}, {Qt::Key_Up, 3}, {Qt::Key_Down, 4}};
  const auto arrow = std::ranges::find(kDirections, key.key(), &std::pair<int, int>::first);
  const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
  if (arrow == std::end(kDirections) ||
      (held != Qt::NoModifier && held != Qt::ControlModifier && held != Qt::AltModifier)) {
    return std::nullopt;
  }
  return Nudge{arrow->second, held == Qt::ControlModifier, held == Qt::AltModifier};
}

}  // namespace

void KeyboardShortcuts::setEnabled(bool enabled) {
  m_filter.reset();
  m_heldKey = Qt::Key_No;
  if (enabled) m_filter.emplace(*this);
}

bool KeyboardShortcuts::isPressInLeftHalf() const {
  return m_pressedWidget &&
         m_pressedWidget->mapFromGlobal(m_pressPosition).x() < m_pressedWidget->width() / 2;
}

bool KeyboardShortcuts::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto& key = *static_cast<QKeyEvent*>(event);
      QWidget* target = firstReceiver(watched);
      if (!target) return false;
      m_heldKey = key.key();
      m_heldModifiers = key.modifiers();
      return handleKey(*target, key);
    }
    case QEvent::KeyRelease:
      m_heldKey = Qt::Key_No;
      m_heldModifiers = static_cast<QKeyEvent*>(event)->modifiers();
      return false;
    case QEvent::ApplicationDeactivate:
      // The release will go to another program.
      m_heldKey = Qt::Key_No;
      m_heldModifiers = {};
      return false;
    case QEvent::MouseButtonPress: {
      // It comes by once for each widget that it passes on to: first as the window system sent it,
      // to the widget under it, then as a copy of Qt's own to each parent. The window system is not
      // asked what lies under the press: another program's window may cover this one there.
      const auto& press = *static_cast<QMouseEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || !press.spontaneous()) return false;
      m_pressedWidget = widget->rect().contains(press.pos()) ? widget : nullptr;
      m_pressPosition = press.globalPos();
      return false;
    }
    case QEvent::ToolTip:
      return !m_doc.session().options().m_bShowToolTips;
    default:
      return false;
  }
}

bool KeyboardShortcuts::handleKey(QWidget& target, const QKeyEvent& key) {
  switch (strokeOf(key)) {
    case Qt::Key_F1:
      m_doc.executeCommand(ShowQTHelp);
      return true;
    case kFoldedNotesKey:
      return toggleFoldedNotes(m_notes);
    case int{Qt::CTRL} | Qt::Key_Z:
    case int{Qt::ALT} | Qt::Key_Backspace:
      if (mayUndoThePlan(target)) m_doc.executeCommand(Undo);
      return false;
    case int{Qt::CTRL} | Qt::Key_Y:
      if (mayUndoThePlan(target)) m_doc.executeCommand(Redo);
      return false;
    case int{Qt::CTRL} | int{Qt::SHIFT} | Qt::Key_L:
      chooseUserInterfaceLanguage(m_doc.application());
      return true;
    case int{Qt::CTRL} | Qt::Key_Control:
      // Control skips the insertion of a nerve marker, so its hint goes at once.
      m_doc.nerves().clearInsertHints();
      return false;
    default:
      ViewFrame* view = m_grid.findViewOfWidget(&target);
      return view && handleViewKey(*view, key);
  }
}

bool KeyboardShortcuts::handleViewKey(ViewFrame& view, const QKeyEvent& key) {
  if (const auto nudge = nudgeOf(key)) {
    nudgeCurrentObject(m_doc, view, nudge->direction, nudge->rotate, nudge->largeStep);
    return false;
  }
  switch (strokeOf(key)) {
    case Qt::Key_Return:
      // In the axial view, Return toggles the insertion while the tooth buttons choose positions.
      if (&view == &m_grid.axialView()) {
        const oxaDentalNotationWidget* chart = m_doc.anatomy().getDentalNotationWidget();
        if (chart && chart->insertMode == 0) m_doc.runGuiCommand(ImplantInsert, kCommandToggle);
      }
      return false;
    case Qt::Key_Backspace:
      return view.handleBackspaceKey();
    case Qt::Key_Space:
      if (!key.isAutoRepeat()) view.minMaxButtonClicked();
      return false;
    case Qt::Key_Delete:
      // In the volume editor the key deletes the node of the contour under the mouse, whose
      // editor has it from the view.
      if (m_doc.volumeDesigner().isEditing() &&
          m_doc.volumeDesigner().getCurrentPointCloudPlane() >= 0)
        return false;
      m_doc.executeCommand(DeleteActiveObject);
      return true;
    default:
      return false;
  }
}
