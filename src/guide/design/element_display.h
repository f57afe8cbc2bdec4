#pragma once

#include <QString>

#include <array>
#include <optional>

/// Red, green and blue from 0 to 1.
using ElementColour = std::array<double, 3>;

/// The colour of an element of the kind; none for the kinds from `Waxup` on.
std::optional<ElementColour> getElementKindColour(int kind);

/// The current element of a kind with several elements stands out in this colour.
inline constexpr ElementColour kCurrentElementColour{1.0, 0.6588, 0.0706};

/// Whether the current element of the kind is drawn in `kCurrentElementColour`.
bool isHighlightedKind(int kind);

/// How opaque an element is drawn while the design works on `currentKind`: the others fade so
/// that the kind at work shows.
double getElementOpacity(int currentKind, bool isCurrent, const QString& type);
