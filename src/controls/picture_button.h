#pragma once

#include <QPushButton>

/// A button in a view's frame that is nothing but one of two pictures, and as large as the first.
class vtkButton : public QPushButton {
  Q_OBJECT

 public:
  vtkButton(QWidget* parent, const QString& normalPicture, const QString& alternatePicture);

  void updateIcon(bool alternate);
  bool isAlternateIcon() const { return m_alternate; }

 private:
  QPixmap m_normalPicture;
  QPixmap m_alternatePicture;
  bool m_alternate = false;
};
