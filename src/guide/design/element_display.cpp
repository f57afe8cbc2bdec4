/*
 * Holds the drawing rules for elements: colour and highlight by kind, and an opacity that depends
 * on the kind being worked on.
 */
#include "guide/design/element_display.h"

#include "guide/design/element_kinds.h"
#include "support/gui/colors.h"

std::optional<ElementColour> getElementKindColour(int kind) {
  return templateElementColor(TemplateElement(kind));
}

bool isHighlightedKind(int kind) {
  return kind == Clamp || kind == Bridge || kind == MucosaSupport || kind == SleeveSupport;
}

// The first matching test wins: while mucosal support is current, another element's sleeve support
// gets 0.05, not 0.9.
double getElementOpacity(int currentKind, bool isCurrent, const QString& type) {
  if (currentKind == NoProcess) return 1.0;
  if (isCurrent) return 0.5;
  if (currentKind == MucosaSupport) return 0.05;
  if (currentKind == Bridge && type.contains("Wire-")) return 0.7;
  if (type.contains("SleeveSupport-")) return 0.9;
  return 0.25;
}
