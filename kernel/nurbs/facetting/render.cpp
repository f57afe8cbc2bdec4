/*
 * Draws a parametric curve as one polyline and sets canvas colours and materials from a geometry's
 * own channels; render first facets the curve into parameters, and calls setGLColour when asked,
 * otherwise the present colour stays.
 */
#include "kernel/nurbs/facetting/render.h"

#include "kernel/base/canvas.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/facetting/facet_curve.h"

namespace {

Colour colourOf(const Vector& channels) {
  const Point3f rgb = channels.toVertex<float>();
  return {rgb[0], rgb[1], rgb[2]};
}

}  // namespace

void render(const CParametricGeometry& curve, Canvas& canvas, double dTol, bool withColour,
            bool checkChord) {
  if (!curve.isCurve()) {
    logfile::diagnostics() << "render of base surfaces not supported\n";
    return;
  }
  const MK::List<double> params = facetCurve(curve, {.dTol = dTol, .checkChord = checkChord});
  if (withColour) setGLColour(curve, canvas);
  canvas.begin(Canvas::Primitive::LineStrip);
  for (const Point3d& point : pointsAtParams(curve, params)) canvas.vertex(point);
  canvas.end();
}

void setGLColour(const CParametricGeometry& geometry, Canvas& canvas) {
  // A colour counts as given when it has exactly three channels; a surface without one leaves the
  // canvas as it was.
  if (geometry.colour.size() != 3) {
    if (geometry.isCurve()) canvas.setColour({0, 1, 1});
    return;
  }
  canvas.setColour(colourOf(geometry.colour));
  if (geometry.isCurve()) return;
  // Without a back colour, one material serves both sides.
  const bool twoSided = geometry.bkColour.size() == 3;
  canvas.setMaterial(twoSided ? Canvas::Side::Front : Canvas::Side::Both,
                     colourOf(geometry.colour));
  if (twoSided) canvas.setMaterial(Canvas::Side::Back, colourOf(geometry.bkColour));
}
