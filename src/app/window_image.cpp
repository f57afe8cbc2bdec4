/*
 * Joins captures of the views into one picture, two rows of two.
 */
#include "app/window_image.h"

#include <QPainter>
#include <QWidget>

#include "views/render_widget.h"
#include "views/view.h"
#include "views/view_group.h"

QImage joinImages(const QImage& first, const QImage& second, bool sideBySide, int gap) {
  if (first.isNull() || second.isNull()) return first.isNull() ? second : first;
  const QPoint corner =
      sideBySide ? QPoint(first.width() + gap, 0) : QPoint(0, first.height() + gap);
  // A first image of 100x80 beside a second of 60x120 with gap 5 gives 165x120; the 40 rows under
  // the first stay white.
  QImage joined(first.rect().united(QRect(corner, second.size())).size(), QImage::Format_RGB32);
  joined.fill(Qt::white);
  QPainter painter(&joined);
  painter.drawImage(first.rect(), first);
  painter.drawImage(QRect(corner, second.size()), second);
  return joined;
}

QImage pictureOfViews(const ViewGroup& views) {
  constexpr int kGap = 5;
  // A missing or hidden view gives a null image, which the join passes over, so a single visible
  // view comes out without gaps.
  const auto shown = [](CTarveluneView* view) {
    return view && view->getRenderWidget()->isVisible() ? view->getRenderWidget()->capture()
                                                        : QImage();
  };
  return joinImages(
      joinImages(shown(views.getVolumeView()), shown(views.getCoronalView()), true, kGap),
      joinImages(shown(views.getAxialView()), shown(views.getSagittalView()), true, kGap), false,
      kGap);
}
