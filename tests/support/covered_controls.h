#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <xcb/xcb.h>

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

/// Where a button draws its text, in its parent's coordinates; empty for one without text, or of
/// a kind that draws it elsewhere than a push, radio or check button does.
inline QRect buttonTextArea(const QAbstractButton& button) {
  if (button.text().isEmpty()) return {};
  const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  QRect area;
  if (qobject_cast<const QRadioButton*>(&button) || qobject_cast<const QCheckBox*>(&button)) {
    QStyleOptionButton option;
    option.initFrom(&button);
    const QStyle::SubElement contents = qobject_cast<const QRadioButton*>(&button)
                                            ? QStyle::SE_RadioButtonContents
                                            : QStyle::SE_CheckBoxContents;
    area = QStyle::alignedRect(button.layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, text,
                               button.style()->subElementRect(contents, &option, &button));
  } else if (qobject_cast<const QPushButton*>(&button)) {
    area = QStyle::alignedRect(button.layoutDirection(), Qt::AlignCenter, text, button.rect());
  }
  return area.translated(button.pos());
}

/// What a button draws of its own, its text and a radio or check button's indicator, in its
/// parent's coordinates; empty as `buttonTextArea` is.
inline QRect buttonDrawnArea(const QAbstractButton& button) {
  const QRect text = buttonTextArea(button);
  const bool radio = qobject_cast<const QRadioButton*>(&button);
  if (text.isEmpty() || (!radio && !qobject_cast<const QCheckBox*>(&button))) return text;
  QStyleOptionButton option;
  option.initFrom(&button);
  const QRect indicator = button.style()->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, &button);
  return text.united(indicator.translated(button.pos()));
}

/// The shown controls of `window` that `box`, a window of its own over it, stands over, and
/// whether it leaves its screen: a progress box that the user waits on hides them, modal or not.
inline std::vector<std::string> controlsUnder(const QWidget& box, QWidget& window) {
  std::vector<std::string> found;
  const QRect frame = box.frameGeometry();
  if (!box.screen()->availableGeometry().contains(frame)) found.push_back("beyond the screen");
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !widget->isVisible() || !isControl(*widget)) continue;
    if (frame.intersects(QRect(widget->mapToGlobal(QPoint()), widget->size())))
      found.push_back(describeWidget(*widget));
  }
  return found;
}

/// Every pair of shown buttons of one parent where the text of one stands beside what the other
/// draws, its text or its indicator, closer than a letter's width, so that the two read as one:
/// "who: runs into whom".
inline std::vector<std::string> crowdedButtons(QWidget& window,
                                               const std::vector<const QWidget*>& outOfUse = {}) {
  std::vector<std::string> found;
  std::vector<const QAbstractButton*> buttons;
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    const bool unused = std::ranges::any_of(outOfUse, [&](const QWidget* part) {
      return part == button || part->isAncestorOf(button);
    });
    if (button->isVisible() && button->window() == &window && !unused &&
        !buttonTextArea(*button).isEmpty())
      buttons.push_back(button);
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    for (std::size_t j = i + 1; j < buttons.size(); ++j) {
      const QAbstractButton* a = buttons[i];
      const QAbstractButton* b = buttons[j];
      if (a->parentWidget() != b->parentWidget()) continue;
      const QRect ta = buttonTextArea(*a), tb = buttonTextArea(*b);
      const QRect da = buttonDrawnArea(*a), db = buttonDrawnArea(*b);
      if (ta.bottom() < tb.top() || tb.bottom() < ta.top()) continue;
      const int gap = std::max(db.left() - ta.right(), da.left() - tb.right()) - 1;
      if (gap < a->fontMetrics().averageCharWidth())
        found.push_back(describeWidget(*a) + ": runs into " + describeWidget(*b));
    }
  }
  return found;
}

/// The shown widgets of `window` that have windows of their own, as the window system stacks them
/// on the main window's, from the top down. It puts them above all that the main window draws
/// itself and gives them the clicks there, whatever Qt's order of the widgets says. Read off the X
/// server; none on another platform.
inline std::vector<const QWidget*> ownWindowsFromTheTop(QWidget& window) {
  std::vector<const QWidget*> own;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() == &window && widget->internalWinId() && widget->isVisible())
      own.push_back(widget);
  }
  if (own.empty() || QGuiApplication::platformName() != "xcb") return {};
  // What Qt has asked of the server is done by the time that this connection asks.
  QGuiApplication::sync();
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  std::vector<const QWidget*> stacked;
  if (!xcb_connection_has_error(connection)) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr)) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i) {
        for (const QWidget* widget : own)
          if (widget->internalWinId() == children[i]) stacked.push_back(widget);
      }
      std::free(tree);
    }
  }
  xcb_disconnect(connection);
  return stacked;
}

/// Every shown control of `window` that is not whole to the eye, as "who: why", but those inside
/// `outOfUse`. Read from where Qt has put them: a control is cut where it reaches beyond one of its
/// parents (a scrolled row's viewport, say, or the window; wholly out of a row's sight it is
/// scrolled away), squeezed where it is narrower than its
/// text asks, covered where a window of the program's own stands over it (the help and info
/// windows, which stay above the main window) or where the widget under the middle half of it is
/// another of the window or a window of its own of another widget (a view's) stands above it, and
/// beyond the screen where that half lies on none. A window of its own
/// that is no dialog, as the matching's scan view, takes the place of what it covers whole. Buttons
/// whose texts run into each other count too, and so does a view under the help or the info.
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
  const std::vector<const QWidget*> ownWindows = ownWindowsFromTheTop(window);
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
    bool scrolledAway = false;
    for (const QWidget* up = widget->parentWidget(); up && !cutBy; up = up->parentWidget()) {
      const QRect within(widget->mapTo(up, QPoint()), rect.size());
      if (!up->rect().contains(within)) {
        cutBy = up;
        // Wholly out of a scrolled row's sight it is not cut: its scroll bar reaches it.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        scrolledAway = area && area->viewport() == up && !up->rect().intersects(within);
      }
      if (up == &window) break;
    }
    if (scrolledAway) continue;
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
    // The outermost window of its own that the control is drawn in, if any.
    const QWidget* drawnIn = nullptr;
    for (const QWidget* up = widget; up && up != &window; up = up->parentWidget())
      if (up->internalWinId()) drawnIn = up;
    for (const QPoint at : {middle.center(), middle.topLeft(), middle.topRight(),
                            middle.bottomLeft(), middle.bottomRight()}) {
      const QPoint point = widget->mapToGlobal(at);
      const auto above = std::ranges::find_if(ownWindows, [&](const QWidget* own) {
        return QRect(own->mapToGlobal(QPoint()), own->size()).contains(point);
      });
      if (above != ownWindows.end() && *above != drawnIn) {
        found.push_back(name + ": under the window of " + describeWidget(**above));
        break;
      }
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
  for (std::string& crowded : crowdedButtons(window, outOfUse)) found.push_back(std::move(crowded));
  // The help and the info stand beside the views: over one, they hide the picture worked on.
  for (const QWidget* view : window.findChildren<QWidget*>()) {
    if (!view->inherits("ViewFrame") || !view->isVisible() || unused(view)) continue;
    const QRect global(view->mapToGlobal(QPoint()), view->size());
    for (const QWidget* top : over) {
      if (top->inherits("HelpWindow") && top->frameGeometry().intersects(global))
        found.push_back(describeWidget(*view) + ": under " + describeWidget(*top));
    }
  }
  return found;
}

}  // namespace test
