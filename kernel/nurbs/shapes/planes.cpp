/*
 * Flat faces are all made by `parallelogramSurface` from a centre and two half edges. The order
 * and signs of those edges decide which way a face looks, as its normal is the cross product of u
 * and v. `rectSurfaces` calls `rectFace` once for each side of the box.
 */
#include "kernel/nurbs/shapes/planes.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/text/geometry_file.h"

using iTorv::NurbsSurf;

std::unique_ptr<NurbsSurf> parallelogramSurface(const Vector& centre, const Vector& halfU,
                                                const Vector& halfV) {
  const knots linear(1, 1, 0, 1);
  auto patch = std::make_unique<NurbsSurf>(linear, linear);
  for (const int j : {0, 1}) {
    for (const int i : {0, 1}) {
      // The factors turn the indices 0 and 1 into -1 and +1.
      patch->setCtrlPt(i, j, centre + (2 * i - 1) * halfU + (2 * j - 1) * halfV);
    }
  }
  return patch;
}

std::unique_ptr<NurbsSurf> planeSurface(const Vector& centre, const Vector& normal,
                                        double halfSize) {
  const Vec3d facing = Vec3d(normal.toVertex()).normalized();
  const Vec3d halfU = halfSize * orthogonalVector(facing).normalized();
  // The cross product needs no scaling: `facing` is a unit vector at right angles to `halfU`, so
  // both half edges have the same length.
  return parallelogramSurface(centre, halfU, cross(facing, halfU));
}

std::unique_ptr<NurbsSurf> rectFace(double width, double height, int face, double offset) {
  constexpr Vec3d kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
  // Opposite faces are neighbours in the table and differ in the sign of one axis, which flips the
  // normal.
  constexpr std::array<std::array<Vec3d, 2>, 6> kAxes{
      {{kX, kY}, {-kX, kY}, {kX, kZ}, {kX, -kZ}, {kY, kZ}, {kY, -kZ}}};
  const auto& [alongU, alongV] = kAxes[face >= 0 && face < 6 ? face : 0];
  const Vec3d centre = offset * cross(alongU, alongV);
  auto patch = parallelogramSurface(centre, width / 2 * alongU, height / 2 * alongV);
  logfile::dumpGeometry("rect.out", patch.get(), std::ios::app);
  logfile::dumpSegment("rect.out", {}, centre, std::ios::app);
  return patch;
}

OwnedNurbsList rectSurfaces(double sizeX, double sizeY, double sizeZ) {
  logfile::dumpCurves("rect.out", {});
  // Width, height and depth for each pair of opposite faces. Faces 2 and 3 measure sizeX by sizeZ
  // and lie sizeY / 2 from the origin.
  const std::array<Vec3d, 3> sizes{
      {{sizeX, sizeY, sizeZ}, {sizeX, sizeZ, sizeY}, {sizeY, sizeZ, sizeX}}};
  OwnedNurbsList faces;
  for (int face = 0; face < 6; ++face) {
    const Vec3d& size = sizes[face / 2];
    faces.push_back(rectFace(size[0], size[1], face, size[2] / 2));
  }
  return faces;
}
