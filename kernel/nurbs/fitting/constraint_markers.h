#pragma once

#include "kernel/base/canvas.h"
#include "kernel/base/vertex.h"

// Markers in the plane of constant z round a point, of half size `size`.

enum class MarkerStyle {
  Cross = 1,         ///< Black: three segments along the axes.
  Diagonals = 2,     ///< Blue: the four diagonals of a cube.
  Square = 3,        ///< Light grey.
  Triangle = 4,      ///< Magenta, pointing up.
  TriangleDown = 5,  ///< Red, pointing down.
};

void drawMarker(Canvas& canvas, const Point3d& at, MarkerStyle style, double size);
