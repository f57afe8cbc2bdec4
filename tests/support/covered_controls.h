#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace test {

/// What a user clicks or reads off the window's bars: buttons, boxes, sliders and the labels of
/// the toolbars and panels. A picture or a caption that only dresses a bar is none.
inline bool isControl(const QWidget& widget) {
  return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
         qobject_cast<const QAbstractSlider*>(&widget) ||
         qobject_cast<const QAbstractSpinBox*>(&widget) ||
         qobject_cast<const QLineEdit*>(&widget) || widget.inherits("MidToolbarLabel") ||
         widget.inherits("ClickLabel");
}

/// Its class, and its object name or else what it shows.
inline std::string describeWidget(const QWidget& widget) {
  QString name = widget.objectName();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && name.isEmpty())
    name = button->text().isEmpty() ? button->toolTip().left(40) : button->text();
  if (const auto* label = qobject_cast<const QLabel*>(&widget); label && name.isEmpty())
    name = label->text();
  if (const auto* window = qobject_cast<const QDialog*>(&widget); window && name.isEmpty())
    name = window->windowTitle();
  return QString("%1 \"%2\"")
      .arg(widget.metaObject()->className(), name.simplified())
      .toStdString();
}

/// Every shown control of `window` that is not whole to the eye, as "who: why", but those inside
/// `outOfUse`. Read from where Qt has put them: a control is cut where it reaches beyond one of its
/// parents (a scrolled row's viewport, say, or the window), squeezed where it is narrower than its
/// text asks, covered where a window of the program's own stands over it (the help and info
/// windows, which stay above the main window) or where the widget under the middle half of it is
/// another of the window, and beyond the screen where that half lies on none. A window of its own
/// that is no dialog, as the matching's scan view, takes the place of what it covers whole.
inline std::vector<std::string> coveredOrCutControls(
    QWidget& window, const std::vector<const QWidget*>& outOfUse = {}) {
  std::vector<std::string> found;
  std::vector<const QWidget*> over;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != &window && top->isVisible() && !top->isModal() && top->windowType() != Qt::Popup &&
        top->parentWidget() && top->parentWidget()->window() == &window)
      over.push_back(top);
  }
  const auto unused = [&](const QWidget* widget) {
    return std::ranges::any_of(outOfUse, [&](const QWidget* part) {
      return part == widget || part->isAncestorOf(widget);
    });
  };
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !widget->isVisible() || !isControl(*widget) ||
        unused(widget))
      continue;
    if (widget->parentWidget() && isControl(*widget->parentWidget())) continue;  // a part of one
    const QRect rect = widget->rect();
    if (rect.isEmpty()) continue;
    const std::string name = describeWidget(*widget);

    const auto* label = qobject_cast<const QLabel*>(widget);
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (((label && !label->text().isEmpty()) || (button && !button->text().isEmpty())) &&
        widget->width() < widget->minimumSizeHint().width())
      found.push_back(name + ": squeezed");

    const QWidget* cutBy = nullptr;
    for (const QWidget* up = widget->parentWidget(); up && !cutBy; up = up->parentWidget()) {
      if (!up->rect().contains(QRect(widget->mapTo(up, QPoint()), rect.size()))) cutBy = up;
      if (up == &window) break;
    }
    if (cutBy) {
      // A viewport is named by the scroll area's owner.
      const QWidget* named = cutBy;
      while (named->parentWidget() &&
             (named->objectName().isEmpty() || named->objectName().startsWith("qt_") ||
              named->objectName() == "scrollArea"))
        named = named->parentWidget();
      found.push_back(name + ": cut by " + describeWidget(*cutBy) + " of " +
                      describeWidget(*named));
      continue;
    }

    const QRect global(widget->mapToGlobal(QPoint()), rect.size());
    if (std::ranges::any_of(over, [&](const QWidget* top) {
          return !qobject_cast<const QDialog*>(top) && top->frameGeometry().contains(global);
        }))
      continue;
    for (const QWidget* top : over) {
      if (top->frameGeometry().intersects(global))
        found.push_back(name + ": under " + describeWidget(*top));
    }
    // A step's row of entries joins its button at the button's rim.
    const QRect middle =
        rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4);
    for (const QPoint at : {middle.center(), middle.topLeft(), middle.topRight(),
                            middle.bottomLeft(), middle.bottomRight()}) {
      const QPoint point = widget->mapToGlobal(at);
      const QWidget* hit = QApplication::widgetAt(point);
      if (!hit) {
        // Another program's window, on a display that tests share; or no screen at all.
        if (QGuiApplication::screenAt(point)) continue;
        found.push_back(name + ": beyond the screen");
        break;
      }
      if (hit == widget || widget->isAncestorOf(hit) || hit->window() != &window) continue;
      found.push_back(name + ": covered by " + describeWidget(*hit));
      break;
    }
  }
  return found;
}

}  // namespace test
