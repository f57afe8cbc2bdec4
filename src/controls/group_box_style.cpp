#include "controls/group_box_style.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace {

class TitleRoomStyle final : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    if (control != CC_GroupBox || part != SC_GroupBoxLabel) return rect;
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || box->text.isEmpty()) return rect;
    // The advance of the text, and the two pixels of margin that the default style adds; never
    // past the box.
    const int needed = box->fontMetrics.horizontalAdvance(box->text) + 2;
    const int room = option->rect.right() - rect.left() + 1;
    if (rect.width() < needed) rect.setWidth(std::min(needed, room));
    return rect;
  }
};

}  // namespace

void installGroupBoxTitleRoom() {
  if (dynamic_cast<TitleRoomStyle*>(QApplication::style())) return;
  // The application takes ownership; the proxy wraps the platform's default style.
  QApplication::setStyle(new TitleRoomStyle);
}
