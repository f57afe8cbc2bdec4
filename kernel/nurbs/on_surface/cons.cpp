/*
 * Evaluates a curve that is given in the parameter plane of a surface. A parameter t goes through
 * evalUVDerivatives to (u, v), the surface is evaluated there, and evalDerivatives joins both by
 * the chain rule. Because evalUVDerivatives is virtual, a subclass that computes (u, v) in its own
 * way can use the rest unchanged. The text record names the uv curve and the surface by id only,
 * so readText needs both in the registry beforehand.
 */
#include "kernel/nurbs/on_surface/cons.h"

#include <istream>
#include <ostream>

#include "kernel/base/geo_object.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/knots/parameters.h"
#include "kernel/nurbs/text/tokens.h"

std::unique_ptr<CParametricGeometry> CCONS::clone() const {
  std::unique_ptr<CParametricGeometry> uvCurve = m_uvCurve ? m_uvCurve->clone() : nullptr;
  // Without its uv curve the copy would fail on its first evaluation.
  if (m_uvCurve && !uvCurve) return nullptr;
  // The shared pointer itself is handed on; with the bare pointer the clone would not keep the
  // surface alive after this curve is gone.
  if (m_sharedSurface) return std::make_unique<CCONS>(std::move(uvCurve), m_sharedSurface);
  return std::make_unique<CCONS>(std::move(uvCurve), m_surface);
}

bool CCONS::writeText(std::ostream& out) const {
  useClassicLocale(out);
  out << "CONS Begin\n";
  CGeoObject::write(out);
  if (m_uvCurve && m_surface) {
    writeNameString(out, m_uvCurve->id());
    out << '\n';
    writeNameString(out, m_surface->id());
    out << '\n';
  } else {
    // Two placeholder ids keep the layout of the record, so a reader still meets two names before
    // the end words.
    out << "7Hunknown\n7Hunknown\n";
    logfile::diagnostics() << "warning: CONS without refs !\n";
  }
  out << "CONS End\n";
  return true;
}

bool CCONS::readText(std::istream& in, const CGeoRef& registry) {
  useClassicLocale(in);
  if (!readWord(in).starts_with("CONS") || !readWord(in).starts_with("Begin")) return false;
  readWord(in);  // "GeoObject"
  CGeoObject::read(in);
  bool complete = true;
  // A registered object that is no geometry counts as found.
  const auto resolve = [&](const char* what) -> CParametricGeometry* {
    std::string id;
    readNameString(in, id);
    CGeoObject* found = id.empty() ? nullptr : registry.lookup(id);
    if (!found) {
      logfile::diagnostics() << "relocation failure for CONS " << what << '\n';
      complete = false;
    }
    return dynamic_cast<CParametricGeometry*>(found);
  };
  // Letting go of the owned objects can leave m_uvCurve and m_surface dangling until the two lines
  // below overwrite them, which they do even when an id is not found.
  m_ownedUVCurve.reset();
  m_sharedSurface.reset();
  m_uvCurve = resolve("uvCurve");
  m_surface = resolve("surface");
  // The record is read to its end either way.
  if (!readWord(in).starts_with("CONS")) return false;
  return readWord(in).starts_with("End") && complete;
}

void CCONS::reverseU() {
  if (m_uvCurve) m_uvCurve->reverseU();
}

MK::List<double> CCONS::getUVBreakParams(bool withEnds) const {
  return m_uvCurve ? m_uvCurve->getBreakParamsU(withEnds) : getBreakParamsU(withEnds);
}

// A t inside the range comes back untouched, so the end of a closed curve stays the end and does
// not become the start. On a closed curve over [0, 4], t = 5 gives 1 and t = -1 gives 3.
double CCONS::wrapIfClosed(double t) const {
  const Interval range = getRange(kDirU);
  const bool isOutside = t < range.start || t > range.end;
  if (!isOutside || range.length() == 0) return t;
  return distanceBetween(getStartPoint(), getEndPoint()) < kClosedGap
             ? wrapIntoRange(t, range.start, range.end)
             : t;
}

DerivTable CCONS::evalUVDerivatives(int order, double t) const {
  return m_uvCurve->evalDerivatives(order, wrapIfClosed(t), 0);
}

DerivTable CCONS::evalOnSurface(int order, double t) const {
  const Vector uv = getUV(t);
  return m_surface->evalDerivatives(order, uv[0], uv[1]);
}

CCONS::SurfaceFrame CCONS::surfaceFrameAt(double t) const {
  DerivTable s = evalOnSurface(1, t);
  if (std::min(s[1][0].length(), s[0][1].length()) < 1e-4) {
    // Where a first derivative nearly vanishes, as at a pole, the normal has no reliable
    // direction. The step goes back by 1e-6, or forward from the start of the range; a range of no
    // length leaves t alone.
    t += t > getStartU() ? -1e-6 : t < getEndU() ? 1e-6 : 0;
    s = evalOnSurface(1, t);
  }
  // Read after the step, so that the normal belongs to the same point as the two derivatives.
  const Vector uv = getUV(t);
  return {s[1][0], s[0][1], getSurfaceNormal(uv[0], uv[1])};
}

DerivTable CCONS::evalDerivatives(int order, double t, double /*v*/) const {
  order = std::min(order, 2);
  const DerivTable uv = evalUVDerivatives(order, t);
  const DerivTable s = m_surface->evalDerivatives(order, uv[0][0].x(), uv[0][0].y());
  const double du = uv[1][0].x();
  const double dv = uv[1][0].y();

  DerivTable table;
  table[0][0] = s[0][0];
  if (order > 0) table[1][0] = du * s[1][0] + dv * s[0][1];
  if (order > 1) {
    // The first three terms follow the bending of the surface, the last two that of the uv curve.
    // With u' = 2 and v' = 0 this is 4 Suu + u'' Su + v'' Sv.
    table[2][0] = du * du * s[2][0] + 2 * du * dv * s[1][1] + dv * dv * s[0][2] +
                  uv[2][0].x() * s[1][0] + uv[2][0].y() * s[0][1];
  }
  return table;
}

Vector CCONS::getSideVector(double t, bool exact) const {
  const Vector along = getUVTangent(t);
  const DerivTable s = evalOnSurface(1, t);
  Vector side = along[1] * s[1][0] - along[0] * s[0][1];
  // Su and Sv need not be perpendicular or equally long, so the side vector can lean along the
  // curve. What is removed is its part along the tangent u' Su + v' Sv.
  if (exact) side.removeComponent(along[0] * s[1][0] + along[1] * s[0][1]);
  side.normalize();
  return side;
}

double CCONS::polygonLength() const {
  // A double, so that i / kChords below is a fraction and not an integer division.
  constexpr double kChords = 50;
  const Interval range = getRange(kDirU);
  double length = 0;
  for (int i = 0; i < kChords; ++i) {
    length += distanceBetween(pointAt(range.at(i / kChords)), pointAt(range.at((i + 1) / kChords)));
  }
  return length;
}
