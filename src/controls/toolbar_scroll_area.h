#pragma once

#include <QScrollArea>
#include <utility>
#include <vector>

/// Holds the buttons of a toolbar in a row that scrolls sideways, by the wheel or its bar. Where
/// the row is wider than the room, it shows only whole buttons: it scrolls from one button's left
/// edge to another's, and ends its sight before a button that it would cut.
class ToolbarScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit ToolbarScrollArea(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The left and right edges of the row's shown buttons, in the row's coordinates, from the left.
  std::vector<std::pair<int, int>> buttonSpans() const;
  /// Shows the row from the first whole button at or after `wanted` on, as far as whole buttons
  /// reach.
  void showWholeButtonsFrom(int wanted);
  void refitSoon();

  bool m_fitting = false;
  bool m_refitDue = false;
  int m_wheelTurned = 0;  ///< What the wheel turned short of a notch, in its eighths of a degree.
};
