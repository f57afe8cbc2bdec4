#include "kernel/nurbs/shapes/tube.h"

#include "kernel/base/log.h"
#include "kernel/base/rotation.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/construction/joining.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/projection/curve_distance.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"

using iTorv::NurbsSurf;

namespace {

// A circle's place on the curve, with the unit directions along the curve and to its seam.
struct Section {
  Vector centre;
  Vector tangent;
  Vector seam;

  std::unique_ptr<NurbsSurf> circle(double radius) const {
    return circleCurveCyclic(centre, tangent, seam, 1, radius);
  }
};

// Only points a step apart tell the direction where the curve comes to rest.
Vector directionAt(const NurbsSurf& spine, double t) {
  const Vector tangent = spine.getUnitTangent(t);
  if (tangent.norm() > 0.5) return tangent;
  const double step = 1e-3 * spine.getRange(kDirU).length();
  return (spine.evalPoint(t + step) - spine.evalPoint(t - step)).normalized();
}

// The shortest turn between tangents twists least, and unlike a projection survives a right angle.
std::vector<Section> sectionsAlong(const NurbsSurf& spine) {
  std::vector<Section> sections;
  for (const double t : refineVector(spine.getSampleParamsU(), spine.getDegreeU())) {
    Section section{spine.evalPoint(t), directionAt(spine, t), {}};
    if (section.tangent.norm() == 0) continue;
    if (sections.empty()) {
      section.seam = orthogonalVector(section.tangent);
    } else {
      const Section& before = sections.back();
      if (distanceBetween(before.centre, section.centre) < 1e-5) continue;
      section.seam = RotationMatrix(before.tangent, section.tangent) * before.seam;
    }
    section.seam.removeComponent(section.tangent);
    section.seam.normalize();
    sections.push_back(std::move(section));
  }
  return sections;
}

// Round a closed curve that is not flat the seam comes back turned, which would strangle the tube.
void spreadTwist(std::vector<Section>& loop) {
  const Section& first = loop.front();
  const Vector arriving = RotationMatrix(loop.back().tangent, first.tangent) * loop.back().seam;
  const double twist =
      std::atan2(dot(cross(arriving, first.seam), first.tangent), dot(arriving, first.seam));
  std::vector<double> travelled{0};
  for (std::size_t i = 1; i < loop.size(); ++i) {
    travelled.push_back(travelled.back() + distanceBetween(loop[i - 1].centre, loop[i].centre));
  }
  for (std::size_t i = 1; i < loop.size(); ++i) {
    const double angle = twist * travelled[i] / travelled.back();
    loop[i].seam = RotationMatrix(loop[i].tangent, angle) * loop[i].seam;
  }
}

// The sections are spaced by their centres: on the inside of a tight bend their rims stand still or
// run backwards. Nor may a circle be reversed there for pointing against its neighbour.
std::unique_ptr<NurbsSurf> skin(const NurbsSurf& spine, std::span<const Section> sections,
                                double radius, bool closed) {
  OwnedNurbsList circles;
  std::vector<Point3d> centres;
  for (const Section& section : sections) {
    circles.push_back(section.circle(radius));
    centres.push_back(section.centre.toVertex());
  }
  const auto curves = pointersTo(circles);
  std::vector<const NurbsSurf*> shown{&spine};
  shown.insert(shown.end(), curves.begin(), curves.end());
  logfile::dumpCurves("tubeCurves.out", shown);
  return interpolCurves(curves, {.closed = closed,
                                 .guidePoints = centres,
                                 .alignDirections = false,
                                 .refineOnBaseCurve = false});
}

// The half sphere on a section, turned like a tube that has u along its curve.
std::unique_ptr<NurbsSurf> capOn(const Section& section, double radius, bool atEnd) {
  const auto arc =
      arcFromPoint(section.centre + radius * section.seam,
                   atEnd ? -section.tangent : section.tangent, -section.seam, radius, 90.0);
  if (!arc) return nullptr;
  if (!atEnd) arc->reverseDir(kDirU);
  auto cap = revolve(*arc, section.centre, -section.tangent);
  cap->swapUV();
  return cap;
}

std::unique_ptr<NurbsSurf> withCaps(NurbsSurf& tube, std::span<const Section> sections,
                                    double radius) {
  const auto start = capOn(sections.front(), radius, false);
  const auto end = capOn(sections.back(), radius, true);
  if (!start || !end) return nullptr;
  tube.swapUV();
  tube.reverseDir(kDirV);
  logfile::dumpCurves("rot.out", std::array{start.get(), &tube});
  const auto joined = joinSurfacesAtBoundary(*start, uvEast, tube, uvWest);
  return joined ? joinSurfacesAtBoundary(*joined, uvEast, *end, uvWest) : nullptr;
}

void addWidening(iPolScatteredDataRBF& field, const NurbsSurf& curve, double t,
                 const Vector& normal, double radius) {
  const Vector centre = curve.pointAt(t);
  const Vector sideways = radius * cross(normal, curve.getTangent(t)).normalized();
  const double steepness = std::abs(sideways.normalized()[2]);
  const Vector none(0, 0, 0);
  field.addPoint(centre, none);
  for (const double sign : {1, -1}) {
    field.addPoint(centre + sign * sideways, sign * steepness * sideways);
    field.addPoint(centre + sign * radius * normal, none);
  }
}

}  // namespace

std::unique_ptr<NurbsSurf> tubeSurface(const NurbsSurf* curve, double radius, bool caps,
                                       bool dropSelfIntersecting) {
  if (!curve || !curve->isComplete() || !(radius > 0)) return nullptr;
  const auto spine = copyAsTraversed(*curve);
  const bool closed = isClosedU(*spine);
  if (!clampToRange(*spine, kDirU)) return nullptr;
  std::vector<Section> sections = sectionsAlong(*spine);
  if (sections.size() < (closed ? 5 : 2)) return nullptr;
  if (closed) {
    spreadTwist(sections);
    sections = {sections.begin() + 1, sections.end() - 1};
  }
  if (dropSelfIntersecting) {
    std::erase_if(sections, [&](const Section& section) {
      return curveCurveDistance(spine.get(), section.circle(radius).get()) < radius * 0.9995 * 0.8;
    });
  }
  auto tube = skin(*spine, sections, radius, closed);
  return tube && caps && !closed ? withCaps(*tube, sections, radius) : std::move(tube);
}

bool rbfDeformSurface(const NurbsSurf* curve, const CDataPointSubset& points, NurbsSurf* tube,
                      double radius) {
  if (!curve || !tube) return false;
  projectPoints(*curve, points, 20);
  iPolScatteredDataRBF field;
  field.setKernelType(iPolScatteredDataRBF::kThinPlate);
  for (int i = 0; i < points.count(); ++i) {
    addWidening(field, *curve, points[i].uv[0], points[i].Normal, radius);
    if (i == 0) continue;
    addWidening(field, *curve, (points[i - 1].uv[0] + points[i].uv[0]) / 2,
                (points[i - 1].Normal + points[i].Normal) / 2, radius);
  }
  if (!field.compute()) return false;
  mapCtrlPts(*tube, [&](const Point3d& point) { return point + field.evaluate(point); });
  return true;
}
