/*
 * Presents a line of constant u or v on a surface as a CCONS that has no uv curve.
 * evalUVDerivatives builds (u, v) from the fixed value and t, and the inherited methods evaluate
 * the surface there. The range and the direction belong to this object, so trimming and reversing
 * leave the surface as it is. Parameter lists and evaluation mirror about the same m_range, which
 * keeps them in step on a reversed curve.
 */
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"

#include "kernel/nurbs/knots/parameters.h"

// runningDir() reads m_direction while m_range is being initialized, so m_direction must stay
// declared before m_range. The cast picks the constructor that borrows its uv curve; a plain
// nullptr would be ambiguous.
CIsoParametricCurve::CIsoParametricCurve(const CParametricGeometry& surface, double isoValue,
                                         IsoDirection direction)
    : CCONS(static_cast<CParametricGeometry*>(nullptr), &surface),
      m_isoValue(isoValue),
      m_direction(direction),
      m_range(surface.getRange(runningDir())) {
  const Interval across = surface.getRange(fixedDir());
  if (isoValue == across.start || isoValue == across.end) {
    m_boundary = sideOf(fixedDir(), isoValue == across.end);
  }
}

CIsoParametricCurve::CIsoParametricCurve(const CParametricGeometry& surface, BoundaryPosition side)
    : CIsoParametricCurve(surface, surface.getRange(fixedDirection(side)).at(isAtEnd(side) ? 1 : 0),
                          fixedDirection(side) == kDirU ? kAlongV : kAlongU) {
  // The side is known here and need not depend on the exact comparison in the constructor above.
  m_boundary = side;
}

std::unique_ptr<CParametricGeometry> CIsoParametricCurve::clone() const {
  // The constructor starts with the surface's whole range, so a trimmed range and the direction
  // are carried over afterwards. The copy borrows the same surface, which must outlive it too.
  auto copy = std::make_unique<CIsoParametricCurve>(*getBaseSurface(), m_isoValue, m_direction);
  copy->m_range = m_range;
  copy->setReversed(kDirU, isReversedU());
  return copy;
}

void CIsoParametricCurve::trimRange(int dir, const Interval& range) {
  if (dir == kDirU) m_range = range;
}

Vector CIsoParametricCurve::ownParams(const Vector& surfaceParams) const {
  // Clipping comes before mirroring, as the trimmed range is what gets reversed. Surface values 0,
  // 2.5, 4 on [1, 3] give 1, 2.5, 3, and reversed 1, 1.5, 3.
  const Vector inside = withinRange(surfaceParams, m_range);
  return isReversedU() ? mirrorInRange(inside, m_range) : inside;
}

Vector CIsoParametricCurve::getSampleParamsU() const {
  const CParametricGeometry& surface = *getBaseSurface();
  return ownParams(m_direction == kAlongU ? surface.getSampleParamsU()
                                          : surface.getSampleParamsV());
}

Vector CIsoParametricCurve::getBreakParamsInRange() const {
  const CParametricGeometry& surface = *getBaseSurface();
  return ownParams(m_direction == kAlongU ? surface.getKnotVectorU() : surface.getKnotVectorV());
}

DerivTable CIsoParametricCurve::evalUVDerivatives(int order, double t) const {
  DerivTable table;
  table[0][0][fixedDir()] = m_isoValue;
  table[0][0][runningDir()] = isReversedU() ? mirrorInRange(t, m_range) : t;
  if (order > 0) table[1][0][runningDir()] = isReversedU() ? -1 : 1;
  return table;
}

Vector CIsoParametricCurve::computeNormal(double t, double /*v*/) const {
  const Vector uv = getUV(t);
  return getSurfaceNormal(uv[0], uv[1]);
}

Vector CIsoParametricCurve::getCrossDirection(double t, bool orthogonal) const {
  const DerivTable s = evalOnSurface(1, t);
  const std::array<Vector, 2> unit{Vector(s[1][0]).normalized(), Vector(s[0][1]).normalized()};
  Vector across = unit[fixedDir()];
  if (orthogonal) across.removeComponent(unit[runningDir()]);
  across.normalize();
  // Below the middle of the range the nearer side is the start, against the growing parameter: on
  // [0, 2] the value 0.5 flips the vector, while 1 and above keep it.
  return m_isoValue < getBaseSurface()->getRange(fixedDir()).at(0.5) ? -across : across;
}
