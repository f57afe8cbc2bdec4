/*
 * Surfaces of revolution are made here in two ways, both with u round the axis and v along the
 * profile. Cones turn each profile entry into a ring and join the rings by straight lines in
 * `turnedSurface`. `revolve` instead turns the control points of a curve, which keeps the result
 * exact, and `sphereSurface` applies it to a half circle.
 */
#include "kernel/nurbs/shapes/turned_surfaces.h"

#include "kernel/base/lines.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/shapes/arcs.h"

using iTorv::NurbsSurf;

namespace {

using Ring = CVertex<double, 2>;  // radius and height

// Two rings in one place would share a parameter, and no surface passes through both.
void dropRepeatedRings(std::vector<Ring>& rings, bool closed) {
  const auto coincide = [](const Ring& a, const Ring& b) { return distanceBetween(a, b) < 1e-5; };
  // This compares neighbours, so a profile may come back to an earlier ring later on.
  rings.erase(std::unique(rings.begin(), rings.end(), coincide), rings.end());
  // A closed surface returns to its first ring by itself, so a repeated last one has to go.
  if (closed && coincide(rings.front(), rings.back())) rings.pop_back();
}

std::unique_ptr<NurbsSurf> turnedSurface(std::span<const double> profile, bool capStart,
                                         bool capEnd, bool closed, double capRadius,
                                         std::string_view dumpName) {
  std::vector<Ring> rings;
  // A tiny ring at the height of the first one closes the end with a flat disc. If the profile
  // itself starts at radius 0, the two coincide and one is dropped.
  if (capStart) rings.emplace_back(capRadius, profile[1]);
  for (std::size_t i = 0; i < profile.size(); i += 2) {
    rings.emplace_back(std::abs(profile[i]), profile[i + 1]);
  }
  if (capEnd) rings.emplace_back(capRadius, profile.back());
  dropRepeatedRings(rings, closed);

  // A profile that runs downwards has its circles turned the other way, which keeps the normal
  // pointing outwards.
  const Vector axis(0, 0, profile[1] > profile.back() ? -1 : 1);
  OwnedNurbsList circles;
  // The shared axis gives the circles the same starting direction, so their points line up without
  // a twist.
  for (const Ring& ring : rings) circles.push_back(circleCurve({0, 0, ring[1]}, axis, ring[0]));
  auto surface = interpolCurves(pointersTo(circles), {.degree = 1, .closed = closed});
  logfile::dumpGeometry(dumpName, surface.get(), std::ios::app);
  return surface;
}

}  // namespace

std::unique_ptr<NurbsSurf> coneSurface(double radius1, double radius2, double height1,
                                       double height2, bool capStart, bool capEnd) {
  return turnedSurface(std::array{radius1, height1, radius2, height2}, capStart, capEnd, false,
                       1e-6, "coneSurface.out");
}

std::unique_ptr<NurbsSurf> coneSurfaceMulti(std::span<const double> profile, bool capStart,
                                            bool capEnd, bool closed) {
  if (profile.size() < 4 || profile.size() % 2 != 0) return nullptr;
  return turnedSurface(profile, capStart, capEnd, closed, 1e-8, "coneSurfaceMulti.out");
}

std::unique_ptr<NurbsSurf> sphereSurface(const Vector& centre, double radius) {
  if (!(radius > 0)) return nullptr;
  const Vector axis(0, -1, 0);
  const auto meridian = circleCurveCyclic(centre, {0, 0, 1}, axis, 1, radius);
  // The circle starts at -y, so its first two quarters run through +x to +y, from pole to pole.
  meridian->trimRange(kDirU, {0, 2});
  clampToRange(*meridian, kDirU);
  // Now it runs from +y to -y, which together with turning about -y makes the sphere face
  // outwards.
  meridian->reverseDir(kDirU);
  return revolve(*meridian, centre, axis);
}

std::unique_ptr<NurbsSurf> iTorv::revolve(const NurbsSurf& profile, const Vector& pointOnAxis,
                                          const Vector& axis) {
  const Ray3D line(pointOnAxis, axis);
  std::unique_ptr<NurbsSurf> surface;
  for (int j = 0; j < profile.getNumCtrlPtsU(); ++j) {
    const Vector point = profile.getCtrlPt(j);
    const Vector foot = line.pointAt(dot(point - line.origin, line.direction));
    // Starting each circle towards its own control point puts the profile at u = 0.
    const auto circle = circleCurveCyclic(foot, line.direction, (point - foot).normalized(), 1,
                                          pointLineDistance(line, point));
    if (!surface) surface = std::make_unique<NurbsSurf>(circle->uKnots(), profile.uKnots());
    for (int i = 0; i < circle->getNumCtrlPtsU(); ++i) {
      // Scaling all four homogeneous coordinates multiplies the weight and leaves the place alone.
      // Two corners that each weigh √0.5 combine to 0.5.
      surface->ctrlPt(i, j) = profile.ctrlPt(j)[3] * circle->ctrlPt(i);
    }
  }
  return surface;
}
