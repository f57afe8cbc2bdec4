#pragma once

#include <QScrollArea>

/// Holds the buttons of a toolbar; the wheel scrolls it sideways.
class ToolbarScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit ToolbarScrollArea(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};
