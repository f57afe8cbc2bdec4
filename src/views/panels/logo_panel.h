#pragma once

#include <QLabel>

/// The logo that a view shows while the screen is printed.
class DlgLogo : public QLabel {
  Q_OBJECT

 public:
  DlgLogo(const QPixmap& logo, QWidget* frame);

  void setBackground(const QColor& color);
  void placePanelBottomLeft();
};
