#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

#include "controls/event_filter_guard.h"

class AnchoredHelpWindow;
class CTarveluneDoc;
class QKeyEvent;
class ViewFrame;
class ViewGrid;

/// Watches the events of the whole application: for the shortcuts, for the key that is held, and
/// to keep tool tips away while the user wants none.
class KeyboardShortcuts : public QObject {
 public:
  /// `notes` are the window's help and info, which the keys of folded notes open and fold.
  KeyboardShortcuts(CTarveluneDoc& doc, ViewGrid& grid, std::array<AnchoredHelpWindow*, 2> notes)
      : m_doc(doc), m_grid(grid), m_notes(notes) {
    setEnabled(true);
  }

  void setEnabled(bool enabled);
  bool isKeyHeld(int key) const { return key == m_heldKey; }
  /// Of the widget that the last mouse press went to, while it lives.
  bool isPressInLeftHalf() const;
  Qt::KeyboardModifiers heldModifiers() const { return m_heldModifiers; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Both are true when the key is used up.
  bool handleKey(QWidget& target, const QKeyEvent& key);
  bool handleViewKey(ViewFrame& view, const QKeyEvent& key);

  CTarveluneDoc& m_doc;
  ViewGrid& m_grid;
  std::array<AnchoredHelpWindow*, 2> m_notes;
  std::optional<ApplicationEventFilterGuard> m_filter;
  int m_heldKey = Qt::Key_No;
  Qt::KeyboardModifiers m_heldModifiers;
  QPointer<QWidget> m_pressedWidget;
  QPoint m_pressPosition;
};
