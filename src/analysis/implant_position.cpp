/*
 * Derives where a middle implant should stand from the shoulders and axes of its two neighbours,
 * and how far its own shoulder is from there. The midline anchor gives the axis and the height,
 * both anchors together give the place between them. The offset is told in a frame built on the
 * middle implant's axis, not in the nominal frame.
 */
#include "analysis/implant_position.h"

#include <algorithm>

#include "kernel/base/vector.h"

namespace {

Vec3d shoulderOf(const ON_Xform& placement) {
  const ON_3dPoint p = placement * ON_3dPoint(0, 0, 0);
  return {p.x, p.y, p.z};
}

Vec3d axisOf(const ON_Xform& placement) {
  const ON_3dVector a = placement * ON_3dVector(0, 0, 1);
  return {a.x, a.y, a.z};
}

constexpr double kTiny = 1e-9;

}  // namespace

std::optional<NominalImplantPosition> nominalImplantPosition(const ON_Xform& middle,
                                                             const ON_Xform& midlineAnchor,
                                                             const ON_Xform& otherAnchor) {
  const Vec3d pz = shoulderOf(midlineAnchor), pu = shoulderOf(otherAnchor), pm = shoulderOf(middle);
  if ((pu - pz).length() < kTiny || (pz - pm).length() < kTiny || (pu - pm).length() < kTiny)
    return std::nullopt;
  const Vec3d f = axisOf(midlineAnchor).normalized();
  const Vec3d am = axisOf(middle);

  // The middle implant's own frame of comparison.
  const Vec3d c = 0.5 * (pz + pu);
  Vec3d x1 = pu - pz;
  x1 = x1 - dot(am, x1) * am;
  // Nothing is left when the anchors lie in line with the middle implant's axis, and then the
  // first direction is undefined.
  if (x1.length() < kTiny) return std::nullopt;
  x1 = x1.normalized();
  const Vec3d z1 = am.normalized();
  const Vec3d y1 = cross(z1, x1);

  // With `pz` at the origin, `pu` (10, 0, 2) and `f` along z, the middle (5, 0, 1) drops to (5, 0,
  // 0).
  const Vec3d o = c - dot(c - pz, f) * f;
  const Vec3d d = o - pm;

  // Any frame about the anchor's axis will do: the implant is round.
  Vector z(f[0], f[1], f[2]);
  Vector x = orthogonalVector(z);
  x.divideBy(std::max(x.norm(), 2.2e-16));
  const Vector y = cross(z, x).normalized();
  ON_Xform frame = ON_Xform::Identity();
  // The columns are the axes and the origin, so the frame takes local zero to `o` and local z to
  // `f`.
  for (int row = 0; row < 3; ++row) {
    frame[row][0] = x[row];
    frame[row][1] = y[row];
    frame[row][2] = z[row];
    frame[row][3] = o[row];
  }
  return NominalImplantPosition{frame, {dot(d, x1), dot(d, y1), dot(d, z1)}};
}
