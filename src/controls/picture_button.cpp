/*
 * Gives the button and its icon the size of the first picture and shows that one at the start;
 * updateIcon swaps the icon alone, so neither size follows the second picture.
 */
#include "controls/picture_button.h"

vtkButton::vtkButton(QWidget* parent, const QString& normalPicture, const QString& alternatePicture)
    : QPushButton(parent), m_normalPicture(normalPicture), m_alternatePicture(alternatePicture) {
  setObjectName("vtkButton");
  setStyleSheet("#vtkButton{border:none; background:none; color:#000000}");
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  resize(m_normalPicture.size());
  setIconSize(m_normalPicture.size());
  updateIcon(false);
}

void vtkButton::updateIcon(bool alternate) {
  m_alternate = alternate;
  setIcon(alternate ? m_alternatePicture : m_normalPicture);
}
