/*
 * Shows or takes down a view's tooltip, and remembers the last text to hand it back to the view on
 * removal.
 */
#include "widgets/pointer_hint.h"

#include <vtkRenderWindowInteractor.h>

bool PointerHint::show(IWidgetView& view, int kind, const QString& text,
                       std::optional<double> value, const std::optional<DisplayBox>& clearOf) {
  // Exchanged before the branch, so a second hide() in a row passes an empty text.
  const QString former = std::exchange(m_text, text);
  if (text.isEmpty()) return view.showTooltip(kind, false, former);
  const int* position = view.getInteractor()->GetEventPosition();
  if (clearOf) {
    view.showTooltipBeside(kind, text, position[0], position[1], *clearOf, value);
  } else {
    view.showTooltip(kind, true, text, position[0], position[1], value);
  }
  return true;
}
