#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// The face that has a character, and the one for the characters that it lacks.
inline const char* const kLabelFont = "/images/fonts/NotoSansCJKsc-Regular.otf";
inline const char* const kLabelFallbackFont = "/images/fonts/NotoSans-Regular.otf";

/// The bytes of a font of "/images/fonts/": the application's resource of that name, or else the
/// installed font that serves for it. Empty when there is neither.
QByteArray loadFontBytes(const QString& resourceName);

/// A line of text as a closed solid: the glyphs' outlines, `height` the em, filled in the plane
/// z = 0 and drawn out from z = -depth to z = top (-top without a depth), the baseline along x
/// from the origin. A character that neither face has gets the fallback face's missing glyph.
///
/// Null, with the reason in `failure`, when a font cannot be loaded. An empty text, or one of
/// blanks, gives an empty mesh.
std::unique_ptr<CFlatMesh> textToMesh(const std::u16string& text, double height, double top,
                                      std::optional<double> depth = std::nullopt,
                                      std::string* failure = nullptr);

/// For checking the curves of the outlines: writes a 100 x 100 grid of unit squares, its 202 lines
/// as curves, to the debug file "grid.out" while logging is on.
void writeTestGrid();

/// Draws a mesh that lies in a plane out along `direction` (a unit vector): the polygons move by
/// `top` times it, side walls of rows at most `step` high go down to `bottom`, where a reversed
/// copy of the polygons closes it.
void extrudeFlatMesh(const Vec3d& direction, double bottom, double top, CFlatMesh& mesh,
                     double step);
