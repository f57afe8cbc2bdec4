#pragma once

#include <QToolButton>

/// A flat button with three looks: off, on, and off under a check mark. An icon, where one is set,
/// takes the place of the image file.
class ToolButton : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;

  void setImages(const QString& onImage, const QString& offImage, const QSize& iconSize);
  void setImages(const QString& onImage, const QString& offImage, const QString& markImage,
                 const QSize& iconSize);

  // These only store; the next `show…` or `refresh` draws.
  void setOnIcon(const QIcon& icon) { m_onIcon = icon; }
  void setOffIcon(const QIcon& icon) { m_offIcon = icon; }
  void setOnImage(const QString& path) { m_onImage = path; }
  void setOffImage(const QString& path) { m_offImage = path; }
  void setSelected(bool selected);

  bool isSelected() const { return m_selected; }
  bool isHighlighted() const { return m_highlighted; }

  void showOn();
  void showOff();
  void showMarked();
  /// Marked if selected, else off.
  void refresh();
  void setIconFromFile(const QString& path) { setIcon(QPixmap(path)); }

 public slots:
  void ToggledButtonSlot(bool on) { on ? showOn() : showOff(); }

 private:
  void showIconOrFile(const QIcon& icon, const QString& path);

  bool m_selected = false;
  bool m_highlighted = false;
  QIcon m_onIcon;
  QIcon m_offIcon;
  QString m_onImage;
  QString m_offImage;
  QString m_markImage = ":/images/Toolbar-oben/Haken-2.png";
};
