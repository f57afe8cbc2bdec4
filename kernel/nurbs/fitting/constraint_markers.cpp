// The markers with which constraints show what they hold.

#include "kernel/nurbs/fitting/constraint_markers.h"

#include "kernel/base/marker_shapes.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

// The primitive decides whether the outline closes. With `LineStrip` the caller repeats the first
// point to close it; with `LineLoop` the four corners are enough.
void strip(Canvas& canvas, std::initializer_list<Point3d> points, Canvas::Primitive kind) {
  canvas.begin(kind);
  for (const Point3d& point : points) canvas.vertex(point);
  canvas.end();
}

Point3d ctrlPoint(const iTorv::NurbsSurf& surface, int i, int j) {
  return surface.getCtrlPt(i, j).toVertex();
}

void drawRowMarkers(const iTorv::NurbsSurf& surface, Canvas& canvas, int j, double size,
                    MarkerStyle style) {
  for (int i = 0; i < surface.getNumCtrlPtsU(); ++i)
    drawMarker(canvas, ctrlPoint(surface, i, j), style, size);
}

void drawColumnMarkers(const iTorv::NurbsSurf& surface, Canvas& canvas, int i, double size,
                       MarkerStyle style) {
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j)
    drawMarker(canvas, ctrlPoint(surface, i, j), style, size);
}

// Marks `rows` rows or columns of a side, from the outermost inward.
void drawSideMarkers(const iTorv::NurbsSurf& surface, Canvas& canvas, BoundaryPosition side,
                     int rows, double size, MarkerStyle style) {
  // k = 0 is the side itself and larger k go inward: with numV = 6, two rows at `uvNorth` are rows
  // 5 and 4.
  const int numU = surface.getNumCtrlPtsU();
  const int numV = surface.getNumCtrlPtsV();
  for (int k = 0; k < rows; ++k) {
    switch (side) {
      case uvSouth:
        drawRowMarkers(surface, canvas, k, size, style);
        break;
      case uvNorth:
        drawRowMarkers(surface, canvas, numV - 1 - k, size, style);
        break;
      case uvWest:
        drawColumnMarkers(surface, canvas, k, size, style);
        break;
      case uvEast:
        drawColumnMarkers(surface, canvas, numU - 1 - k, size, style);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// `size` is the half extent, so a cross spans 2 * size along each axis. Each style sets its own
// colour and leaves it set on the canvas. Square and triangles are flat, at the constant z of the
// point, and so appear as a line when seen edge-on.
void drawMarker(Canvas& canvas, const Point3d& at, MarkerStyle style, double size) {
  const double x = at.x();
  const double y = at.y();
  const double z = at.z();
  const double s = size;
  using P = Point3d;
  constexpr auto kStrip = Canvas::Primitive::LineStrip;
  switch (style) {
    case MarkerStyle::Cross:
      canvas.setColour({0, 0, 0});
      strip(canvas, {P(x - s, y, z), P(x + s, y, z)}, kStrip);
      strip(canvas, {P(x, y - s, z), P(x, y + s, z)}, kStrip);
      strip(canvas, {P(x, y, z - s), P(x, y, z + s)}, kStrip);
      break;
    case MarkerStyle::Diagonals:
      canvas.setColour({0.1f, 0.1f, 0.9f});
      // The signs of a and b choose a corner on the face x - s, and the line runs to the opposite
      // corner. The four pairs give the four space diagonals of a cube, all crossing at the point.
      for (const double a : {-s, s}) {
        for (const double b : {-s, s})
          strip(canvas, {P(x - s, y + a, z + b), P(x + s, y - a, z - b)}, kStrip);
      }
      break;
    case MarkerStyle::Square:
      canvas.setColour({0.8f, 0.8f, 0.8f});
      strip(canvas,
            {P(x - s, y - s, z), P(x + s, y - s, z), P(x + s, y + s, z), P(x - s, y + s, z),
             P(x - s, y - s, z)},
            kStrip);
      break;
    case MarkerStyle::Triangle:
      canvas.setColour({0.8f, 0, 0.7f});
      // The base lies s / 2 below the point and the tip s above it, which puts the centroid on the
      // point: the y offsets -s/2, -s/2 and s add up to zero. `TriangleDown` is the same shape
      // mirrored in y.
      strip(
          canvas,
          {P(x - s, y - s / 2, z), P(x + s, y - s / 2, z), P(x, y + s, z), P(x - s, y - s / 2, z)},
          kStrip);
      break;
    case MarkerStyle::TriangleDown:
      canvas.setColour({0.9f, 0.1f, 0.1f});
      strip(canvas,
            {P(x, y - s, z), P(x + s, y + s / 2, z), P(x - s, y + s / 2, z), P(x, y - s, z)},
            kStrip);
      break;
  }
}

// The numbers of rows marked, 1, 2 and 3, match the rows that `addEquations` fixes for the same
// kinds, so a change to one needs the other. For `epsG1Fix` only the fixed side is marked, not the
// points that its tangent equations involve. Kinds that reach the default, such as `normal`, draw
// nothing.
void CBoundaryConstraint::draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const {
  switch (continuity) {
    case ContinuityKind::C0Fix:
    case ContinuityKind::epsG1Fix:
      drawSideMarkers(surface, canvas, position, 1, size, MarkerStyle::TriangleDown);
      break;
    case ContinuityKind::C1Fix:
      drawSideMarkers(surface, canvas, position, 2, size, MarkerStyle::TriangleDown);
      break;
    case ContinuityKind::C2Fix:
      drawSideMarkers(surface, canvas, position, 3, size, MarkerStyle::TriangleDown);
      break;
    case ContinuityKind::inPlane:
    case ContinuityKind::symmetry:
      drawSideMarkers(surface, canvas, position, 1, size, MarkerStyle::Square);
      break;
    default:
      break;
  }
}

void CFixWeightsConstraint::draw(const iTorv::NurbsSurf&, Canvas&, double) const {}

void CAllNormalsConstraint::draw(const iTorv::NurbsSurf&, Canvas&, double) const {}

void CIJSingleConstraint::draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const {
  // `drawMarker` changes the colour, so the guard is set up before it. The same square is drawn
  // for all three modes.
  const CanvasStateGuard state(canvas);
  drawMarker(canvas, ctrlPoint(surface, i, j), MarkerStyle::Square, size);
}

// Outlines the cells of the net inside the box, which is the part that the equations leave
// movable; the fixed points outside are not marked.
void CIJRegionConstraint::draw(const iTorv::NurbsSurf& surface, Canvas& canvas,
                               double /*size*/) const {
  const CanvasStateGuard state(canvas);
  canvas.setLineWidth(2);
  // The box may reach beyond the net, so both ends are clamped before points are read.
  const int lastU = std::min(iMax, surface.getNumCtrlPtsU() - 1);
  const int lastV = std::min(jMax, surface.getNumCtrlPtsV() - 1);
  // Each cell is drawn from its upper index in u and its lower index in v. A box from 1 to 3 in i
  // and from 0 to 2 in j gives a = 2, 3 and b = 0, 1, so four cells. A box only one point wide in
  // either direction has no cell and draws nothing.
  for (int a = std::max(iMin, 0) + 1; a <= lastU; ++a) {
    for (int b = std::max(jMin, 0); b < lastV; ++b) {
      strip(canvas,
            {ctrlPoint(surface, a - 1, b), ctrlPoint(surface, a, b), ctrlPoint(surface, a, b + 1),
             ctrlPoint(surface, a - 1, b + 1)},
            Canvas::Primitive::LineLoop);
    }
  }
}

void CIJRelationConstraint::draw(const iTorv::NurbsSurf& surface, Canvas& canvas,
                                 double size) const {
  const CanvasStateGuard state(canvas);
  if (threePoints()) {
    canvas.setLineWidth(2);
    // The dependent point (i1, j1) comes in the middle, so the line shows the two points between
    // which the ratio places it.
    strip(canvas,
          {ctrlPoint(surface, i2, j2), ctrlPoint(surface, i1, j1), ctrlPoint(surface, i3, j3)},
          Canvas::Primitive::LineStrip);
    return;
  }
  // For a tied pair only the first point gets a square; the second is not marked.
  const Point3d p = ctrlPoint(surface, i1, j1);
  canvas.setColour({0.8f, 0.8f, 0.8f});
  strip(canvas,
        {Point3d(p.x() - size, p.y() - size, p.z()), Point3d(p.x() + size, p.y() - size, p.z()),
         Point3d(p.x() + size, p.y() + size, p.z()), Point3d(p.x() - size, p.y() + size, p.z())},
        Canvas::Primitive::LineLoop);
}

void CRemoveKnotsConstraint::draw(const iTorv::NurbsSurf& surface, Canvas& canvas,
                                  double /*size*/) const {
  // A pink marker where each knot crosses each line.
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int k = firstKnot; k <= lastKnot; ++k) {
      // The knot fixes one parameter and the line's own index gives the other through its Greville
      // abscissa. The marker thus sits on the surface, not on the control net. With `inU`, a
      // single knot and rows 0 to 3, four markers appear along one line of constant u.
      const double u = inU ? surface.uKnots().knotAt(k) : surface.uKnots().grevilleAbscissa(r);
      const double v = inU ? surface.vKnots().grevilleAbscissa(r) : surface.vKnots().knotAt(k);
      drawShape(canvas, surface.pointAt(u, v).toVertex(), 7, true);
    }
  }
}
