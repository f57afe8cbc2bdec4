#pragma once

#include <QColor>
#include <array>
#include <optional>

#include "support/dental/template_elements.h"

/// Marks check surfaces.
inline constexpr QColor kMarkerColor{0, 255, 255};

/// Colours that tell objects of one kind apart. Each palette repeats: after 21, 28 and 40 colours.
QColor surfacePaletteColor(size_t number);
QColor contourPaletteColor(size_t number);
QColor studyPaletteColor(size_t number);

/// Red, green and blue from 0 to 1; none for the kinds that keep the colour they have.
std::optional<std::array<double, 3>> templateElementColor(TemplateElement kind);
