/*
 * Evaluates an archive surface in place, without a NURBS copy. Parameters of a reversed direction
 * are mirrored before the archive sees them, and the derivatives that come back change sign to
 * match. The flip is separate from reversal and touches the normal alone.
 */
#include "kernel/nurbs/foreign/ci_surface.h"

#include "kernel/archive/surfaces.h"
#include "kernel/nurbs/knots/parameters.h"

namespace {

Vec3d vectorOf(const auto& xyz) { return {xyz.x, xyz.y, xyz.z}; }

}  // namespace

ciSurface::ciSurface(const ON_Surface& surface, bool flipped)
    : m_surface(surface), m_flipped(flipped) {
  for (int dir = 0; dir < 2; ++dir) {
    const ON_Interval domain = surface.Domain(dir);
    m_range[dir] = Interval(domain.t0, domain.t1);
  }
}

double ciSurface::sourceParam(int dir, double t) const {
  // On the range [2, 5] the reversed parameter 3 reads the source at 4.
  return isReversed(dir) ? mirrorInRange(t, m_range[dir]) : t;
}

void ciSurface::trimRange(int dir, const Interval& range) {
  m_range[dir] = Interval(sourceParam(dir, range.start), sourceParam(dir, range.end));
}

DerivTable ciSurface::evalDerivatives(int order, double u, double v) const {
  const ON_Surface::Derivatives d = m_surface.Ev2Der(sourceParam(kDirU, u), sourceParam(kDirV, v));
  DerivTable table{};
  table[0][0] = vectorOf(d.point);
  if (order > 0) {
    table[1][0] = vectorOf(d.du);
    table[0][1] = vectorOf(d.dv);
  }
  if (order > 1) {
    table[2][0] = vectorOf(d.duu);
    table[1][1] = vectorOf(d.duv);
    table[0][2] = vectorOf(d.dvv);
  }
  // With both directions reversed the mixed derivative is negated twice and keeps its sign.
  for (const int dir : {kDirU, kDirV}) {
    if (isReversed(dir)) negateOddDerivatives(table, dir);
  }
  return table;
}

Vector ciSurface::computeNormal(double u, double v) const {
  // The base class crosses the derivatives above, so reversing one direction has already turned
  // this normal; the flip comes on top.
  const Vector normal = CParametricGeometry::computeNormal(u, v);
  return m_flipped ? -normal : normal;
}
