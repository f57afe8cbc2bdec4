#include "controls/dialog_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint placedAt(QSize size, const QRect& area, std::optional<QPoint> cursor) {
  const QPoint half(size.width() / 2, size.height() / 2);
  if (!cursor) {
    return {area.x() + (area.width() - size.width()) / 2,
            area.y() + (area.height() - size.height()) / 2};
  }

  QPoint corner = *cursor - half;
  // The right and bottom edges first, so that a widget larger than the area keeps its top left.
  corner.rx() = std::min(corner.x(), area.x() + area.width() - size.width());
  corner.ry() = std::min(corner.y(), area.y() + area.height() - size.height());
  corner.rx() = std::max(corner.x(), area.x());
  corner.ry() = std::max(corner.y(), area.y());
  return corner;
}

void placeDialog(QWidget& widget, bool atCursor, const QWidget* reference) {
  widget.resize(widget.sizeHint());
  const QPoint cursor = QCursor::pos();
  const QScreen* screen = atCursor    ? QGuiApplication::screenAt(cursor)
                          : reference ? reference->screen()
                                      : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  widget.move(placedAt(widget.size(), screen->availableGeometry(),
                       atCursor ? std::optional(cursor) : std::nullopt));
}
