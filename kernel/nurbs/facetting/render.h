#pragma once

class Canvas;
class CParametricGeometry;

/// Draws a curve as one strip of chords within `dTol`. Draws nothing for a surface.
void render(const CParametricGeometry& curve, Canvas& canvas, double dTol, bool withColour,
            bool checkChord);

/// Sets the geometry's colour, cyan for a curve that has none, and a coloured surface's material.
void setGLColour(const CParametricGeometry& geometry, Canvas& canvas);
