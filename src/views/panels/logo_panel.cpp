#include "views/panels/logo_panel.h"

DlgLogo::DlgLogo(const QPixmap& logo, QWidget* frame) : QLabel(frame) {
  setObjectName("DlgLogoClass");
  setAlignment(Qt::AlignCenter);
  resize(200, 30);
  if (!logo.isNull()) setPixmap(logo.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void DlgLogo::setBackground(const QColor& color) {
  setStyleSheet("border: none; background-color: " + color.name() + ';');
}

void DlgLogo::placePanelBottomLeft() { move(36, parentWidget()->height() - 35); }
