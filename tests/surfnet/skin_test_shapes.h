#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/par_curve.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/skin/skin_topology.h"

namespace test {

/// The part of a cylinder of radius 20 about the z axis between two angles (degrees, less than 180
/// apart) and two heights, as a rational patch: u runs round the axis, v up it. Each control point
/// moves up to `noise` along the radius, so that neighbouring patches no longer quite meet.
inline std::unique_ptr<iTorv::NurbsSurf> cylinderPatch(double fromDegrees, double toDegrees,
                                                       double bottom, double top, double noise,
                                                       std::mt19937& random) {
  constexpr double radius = 20;
  const double from = fromDegrees * std::numbers::pi / 180;
  const double to = toDegrees * std::numbers::pi / 180;
  const double half = (to - from) / 2;
  auto patch = std::make_unique<iTorv::NurbsSurf>(knots(2, 2, 0, 1), knots(1, 1, 0, 1));
  std::uniform_real_distribution<double> offset(-noise, noise);
  for (int i = 0; i < 3; ++i) {
    const double angle = from + i * half;
    const double reach = i == 1 ? radius / std::cos(half) : radius;
    const double weight = i == 1 ? std::cos(half) : 1;
    for (int j = 0; j < 2; ++j) {
      const double r = reach + offset(random);
      patch->setCtrlPtXyzW(i, j, Vector(r * std::cos(angle), r * std::sin(angle), j ? top : bottom),
                           weight);
    }
  }
  return patch;
}

/// How a face of the cylinder lies on its surface.
struct FaceShape {
  /// A side of no length at its first corner, as where a side of a net's face collapses.
  bool pinched = false;
  /// On a wider patch trimmed to the face, so that the surface reaches beyond its boundary; else
  /// the face is the whole patch, as a four-sided patch of a net is.
  bool wider = true;
};

/// A face of the cylinder between two angles and heights.
inline std::unique_ptr<CFace> trimmedFace(double from, double to, double bottom, double top,
                                          std::mt19937& random, FaceShape shape = {}) {
  std::mt19937 unused;
  const double beyond = shape.wider ? 10 : 0, above = shape.wider ? 3 : 0;
  const auto exact =
      cylinderPatch(from - beyond, to + beyond, bottom - above, top + above, 0, unused);
  auto surface =
      cylinderPatch(from - beyond, to + beyond, bottom - above, top + above, 0.3, random);
  std::vector<Vector> corners;
  for (const auto& [degrees, z] : std::array<std::array<double, 2>, 4>{
           {{from, bottom}, {to, bottom}, {to, top}, {from, top}}}) {
    const double angle = degrees * std::numbers::pi / 180;
    double u = 0.5;
    double v = 0.5;
    projectPointOnSurface(*exact, Vector(20 * std::cos(angle), 20 * std::sin(angle), z), u, v);
    corners.emplace_back(u, v, 0);
  }
  auto loop = std::make_unique<CLoop>();
  if (shape.pinched) {
    loop->append(
        std::make_unique<CParCurve>(makeNurbsLine(corners[0], corners[0]), surface.get(), false));
  }
  for (int k = 0; k < 4; ++k) {
    loop->append(std::make_unique<CParCurve>(makeNurbsLine(corners[k], corners[(k + 1) % 4]),
                                             surface.get(), false));
  }
  auto face = std::make_unique<CFace>(std::move(surface), std::move(loop));
  face->rebuildBoundaryPolygon();
  return face;
}

// Four faces round a cylinder: two of a third each, and the last third cut across at half height,
// so that the ends of that cut lie on the inside of the full-height sides beside it. The face
// `pinched` (none for -1) has a side of no length at its first corner; faces not `wider` are whole
// patches.
struct CutCylinder {
  explicit CutCylinder(int pinched = -1, bool wider = true) {
    std::mt19937 random(42);
    const std::array<std::array<double, 4>, 4> layout{
        {{0, 120, 0, 30}, {120, 240, 0, 30}, {240, 360, 0, 15}, {240, 360, 15, 30}}};
    for (const auto& [from, to, bottom, top] : layout) {
      const FaceShape shape{.pinched = static_cast<int>(faces.size()) == pinched, .wider = wider};
      faces.push_back(trimmedFace(from, to, bottom, top, random, shape));
      skin.addFace(faces.back().get());
      for (CCONS* curve : faces.back()->getBoundaryCurves(false, true)) curves.push_back(curve);
    }
  }

  std::vector<std::unique_ptr<CFace>> faces;
  ITORV_SKIN::CSkinTopology skin;
  MK::List<CParametricGeometry*> curves;
};

}  // namespace test
