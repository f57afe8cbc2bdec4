#pragma once

#include "kernel/base/canvas.h"
#include "kernel/base/marker_state.h"

/// Marker symbols at a point, sized by the view so that they look alike at any zoom:
/// 0 a plus (red), 1 a cross (blue), 2 a square (green), 3 a triangle pointing down (violet), 4 one
/// pointing up (red), 5 a small sphere (grey, always coloured), 6 a point of size 3 in the present
/// colour, 7 three squares round the axes (pink), 8 a circle in the plane z = const (no colour of
/// its own). The colours are set only with `setColour`. Without `frame` the canvas's view gives the
/// size and the screen's directions. Any other shape draws nothing and says so in the diagnostics.
void drawShape(Canvas& canvas, const Point3d& centre, int shape, bool setColour,
               const CMarkerDrawingState* frame = nullptr, double scale = 1);

/// A sphere of `slices` × `stacks` quads, as triangles with their normals.
void drawSphere(Canvas& canvas, const Point3d& centre, double radius, int slices, int stacks);
