/*
 * Decides which constraints of one kind count as the same, relying on compare to match the kinds
 * before hasSameTarget casts, and drops a single control point onto its plane or line.
 */
#include "kernel/nurbs/constraints/constraint_kinds.h"

#include <tuple>

#include "kernel/nurbs/spline/nurbs_surf.h"

bool CBoundaryConstraint::hasSameTarget(const CConstraint& other) const {
  // Continuity, point and direction do not count, so two different demands on one side have the
  // same target.
  return position == static_cast<const CBoundaryConstraint&>(other).position;
}

bool CIJRegionConstraint::hasSameTarget(const CConstraint& other) const {
  const auto& that = static_cast<const CIJRegionConstraint&>(other);
  return std::tie(iMin, jMin, iMax, jMax) == std::tie(that.iMin, that.jMin, that.iMax, that.jMax);
}

bool CIJSingleConstraint::hasSameTarget(const CConstraint& other) const {
  // The mode counts, so a plane and a line for the same control point are different targets.
  const auto& that = static_cast<const CIJSingleConstraint&>(other);
  return std::tie(mode, i, j) == std::tie(that.mode, that.i, that.j);
}

bool CRemoveKnotsConstraint::hasSameTarget(const CConstraint& other) const {
  const auto& that = static_cast<const CRemoveKnotsConstraint&>(other);
  return std::tie(inU, firstKnot, lastKnot, firstRow, lastRow) ==
         std::tie(that.inU, that.firstKnot, that.lastKnot, that.firstRow, that.lastRow);
}

CIJSingleConstraint::CIJSingleConstraint(iTorv::NurbsSurf& surface, int indexU, int indexV,
                                         const Vector& through, const Vector& along, Mode held)
    : mode(held), i(indexU), j(indexV), direction(along.toVertex()) {
  applyToSurface(surface, through);
}

void CIJSingleConstraint::applyToSurface(iTorv::NurbsSurf& surface, const Vector& through) {
  point = through.toVertex();
  if (mode == fixed) return;
  double weight = 1;
  const Vector present = surface.getCtrlPtAndWeight(i, j, weight);
  // With the unit vector, along is exactly the part of the offset that lies on the direction. For
  // point (0, 0, 0), direction (0, 0, 2) and control point (1, 2, 3) it is (0, 0, 3): inPlane
  // gives (1, 2, 0) and inLine gives (0, 0, 3).
  const Vector unit = Vec3d(direction.toVertex()).normalized();
  const Vector along = dot(present - point, unit) * unit;
  surface.setCtrlPtXyzW(i, j, mode == inPlane ? present - along : point + along, weight);
}
