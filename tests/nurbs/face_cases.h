#pragma once

#include <memory>
#include <numbers>

#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/splines.h"

// Faces whose boundaries are known, for the tests of faces, their tessellation and their text.

namespace test {

/// The plane z = 0 over [0, width] × [0, height], parameters equal to coordinates.
inline std::unique_ptr<iTorv::NurbsSurf> planePatch(double width, double height) {
  auto plane = std::make_unique<iTorv::NurbsSurf>(knots(1, 1, 0, width), knots(1, 1, 0, height));
  plane->setCtrlPt(0, 0, Vector(0, 0, 0));
  plane->setCtrlPt(1, 0, Vector(width, 0, 0));
  plane->setCtrlPt(0, 1, Vector(0, height, 0));
  plane->setCtrlPt(1, 1, Vector(width, height, 0));
  return plane;
}

/// A circle of the parameter plane, counter-clockwise unless `clockwise`.
inline std::unique_ptr<iTorv::NurbsSurf> uvCircle(double cu, double cv, double radius,
                                                  bool clockwise = false) {
  auto curve = std::make_unique<iTorv::NurbsSurf>(circle(radius));
  for (int i = 0; i < curve->getNumCtrlPtsU(); ++i) {
    const Vector at = curve->getCtrlPt(i);
    curve->setCtrlPt(i, 0, Vector(at[0] + cu, at[1] + cv, 0));
  }
  if (clockwise) curve->reverseDir(kDirU);
  return curve;
}

inline std::unique_ptr<CLoop> loopOf(std::unique_ptr<iTorv::NurbsSurf> uvCurve,
                                     const CParametricGeometry* surface) {
  auto loop = std::make_unique<CLoop>();
  loop->append(std::make_unique<CParCurve>(std::move(uvCurve), surface, true));
  return loop;
}

/// The closed polygon through uv corners, one edge per side.
inline std::unique_ptr<CLoop> polygonLoop(std::initializer_list<Point3d> corners,
                                          const CParametricGeometry* surface) {
  auto loop = std::make_unique<CLoop>();
  const std::vector<Point3d> points(corners);
  for (std::size_t k = 0; k < points.size(); ++k) {
    loop->append(std::make_unique<CParCurve>(
        makeNurbsLineFromVertices(points[k], points[(k + 1) % points.size()]), surface, true));
  }
  return loop;
}

/// A square of side `side` in the plane with a round hole of `radius` in its middle.
inline std::unique_ptr<CFace> squareWithHole(double side, double radius) {
  auto face = std::make_unique<CFace>(planePatch(side, side));
  face->addInnerLoop(loopOf(uvCircle(side / 2, side / 2, radius), face->baseSurface()), 0.05);
  return face;
}

/// The quarter of the cylinder of `radius` round z, from height 0 to `height`, rational in u.
inline std::unique_ptr<iTorv::NurbsSurf> quarterCylinder(double radius, double height) {
  auto surface = std::make_unique<iTorv::NurbsSurf>(knots(2, 2, 0, 1), knots(1, 1, 0, height));
  const double corners[3][2] = {{1, 0}, {1, 1}, {0, 1}};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) {
      surface->setCtrlPtXyzW(i, j,
                             Vector(radius * corners[i][0], radius * corners[i][1], j * height),
                             i == 1 ? std::sqrt(0.5) : 1);
    }
  }
  return surface;
}

}  // namespace test
