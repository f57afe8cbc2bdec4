#include "guide/design/element_display.h"

#include "guide/design/element_kinds.h"

std::optional<ElementColour> getElementKindColour(int kind) {
  switch (kind) {
    case NoProcess:
      return ElementColour{0, 0, 0};
    case Clamp:
      return ElementColour{121 / 255.0, 222 / 255.0, 236 / 255.0};
    case BuccalWire:
      return ElementColour{182 / 255.0, 161 / 255.0, 0};
    case LingualWire:
      return ElementColour{208 / 255.0, 32 / 255.0, 0.5647058823529};
    case Bridge:
      return ElementColour{0.708235294117647, 0.85, 0.8080392156862745};
    case MucosaSupport:
      return ElementColour{201 / 255.0, 1, 229 / 255.0};
    case SleeveSupport:
      return ElementColour{0, 0.4, 0.4};
    case TrimRegion:
      return ElementColour{175 / 255.0, 177 / 255.0, 184 / 255.0};
    default:
      return std::nullopt;
  }
}

bool isHighlightedKind(int kind) {
  return kind == Clamp || kind == Bridge || kind == MucosaSupport || kind == SleeveSupport;
}

double getElementOpacity(int currentKind, bool isCurrent, const QString& type) {
  if (currentKind == NoProcess) return 1.0;
  if (isCurrent) return 0.5;
  if (currentKind == MucosaSupport) return 0.05;
  if (currentKind == Bridge && type.contains("Wire-")) return 0.7;
  if (type.contains("SleeveSupport-")) return 0.9;
  return 0.25;
}
