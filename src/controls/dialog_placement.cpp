#include "controls/dialog_placement.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QStyle>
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

void measureAnew(QWidget& root) {
  for (QLayout* layout : root.findChildren<QLayout*>()) layout->invalidate();
  for (QWidget* widget : root.findChildren<QWidget*>()) widget->updateGeometry();
}

namespace {

/// Room that a title bar takes beside its title: the window's icon and its three buttons.
constexpr int kTitleBarControls = 140;

/// Fits each dialog to its screen as it is shown, before the window system maps it.
class DialogsOnScreen : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    const QScreen* screen = dialog->screen();
    if (!screen) return false;
    const QRect area = screen->availableGeometry();
    // Not yet mapped, a window knows no frame: its title bar is allowed for.
    QMargins frame(dialog->geometry().left() - dialog->frameGeometry().left(),
                   dialog->geometry().top() - dialog->frameGeometry().top(),
                   dialog->frameGeometry().right() - dialog->geometry().right(),
                   dialog->frameGeometry().bottom() - dialog->geometry().bottom());
    if (frame.isNull()) {
      frame.setTop(dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog));
    }
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QRect wanted = dialog->geometry();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) return false;
    const QSize fitted = wanted.size().boundedTo(room).expandedTo(dialog->minimumSizeHint());
    dialog->resize(fitted);
    const QSize whole = dialog->size().grownBy(frame);
    const QPoint corner = placedAt(whole, area, std::nullopt);
    dialog->move(std::max(corner.x(), area.x()) + frame.left(),
                 std::max(corner.y(), area.y()) + frame.top());
    return false;
  }
};

}  // namespace

void keepDialogsOnScreen(QCoreApplication& application) {
  // Once for each application.
  static const QString kName = QStringLiteral("dialogsOnScreen");
  if (application.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new DialogsOnScreen(&application);
  filter->setObjectName(kName);
  application.installEventFilter(filter);
}

int widthForWholeTitle(const QWidget& window) {
  const QString name = QGuiApplication::applicationDisplayName();
  QString title = window.windowTitle();
  if (title.isEmpty()) {
    title = name;
  } else if (!name.isEmpty() && title != name) {
    // As the platform writes it on the title bar.
    title += QStringLiteral(" \u2014 ") + name;
  }
  return QFontMetrics(QApplication::font()).horizontalAdvance(title) + kTitleBarControls;
}
