#pragma once

#include <array>

#include "kernel/base/canvas.h"
#include "kernel/base/vector.h"

namespace iTorv {
class NurbsSurf;
}

/// What `drawNurbsSurf` draws; any combination.
enum NurbsDrawFlags : unsigned {
  kDrawLinesOfConstantU = 0x001,  ///< Surfaces only.
  kDrawLinesOfConstantV = 0x002,  ///< For a curve, the curve.
  kDrawKnotLines = 0x004,         ///< The polygons through the points at the knots.
  kDrawControlNet = 0x008,
  kDrawShadedGreville = 0x010,  ///< Shaded, through the points at the Greville abscissae.
  kDrawBasisMaxima = 0x020,     ///< Lines through the maxima of the basis functions.
  kDrawLinesInRed = 0x040,      ///< The lines of constant u and v.
  kDrawNormals = 0x080,
  kDrawKnotPoints = 0x100,
  kDrawBoundaryCurves = 0x200,
};

/// Draws the parts of a surface or curve that `flags` chooses: `nU` and `nV` intervals between the
/// lines of constant u and v, `nS` along each line, in `colour` where a part has none of its own.
/// The point size is left as it was; the colour is the last one set.
void drawNurbsSurf(const iTorv::NurbsSurf& surface, Canvas& canvas, int nU, int nV, int nS,
                   unsigned flags, const Colour& colour);

/// Shaded quads with their normals in the present colour, about four to a knot cell and at most
/// about `maxCells`; a curve is drawn as a grey polyline too.
void drawShaded(const iTorv::NurbsSurf& surface, Canvas& canvas, int maxCells);

/// A black line from `point` to `point` + `length` × `direction`.
void drawNormalLine(Canvas& canvas, const Vector& point, const Vector& direction, double length);

/// The least and the largest coordinates of the Euclidean control points.
std::array<Vector, 2> ctrlNetBoundingBox(const iTorv::NurbsSurf& surface);

/// The first entries of a homogeneous point divided by its weight, the last entry; zero for a
/// weight of exactly 0.
Vector toEuclidean(const Vector& homogeneous);
