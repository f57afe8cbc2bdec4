/*
 * Draws the parts of a NURBS surface or curve that a set of flags picks, by evaluating it on
 * parameter grids and sending the points to a canvas. drawNurbsSurf reads the parameter ranges
 * once and calls one helper per chosen part; the helpers share the canvas, whose current colour
 * carries over from one to the next, so their order matters. A curve arrives as a surface whose
 * last v index is not above 0, and most helpers then hold v still or return. The Greville shading
 * builds bilinear cells and passes each to drawShaded.
 */
#include "kernel/nurbs/facetting/nurbs_drawing.h"

#include <algorithm>
#include <cmath>

#include "kernel/nurbs/facetting/render.h"
#include "kernel/nurbs/fitting/constraint_markers.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kNetBlue{0.1f, 0.1f, 0.9f};
constexpr Colour kLineRed{0.9f, 0, 0};
constexpr Colour kLineBlue{0, 0, 0.9f};
constexpr Colour kKnotGrey{0.5f, 0.5f, 0.5f, 0.7f};
constexpr Colour kCurveGrey{0.6f, 0.6f, 0.6f};

struct Ranges {
  double uS;
  double uE;
  double vS;
  double vE;
  bool surface;

  explicit Ranges(const iTorv::NurbsSurf& nurbs)
      : uS(nurbs.getStartU()),
        uE(nurbs.getEndU()),
        vS(nurbs.getStartV()),
        vE(nurbs.getEndV()),
        surface(nurbs.getLastIndexV() > 0) {}

  // Parameter at step m of count equal steps: with uS = 0, uE = 2 and count = 4, m = 3 gives 1.5.
  // A count of 0 is raised to 1, so that m = 0 yields uS and not 0/0.
  double u(int m, int count) const {
    return uS + (m / static_cast<double>(std::max(count, 1))) * (uE - uS);
  }
  double v(int m, int count) const {
    return vS + (m / static_cast<double>(std::max(count, 1))) * (vE - vS);
  }
};

void vertexAt(Canvas& canvas, const iTorv::NurbsSurf& surface, double u, double v) {
  canvas.vertex(surface.evalPoint(u, v).toVertex());
}

/// Control points (i, j) as a strip, along u for a row and along v for a column.
void ctrlPolygon(Canvas& canvas, const iTorv::NurbsSurf& surface, int line, bool row) {
  const int count = row ? surface.getNumCtrlPtsU() : surface.getNumCtrlPtsV();
  canvas.begin(Canvas::Primitive::LineStrip);
  for (int k = 0; k < count; ++k)
    canvas.vertex(row ? surface.getCtrlPt(k, line).toVertex()
                      : surface.getCtrlPt(line, k).toVertex());
  canvas.end();
}

/// Every control point of a row twice, white and then black, so that it shows on any ground.
void ctrlPoints(Canvas& canvas, const iTorv::NurbsSurf& surface, int row) {
  canvas.begin(Canvas::Primitive::Points);
  for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) {
    const Point3d point = surface.getCtrlPt(i, row).toVertex();
    canvas.setColour(kWhite);
    canvas.vertex(point);
    canvas.setColour(kBlack);
    canvas.vertex(point);
  }
  canvas.end();
}

// A curve has the single row 0. For a surface the rows are black and the columns blue, and the
// points come after the lines; the guard gives back the point size changed here.
void drawControlNet(Canvas& canvas, const iTorv::NurbsSurf& surface, bool isSurface) {
  const CanvasStateGuard guard(canvas);
  canvas.setColour(kBlack);
  if (!isSurface) {
    ctrlPolygon(canvas, surface, 0, true);
    ctrlPoints(canvas, surface, 0);
    return;
  }
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) ctrlPolygon(canvas, surface, j, true);
  canvas.setColour(kNetBlue);
  for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) ctrlPolygon(canvas, surface, i, false);
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    canvas.setPointSize(3);
    ctrlPoints(canvas, surface, j);
  }
}

void drawLinesOfConstantV(Canvas& canvas, const iTorv::NurbsSurf& surface, const Ranges& r, int nV,
                          int nS, const Colour& colour) {
  // At degree 1 the curve runs straight between its control points, so joining them needs no
  // evaluation. The modulo leads back to the first point when the last index reaches the number of
  // points, which closes the strip.
  if (surface.getDegreeU() <= 1) {
    canvas.setColour(colour);
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int l = 0; l <= surface.getLastIndexU(); ++l)
      canvas.vertex(surface.getCtrlPt(l % surface.getNumCtrlPtsU()).toVertex());
    canvas.end();
    return;
  }
  if (r.surface && nV < 0) return;
  // A curve takes one pass at vS whatever nV is; a surface takes nV + 1 lines, both edges among
  // them.
  for (int k = 0; k <= (r.surface ? nV : 0); ++k) {
    canvas.setColour(colour);
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int m = 0; m <= nS; ++m)
      vertexAt(canvas, surface, r.u(m, nS), r.surface ? r.v(k, nV) : r.vS);
    canvas.end();
  }
}

void drawLinesOfConstantU(Canvas& canvas, const iTorv::NurbsSurf& surface, const Ranges& r, int nU,
                          int nS, const Colour& colour) {
  for (int k = 0; k <= nU; ++k) {
    canvas.setColour(colour);
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int m = 0; m <= nS; ++m) vertexAt(canvas, surface, r.u(k, nU), r.v(m, nS));
    canvas.end();
  }
}

void drawBasisMaxima(Canvas& canvas, const iTorv::NurbsSurf& surface, const Ranges& r, int nU,
                     int nV) {
  const Vector gu = surface.uKnots().getBasisMaxima();
  canvas.setColour(kBlack);
  for (const double u : gu) {
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int m = 0; m <= nV; ++m) vertexAt(canvas, surface, u, r.surface ? r.v(m, nV) : r.vS);
    canvas.end();
  }
  if (!r.surface) return;
  canvas.setColour(kLineBlue);
  for (const double v : surface.vKnots().getBasisMaxima()) {
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int m = 0; m <= nU; ++m) vertexAt(canvas, surface, r.u(m, nU), v);
    canvas.end();
  }
}

// Each side holds one parameter at an end of its range and runs along the other. render gets
// withColour = false, so the sides keep the canvas's present colour.
void drawBoundaryCurves(Canvas& canvas, const iTorv::NurbsSurf& surface, const Ranges& r) {
  if (!r.surface) return;
  const CIsoParametricCurve sides[] = {{surface, r.uS, kAlongV},
                                       {surface, r.uE, kAlongV},
                                       {surface, r.vS, kAlongU},
                                       {surface, r.vE, kAlongU}};
  for (const CIsoParametricCurve& side : sides) render(side, canvas, 0.01, false, false);
}

void drawKnotLines(Canvas& canvas, const iTorv::NurbsSurf& surface, bool isSurface) {
  if (!isSurface) return;
  const knots& u = surface.uKnots();
  const knots& v = surface.vKnots();
  canvas.setColour(kKnotGrey);
  // The domain runs from knot degree to knot lastIndex + 1: with degree 3 and last index 5, knots
  // 3 to 6, which bound three spans. Vertices sit at the knots alone, so the lines are chords and
  // may leave a curved surface.
  for (int jv = v.degree(); jv <= v.lastIndex() + 1; ++jv) {
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int iu = u.degree(); iu <= u.lastIndex() + 1; ++iu)
      vertexAt(canvas, surface, u[iu], v[jv]);
    canvas.end();
  }
  for (int iu = u.degree(); iu <= u.lastIndex() + 1; ++iu) {
    canvas.begin(Canvas::Primitive::LineStrip);
    for (int jv = v.degree(); jv <= v.lastIndex() + 1; ++jv)
      vertexAt(canvas, surface, u[iu], v[jv]);
    canvas.end();
  }
}

void drawKnotPoints(Canvas& canvas, const iTorv::NurbsSurf& surface, bool isSurface) {
  const CanvasStateGuard guard(canvas);
  canvas.setPointSize(4);
  const knots& u = surface.uKnots();
  const knots& v = surface.vKnots();
  if (!isSurface) {
    const double vK = v.lastIndex() >= 0 && v.degree() > 0 ? v[0] : 0;
    for (int iu = u.degree(); iu <= u.lastIndex() + 1; ++iu)
      drawMarker(canvas, surface.evalPoint(u[iu], vK).toVertex(), MarkerStyle::Diagonals, 1.0);
    return;
  }
  canvas.begin(Canvas::Primitive::Points);
  for (int jv = v.degree(); jv <= v.lastIndex() + 1; ++jv) {
    for (int iu = u.degree(); iu <= u.lastIndex() + 1; ++iu)
      vertexAt(canvas, surface, u.sumOfSpans(iu), v.sumOfSpans(jv));
  }
  canvas.end();
}

void drawNormals(Canvas& canvas, const iTorv::NurbsSurf& surface, const Ranges& r, int nS) {
  if (nS < 1) return;
  // A tenth of the control net's diagonal makes the lines suit the size of the surface.
  const std::array<Vector, 2> box = ctrlNetBoundingBox(surface);
  const double length = 0.1 * distanceBetween(box[0].toVertex(), box[1].toVertex());
  for (int i = 0; i <= nS; ++i) {
    for (int j = 0; j <= nS; ++j) {
      const DerivTable d = surface.computeDerivatives(1, r.u(i, nS), r.v(j, nS));
      // The u tangent crossed with the v tangent; swapping them would turn each line to the other
      // side.
      drawNormalLine(canvas, d[0][0], cross(d[1][0], d[0][1]).normalized(), length);
    }
  }
}

/// Bilinear patches between the points at neighbouring Greville abscissae.
void drawShadedGreville(Canvas& canvas, const iTorv::NurbsSurf& surface) {
  const Vector gu = surface.uKnots().getGrevilleAbscissae();
  const Vector gv = surface.vKnots().getGrevilleAbscissae();
  // One cell of 2 by 2 control points serves for all patches, since each pass sets all four
  // corners before drawing.
  iTorv::NurbsSurf cell(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  for (int i = 0; i + 1 < gu.size(); ++i) {
    for (int j = 0; j + 1 < gv.size(); ++j) {
      cell.setWeightedCtrlPt(0, 0, surface.evalPoint(gu[i], gv[j]));
      cell.setWeightedCtrlPt(1, 0, surface.evalPoint(gu[i + 1], gv[j]));
      cell.setWeightedCtrlPt(0, 1, surface.evalPoint(gu[i], gv[j + 1]));
      cell.setWeightedCtrlPt(1, 1, surface.evalPoint(gu[i + 1], gv[j + 1]));
      // The limit is not reached here: one span each way gives 4 cells, so m = 2 and n = 2, both
      // doubled to make 4 by 4 quads.
      drawShaded(cell, canvas, 15000);
    }
  }
}

}  // namespace

void drawNurbsSurf(const iTorv::NurbsSurf& surface, Canvas& canvas, int nU, int nV, int nS,
                   unsigned flags, const Colour& colour) {
  const Ranges r(surface);
  if (flags & kDrawControlNet) drawControlNet(canvas, surface, r.surface);
  // Set after the control net, which uses colours of its own, so that the parts below start from
  // the caller's colour.
  canvas.setColour(colour);
  const bool red = flags & kDrawLinesInRed;
  if (flags & kDrawLinesOfConstantV)
    drawLinesOfConstantV(canvas, surface, r, nV, nS, red ? kLineRed : kBlack);
  if ((flags & kDrawLinesOfConstantU) && r.surface)
    drawLinesOfConstantU(canvas, surface, r, nU, nS, red ? kLineRed : kLineBlue);
  if (flags & kDrawBasisMaxima) drawBasisMaxima(canvas, surface, r, nU, nV);
  if (flags & kDrawBoundaryCurves) drawBoundaryCurves(canvas, surface, r);
  if (flags & kDrawKnotLines) drawKnotLines(canvas, surface, r.surface);
  if (flags & kDrawKnotPoints) drawKnotPoints(canvas, surface, r.surface);
  if (flags & kDrawNormals) drawNormals(canvas, surface, r, nS);
  if ((flags & kDrawShadedGreville) && r.surface) drawShadedGreville(canvas, surface);
}

// Shares the cells out so that n to m is about as numU to numV. For 20 by 5 control points of
// degree 3 there are 17 by 2 spans and 136 cells: m = ceil(sqrt(136 * 5 / 20)) = 6 and n = ceil(6
// * 20 / 5) = 24, after which m is doubled to 12. As the doubling comes last, maxCells steers the
// number of quads without being a strict cap.
void drawShaded(const iTorv::NurbsSurf& surface, Canvas& canvas, int maxCells) {
  const int spansU = std::max(surface.getNumCtrlPtsU() - surface.getDegreeU(), 1);
  const int spansV = std::max(surface.getNumCtrlPtsV() - surface.getDegreeV(), 1);
  const int cells = std::max(1, std::min(maxCells, 4 * spansU * spansV));
  const double numU = surface.getNumCtrlPtsU();
  const double numV = surface.getNumCtrlPtsV();
  int m = std::clamp(static_cast<int>(std::ceil(std::sqrt(cells * numV / numU))), 2, 1000);
  int n = static_cast<int>(std::ceil(m * numU / numV));
  if (n < 2) {
    n = 4;
  } else if (n > 1000) {
    n = 1000;
  } else if (n < 10) {
    n *= 2;
  }
  if (m < 10) m *= 2;
  const Ranges r(surface);
  // For a curve v0 and v1 both fall on vS, so the quads have no height; the polyline at the end
  // shows the curve.
  const double vE = r.surface ? r.vE : r.vS;
  // The normal precedes its vertex because it applies to the vertices that follow it. The four
  // calls below go round the quad, counter-clockwise as seen from the tip of this normal.
  const auto corner = [&](double u, double v) {
    const DerivTable d = surface.evalDerivatives(1, u, v);
    canvas.normal(cross(d[1][0], d[0][1]).normalized());
    canvas.vertex(d[0][0]);
  };
  for (int i = 1; i <= n; ++i) {
    const double u0 = r.u(i - 1, n);
    const double u1 = r.u(i, n);
    canvas.begin(Canvas::Primitive::Quads);
    for (int j = 1; j <= m; ++j) {
      const double v0 = r.vS + ((j - 1) / static_cast<double>(m)) * (vE - r.vS);
      const double v1 = r.vS + (j / static_cast<double>(m)) * (vE - r.vS);
      corner(u0, v0);
      corner(u1, v0);
      corner(u1, v1);
      corner(u0, v1);
    }
    canvas.end();
  }
  if (r.surface) return;
  canvas.setColour(kCurveGrey);
  canvas.begin(Canvas::Primitive::LineStrip);
  for (int j = 0; j <= n; ++j) canvas.vertex(surface.pointAt(r.u(j, n), 0).toVertex());
  canvas.end();
}

// The line has the given length when the direction is a unit vector, as drawNormals passes it.
void drawNormalLine(Canvas& canvas, const Vector& point, const Vector& direction, double length) {
  canvas.setColour(kBlack);
  canvas.begin(Canvas::Primitive::LineStrip);
  canvas.vertex(point.toVertex());
  canvas.vertex((point + length * direction).toVertex());
  canvas.end();
}

std::array<Vector, 2> ctrlNetBoundingBox(const iTorv::NurbsSurf& surface) {
  // Starting from a real point needs no sentinel values, but the net must have at least one
  // control point.
  Vector low = surface.getCtrlPt(0, 0);
  Vector high = low;
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) {
      const Vector point = surface.getCtrlPt(i, j);
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], point[k]);
        high[k] = std::max(high[k], point[k]);
      }
    }
  }
  return {low, high};
}

Vector toEuclidean(const Vector& homogeneous) {
  // (2, 4, 6, 2) becomes (1, 2, 3). An empty input gives dim = -1 and an empty result; dim is
  // tested first, so that no entry is read at index -1.
  const int dim = homogeneous.size() - 1;
  Vector point(std::max(dim, 0));
  if (dim < 0 || homogeneous[dim] == 0) return point;
  for (int k = 0; k < dim; ++k) point[k] = homogeneous[k] / homogeneous[dim];
  return point;
}
