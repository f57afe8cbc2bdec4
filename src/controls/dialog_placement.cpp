#include "controls/dialog_placement.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <limits>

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

namespace {

// The places along one axis where a window of `length` may stand: at `preferred`, at either end
// of `area`, and beside each rectangle to keep clear; each within the area as far as it lets.
std::vector<int> candidates(int preferred, int length, int areaStart, int areaEnd,
                            const std::vector<std::pair<int, int>>& spans) {
  const int last = std::max(areaStart, areaEnd - length + 1);
  std::vector<int> found{preferred, areaStart, last};
  for (const auto& [start, end] : spans) {
    found.push_back(start - length);
    found.push_back(end + 1);
  }
  for (int& at : found) at = std::clamp(at, areaStart, last);
  std::ranges::sort(found);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

bool isControl(const QWidget& widget) {
  // A label with a picture may be one to click, as a panel's lock.
  if (const auto* label = qobject_cast<const QLabel*>(&widget))
    return !label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull();
  return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
         qobject_cast<const QAbstractSlider*>(&widget) ||
         qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QLineEdit*>(&widget);
}

// What the window system adds about the window. Not yet mapped, a window knows none: its title bar
// is allowed for.
QMargins frameOf(const QWidget& window) {
  const QRect inner = window.geometry(), outer = window.frameGeometry();
  QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                 outer.right() - inner.right(), outer.bottom() - inner.bottom());
  if (frame.isNull())
    frame.setTop(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
  return frame;
}

// The frame's corner where a window will stand, as `move` takes it: a window that knows its frame
// is moved by it, one that does not by its inside.
QPoint moveTo(const QWidget& window, QPoint frameCorner) {
  if (window.frameGeometry() != window.geometry()) return frameCorner;
  const QMargins frame = frameOf(window);
  return frameCorner + QPoint(frame.left(), frame.top());
}

const QScreen* screenOf(const QWidget& window) {
  const QScreen* screen = window.screen();
  return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

QPoint placedClear(QSize size, const QRect& area, const std::vector<QRect>& keepClear,
                   QPoint middle) {
  std::vector<std::pair<int, int>> across, down;
  for (const QRect& rect : keepClear) {
    across.emplace_back(rect.left(), rect.right());
    down.emplace_back(rect.top(), rect.bottom());
  }
  const QPoint preferred = middle - QPoint(size.width() / 2, size.height() / 2);
  const std::vector<int> xs =
      candidates(preferred.x(), size.width(), area.left(), area.right(), across);
  const std::vector<int> ys =
      candidates(preferred.y(), size.height(), area.top(), area.bottom(), down);
  QPoint best = QPoint(xs.front(), ys.front());
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  long long nearest = std::numeric_limits<long long>::max();
  for (const int x : xs) {
    for (const int y : ys) {
      const QRect place(QPoint(x, y), size);
      const long long dx = x - preferred.x(), dy = y - preferred.y();
      const long long distance = dx * dx + dy * dy;
      if (distance >= nearest && fewest == 0) continue;
      std::size_t covered = 0;
      for (const QRect& rect : keepClear) {
        if (place.intersects(rect) && ++covered > fewest) break;
      }
      if (covered < fewest || (covered == fewest && distance < nearest)) {
        best = place.topLeft();
        fewest = covered;
        nearest = distance;
      }
    }
  }
  return best;
}

std::vector<QRect> controlsOnScreen(const QWidget& window, const QWidget* except) {
  const auto excepted = [except](const QWidget* widget) {
    return except && (widget == except || except->isAncestorOf(widget));
  };
  std::vector<QRect> found;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (excepted(widget) || !widget->isVisible()) continue;
    if (widget->isWindow()) {
      // The help and the like stand over the window; a modal box that it waits on is no place.
      if (!widget->isModal() && widget->windowType() != Qt::Popup)
        found.push_back(widget->frameGeometry());
    } else if (widget->window() == &window && isControl(*widget)) {
      found.emplace_back(widget->mapToGlobal(QPoint()), widget->size());
    }
  }
  return found;
}

namespace {

// Where `box` may stand over `window`: on the available area of its screen, among its controls,
// as near the window's middle as they let.
struct Surroundings {
  Surroundings(const QWidget& box, const QWidget& window)
      : frame(frameOf(box)),
        area(screenOf(window)->availableGeometry()),
        middle(window.isVisible() ? window.frameGeometry().center() : area.center()),
        controls(controlsOnScreen(window, &box)) {}

  // The frame's corner for a box of `size`.
  QPoint cornerFor(QSize size) const {
    return placedClear(size.grownBy(frame), area, controls, middle);
  }

  bool isClear(const QRect& outer) const { return covered(outer) == 0; }

  // The controls that a frame at `outer` covers; leaving the screen counts as one more.
  std::size_t covered(const QRect& outer) const {
    return (area.contains(outer) ? 0 : 1) +
           std::ranges::count_if(controls,
                                 [&](const QRect& control) { return control.intersects(outer); });
  }

  QMargins frame;
  QRect area;
  QPoint middle;
  std::vector<QRect> controls;
};

}  // namespace

void placeClearOfControls(QWidget& box, const QWidget& window) {
  const Surroundings around(box, window);
  box.move(moveTo(box, around.cornerFor(box.size())));
}

std::size_t placeAtOneOf(QWidget& box, const QWidget& window, const std::vector<QSize>& sizes) {
  const Surroundings around(box, window);
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  QSize best;
  QPoint bestCorner;
  for (const QSize& size : sizes) {
    const QPoint corner = around.cornerFor(size);
    if (const std::size_t covered = around.covered(QRect(corner, size.grownBy(around.frame)));
        covered < fewest) {
      fewest = covered;
      best = size;
      bestCorner = corner;
      if (covered == 0) break;
    }
  }
  if (best.isValid()) {
    box.resize(best);
    box.move(moveTo(box, bestCorner));
  }
  return fewest;
}

bool coversControls(const QWidget& box, const QWidget& window) {
  const Surroundings around(box, window);
  return !around.isClear(box.geometry().marginsAdded(around.frame));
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

void placeInMiddleOfScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The size that its layout gives it when it is shown.
  window.resize(window.size().expandedTo(window.minimumSizeHint()));
  const QMargins frame = frameOf(window);
  const QPoint corner = placedAt(window.size().grownBy(frame), area, std::nullopt);
  window.move(moveTo(window, {std::max(corner.x(), area.x()), std::max(corner.y(), area.y())}));
}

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
