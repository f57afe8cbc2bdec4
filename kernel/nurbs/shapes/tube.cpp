#include "kernel/nurbs/shapes/tube.h"

#include <numeric>

#include "kernel/base/log.h"
#include "kernel/base/numeric.h"
#include "kernel/base/rotation.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/construction/collocation.h"
#include "kernel/nurbs/construction/joining.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/projection/curve_distance.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"

using iTorv::NurbsSurf;

namespace {

// A circle's place on the curve, with the unit directions along the curve and to its seam.
struct Section {
  double t;
  Vector centre;
  Vector tangent;
  Vector seam = {};

  std::unique_ptr<NurbsSurf> circle(double radius) const {
    return circleCurveCyclic(centre, tangent, seam, 1, radius);
  }
};

Section sectionAt(const NurbsSurf& spine, double t) {
  Section section{t, spine.evalPoint(t), spine.getUnitTangent(t)};
  if (section.tangent.norm() > 0.5) return section;
  // The curve comes to rest here, or turns straight back.
  const double step = 1e-3 * spine.getRange(kDirU).length();
  section.tangent = (spine.evalPoint(t + step) - spine.evalPoint(t - step)).normalized();
  return section;
}

double turnBetween(const Section& a, const Section& b) {
  return std::acos(cosAngle(a.tangent, b.tangent));
}

// How far a point of the rim moves at most. Spacing the circles by their centres, or by any one
// point of their rims, would crowd those of a tight bend together and make the surface swing out.
double travel(const Section& a, const Section& b, double radius) {
  return distanceBetween(a.centre, b.centre) + radius * turnBetween(a, b);
}

// At a corner of the curve the circle pivots on the spot.
Section midway(const NurbsSurf& spine, const Section& a, const Section& b, double radius) {
  const Section onSpine = sectionAt(spine, std::midpoint(a.t, b.t));
  if (distanceBetween(a.centre, b.centre) > radius / 20 && onSpine.tangent.norm() > 0)
    return onSpine;
  const RotationMatrix turn(a.tangent, b.tangent);
  return {onSpine.t, (a.centre + b.centre) / 2,
          RotationMatrix(turn.axis(), turn.angle() / 2) * a.tangent};
}

// Halves the steps that turn sharply or are much longer than a neighbour. False if there are none.
bool splitCoarseSteps(std::vector<Section>& sections, const NurbsSurf& spine, double radius) {
  constexpr double kMaxTurn = degToRad(18);
  constexpr double kMaxGrowth = 2.5;
  const int steps = static_cast<int>(sections.size()) - 1;
  const auto travelOf = [&](int step) {
    step = std::clamp(step, 0, steps - 1);
    return travel(sections[step], sections[step + 1], radius);
  };
  std::vector<Section> finer{sections.front()};
  for (int i = 0; i < steps; ++i) {
    if (turnBetween(sections[i], sections[i + 1]) > kMaxTurn ||
        travelOf(i) > kMaxGrowth * std::min(travelOf(i - 1), travelOf(i + 1))) {
      finer.push_back(midway(spine, sections[i], sections[i + 1], radius));
    }
    finer.push_back(sections[i + 1]);
  }
  sections.swap(finer);
  return sections.size() > finer.size();
}

// Those of a closed curve end with their first.
std::vector<Section> sectionsAlong(const NurbsSurf& spine, double radius, bool closed) {
  std::vector<Section> sections;
  const auto add = [&](const Section& section) {
    if (section.tangent.norm() == 0) return;
    if (sections.empty() || travel(sections.back(), section, radius) > 1e-5) {
      sections.push_back(section);
    }
  };
  for (const double t : refineVector(spine.getSampleParamsU(), spine.getDegreeU())) {
    add(sectionAt(spine, t));
  }
  if (sections.size() < 2) return {};
  if (closed) {
    const Section first{spine.getEndU(), sections.front().centre, sections.front().tangent};
    if (travel(sections.back(), first, radius) < 10 * kClosedGap) sections.pop_back();
    sections.push_back(first);
  }
  for (int pass = 0; pass < 24 && splitCoarseSteps(sections, spine, radius);) ++pass;
  return sections;
}

// The shortest turn from each tangent to the next twists the tube least.
void carrySeamAlong(std::vector<Section>& sections) {
  Vector seam = orthogonalVector(sections.front().tangent);
  const Section* before = &sections.front();
  for (Section& section : sections) {
    seam = RotationMatrix(before->tangent, section.tangent) * seam;
    seam.removeComponent(section.tangent);
    section.seam = seam.normalized();
    before = &section;
  }
}

// From 0 at the first section to 1 at the last.
Vector paramsByTravel(std::span<const Section> sections, double radius) {
  Vector params{0.0};
  for (int i = 1; i < std::ssize(sections); ++i) {
    params.append(params[i - 1] + travel(sections[i - 1], sections[i], radius));
  }
  return params / params[params.size() - 1];
}

// Round a closed curve that is not flat the seam comes back turned, which would strangle the tube.
void spreadTwist(std::vector<Section>& loop, double radius) {
  const Vector wanted = loop.front().seam;
  const Vector arriving = loop.back().seam;
  const double twist =
      std::atan2(dot(cross(arriving, wanted), loop.front().tangent), dot(arriving, wanted));
  const Vector shares = paramsByTravel(loop, radius);
  for (int i = 1; i < shares.size(); ++i) {
    loop[i].seam = RotationMatrix(loop[i].tangent, twist * shares[i]) * loop[i].seam;
  }
}

std::unique_ptr<NurbsSurf> skin(const NurbsSurf& spine, std::vector<Section> sections,
                                double radius, bool closed) {
  // Round two circles a closed tube would go there and back, and enclose nothing.
  if (std::ssize(sections) < (closed ? 3 : 2)) return nullptr;
  OwnedNurbsList circles;
  for (const Section& section : sections) circles.push_back(section.circle(radius));
  const auto curves = pointersTo(circles);
  std::vector<const NurbsSurf*> shown{&spine};
  shown.insert(shown.end(), curves.begin(), curves.end());
  logfile::dumpCurves("tubeCurves.out", shown);

  if (closed) sections.push_back(sections.front());
  Vector params = paramsByTravel(sections, radius);
  params.resize(curves.count());
  const int degree = std::min(3, curves.count() - 1);
  auto tube =
      interpolateCurvesSparse(curves, params, averagedKnots(params, degree, closed ? 1 : 0));
  if (tube && closed) {
    tube->swapUV();
    setCyclicStart(*tube, 0);
    tube->swapUV();
  }
  return tube;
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
  std::vector<Section> sections = sectionsAlong(*spine, radius, closed);
  if (sections.empty()) return nullptr;
  carrySeamAlong(sections);
  if (closed) {
    spreadTwist(sections, radius);
    sections.pop_back();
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
  field.setShapeParameter(1.0);
  field.setSupportFactor(4 * radius);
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
