#pragma once

#include <QString>
#include <optional>

#include "widgets/widget_view.h"

/// One widget's share of the tooltip that a view shows at the mouse.
class PointerHint {
 public:
  static constexpr int kObject = 2;
  static constexpr int kAbutment = 3;

  /// At the mouse, or beside `clearOf`, what the hint tells of. An empty text takes the last one
  /// down. Both are true when the picture has changed.
  bool show(IWidgetView& view, int kind, const QString& text,
            std::optional<double> value = std::nullopt,
            const std::optional<DisplayBox>& clearOf = std::nullopt);
  bool hide(IWidgetView& view) { return show(view, 0, {}); }

 private:
  QString m_text;
};
