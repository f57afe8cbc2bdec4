/*
 * Draws the button's looks and keeps its two flags in step with them. setSelected only stores the
 * choice, which refresh then draws, and clears the highlight when it selects; showOn highlights
 * and drops the selection, while showOff drops only the highlight.
 */
#include "controls/tool_button.h"

#include <QPainter>

void ToolButton::setImages(const QString& onImage, const QString& offImage, const QSize& iconSize) {
  m_onImage = onImage;
  m_offImage = offImage;
  m_selected = false;
  setCursor(Qt::PointingHandCursor);
  setStyleSheet("background: none; border: none; ");
  setIcon(QIcon(offImage));
  setIconSize(iconSize);
  setCheckable(false);
}

void ToolButton::setImages(const QString& onImage, const QString& offImage,
                           const QString& markImage, const QSize& iconSize) {
  setImages(onImage, offImage, iconSize);
  m_markImage = markImage;
}

void ToolButton::setSelected(bool selected) {
  m_selected = selected;
  if (selected) m_highlighted = false;
}

void ToolButton::showIconOrFile(const QIcon& icon, const QString& path) {
  icon.isNull() ? setIconFromFile(path) : setIcon(icon);
}

void ToolButton::showOn() {
  showIconOrFile(m_onIcon, m_onImage);
  m_selected = false;
  m_highlighted = true;
}

void ToolButton::showOff() {
  showIconOrFile(m_offIcon, m_offImage);
  m_highlighted = false;
}

void ToolButton::showMarked() {
  QPixmap picture = m_offIcon.isNull() ? QPixmap(m_offImage) : m_offIcon.pixmap(size());
  // A null picture cannot be painted on; the button then gets an empty icon.
  if (!picture.isNull()) {
    const QPixmap mark(m_markImage);
    // QPainter counts in device-independent pixels: a picture 48 pixels wide at a ratio of 2 is 24
    // across, so a mark 16 wide starts at 12 - 8 = 4.
    const QSize area = picture.size() / picture.devicePixelRatio();
    QPainter(&picture).drawPixmap(area.width() / 2 - mark.width() / 2,
                                  area.height() / 2 - mark.height() / 2, mark);
  }
  setIcon(picture);
}

void ToolButton::refresh() {
  m_selected ? showMarked() : showOff();
  m_highlighted = false;
}
