/*
 * Decides whether a label offers its plus-minus box, asks the implant which directions are open,
 * and works out where the box stands. The three functions share no state and depend only on their
 * arguments.
 */
#include "mainwindow/panel/plus_minus_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "implants/implant.h"

namespace {

// Labels 30 and above belong to the template's design, which has no active object.
constexpr int kFirstTemplateLabel = 30;
constexpr int kNextObjectLabel = 2;
constexpr int kSecondAbutmentAngleLabel = 16;

}  // namespace

bool offersPlusMinusBox(const PlusMinusSituation& s) {
  // Labels 16 and 2 are settled before the range check, since both lie below 30 and would
  // otherwise depend on a movable object.
  if (s.labelId == kSecondAbutmentAngleLabel) return false;
  if (s.labelId == kNextObjectLabel) return !s.activeIsAlone;
  if (s.labelId < kFirstTemplateLabel) return s.hasActiveObject && s.activeMovable;
  return true;
}

std::optional<StepDirections> getStepDirections(int labelId, const oxaImplant& implant) {
  using enum ImplantParameter;
  static constexpr std::array kParameters{
      std::pair{4, Diameter},          std::pair{5, Length},
      std::pair{9, SleeveInnerRadius}, std::pair{10, SleeveOuterRadius},
      std::pair{11, SleeveLength},     std::pair{12, SleeveDistance},
  };
  const auto found =
      std::ranges::find(kParameters, labelId, &std::pair<int, ImplantParameter>::first);
  if (found == kParameters.end()) return std::nullopt;
  return StepDirections{implant.canChangeParameter(found->second, +1),
                        implant.canChangeParameter(found->second, -1)};
}

QPoint placePlusMinusBox(const QSize& box, const QRect& label, const QRect& anchorScreen,
                         const QRect& windowScreen) {
  // trunc rounds towards zero: a label 24 high gives -4.8, so the anchor lies 4 pixels above its
  // top.
  const QPoint anchor(label.left() + label.width() / 2,
                      label.top() + static_cast<int>(std::trunc(label.height() * -1.0 / 5)));
  QPoint corner = anchor - QPoint(box.width() / 2, box.height() / 2);
  corner.setX(std::max(corner.x(), anchorScreen.left()));
  corner.setY(std::max(corner.y(), anchorScreen.top()));
  // QRect::right() is left + width - 1, hence the + 1. These limits come last, so they win where a
  // box is too large for both sides.
  corner.setX(std::min(corner.x(), windowScreen.right() + 1 - box.width()));
  corner.setY(std::min(corner.y(), windowScreen.bottom() + 1 - box.height()));
  return corner;
}
