#pragma once

#include <QFrame>

class QToolButton;
class ToolbarScrollArea;

/// The frame of a middle or bottom toolbar: a row that scrolls sideways, and before it a button
/// that collapses the strip to a thin line.
class ToolbarStrip : public QFrame {
  Q_OBJECT

 public:
  ToolbarStrip(const char* name, QWidget* parent);

  /// Takes the widget over; it has 36 pixels of height, which a sideways scroll bar adds to rather
  /// than takes from. A strip without content is never shown.
  void setContent(QWidget* content);
  bool hasContent() const;
  bool isCollapsed() const { return m_look.collapsed; }

  struct Look {
    bool shown = false;
    bool collapsed = false;
    /// The neighbour is collapsed and hidden, so this strip has the button that brings it back.
    bool restoresNeighbour = false;
    /// The neighbour below brings the white line between the two.
    bool touchesNeighbour = false;
  };
  void setLook(const Look& look);

 signals:
  void contentChanged();
  void collapseClicked();
  void restoreNeighbourClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The height of the sideways scroll bar while it is shown, else 0.
  int scrollBarHeight() const;
  void applyHeight();

  QWidget* m_buttonColumn;
  QToolButton* m_collapseButton;
  QToolButton* m_restoreButton;
  ToolbarScrollArea* m_scrollArea;
  /// The sideways scroll bar and the box that shows and hides it.
  QWidget* m_scrollBar;
  QWidget* m_scrollBarBox;
  Look m_look;
};
