#include "anatomy/nerves/nerve_clearance.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "anatomy/nerves/uncertain_spans.h"
#include "kernel/archive/xform.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/surfnet/offset_grid.h"

namespace {

// The curve is followed by chords this close to it.
constexpr double kChordTolerance = 0.01;
constexpr int kGoldenSteps = 48;
// A centre line this near the zone lies in it: the search along a chord ends within this of it.
constexpr double kOnCentreLine = 1e-6;
// A guessed stretch that comes as near as the nearest approach, within this, is where the canal
// comes nearest.
constexpr double kAsNear = 1e-3;

// The distance to a convex body is convex along a straight line, so a golden-section search finds
// its least value on a chord.
std::pair<double, Point3d> nearestOnChord(const SafetyCylinder& cylinder, const Point3d& a,
                                          const Point3d& b) {
  constexpr double kRatio = 0.6180339887498949;
  auto at = [&](double s) { return interpolatePoint(s, a, b); };
  auto f = [&](double s) { return distanceToCylinder(cylinder, at(s)); };
  double lo = 0, hi = 1;
  double x1 = hi - kRatio * (hi - lo), x2 = lo + kRatio * (hi - lo);
  double f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < kGoldenSteps; ++i) {
    if (f1 <= f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - kRatio * (hi - lo), f1 = f(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + kRatio * (hi - lo), f2 = f(x2);
    }
  }
  std::pair<double, Point3d> best{f(0), a};
  for (const double s : {1.0, (lo + hi) / 2}) {
    if (const double d = f(s); d < best.first) best = {d, at(s)};
  }
  return best;
}

// The canal's centre line as chords, empty without a curve.
std::vector<Point3d> centreLine(const NerveCanalShape& canal) {
  // A grid of its own, so that the curve is the one the nerve shows and no case object is touched.
  COffset_Grid grid;
  COffset_PointList& list = grid.addPointList();
  for (const Point3d& marker : canal.markers) {
    list.appendPoint(std::make_shared<Quellorn::CGridPoint>(Point3f(marker)));
  }
  const iTorv::NurbsSurf* curve = list.interpolate();
  if (!curve) return {};
  FacetOptions options;
  options.dTol = kChordTolerance;
  return pointsAtParams(*curve, facetCurve(*curve, options));
}

std::pair<double, Point3d> nearestApproach(const SafetyCylinder& cylinder,
                                           const std::vector<Point3d>& line) {
  if (line.empty()) return {kUnmeasuredClearance, {}};
  std::pair<double, Point3d> nearest{distanceToCylinder(cylinder, line.front()), line.front()};
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto chord = nearestOnChord(cylinder, line[i], line[i + 1]);
    if (chord.first < nearest.first) nearest = chord;
  }
  return nearest;
}

SideClearance measureCanal(const NerveClearanceRequest& request, const NerveCanalShape& canal) {
  SideClearance result;
  const std::vector<Point3d> line = centreLine(canal);
  if (line.empty()) return result;
  auto [distance, where] = nearestApproach(request.cylinder, line);
  if (request.drillPath) {
    // Where the canal crosses both, at the implant's top, the implant is named.
    if (const auto path = nearestApproach(*request.drillPath, line); path.first < distance) {
      std::tie(distance, where) = path;
      result.inDrillPath = true;
    }
  }
  for (const std::vector<Point3d>& span : uncertainSpans(line, canal.uncertain)) {
    if (span.empty()) continue;
    double guessed = nearestApproach(request.cylinder, span).first;
    if (request.drillPath)
      guessed = std::min(guessed, nearestApproach(*request.drillPath, span).first);
    result.onGuessedCourse |= guessed <= distance + kAsNear;
  }
  result.measured = true;
  result.nearestOnCanal = where;
  result.clearance = distance - canal.radius;
  result.contact = result.clearance <= 0;
  result.reachesCentre = distance <= kOnCentreLine;
  return result;
}

}  // namespace

SafetyCylinder safetyCylinderOf(const ON_Xform& pose, double diameter, double depth,
                                double margin) {
  const ON_3dPoint top = pose * ON_3dPoint(0, 0, 0);
  const ON_3dVector down = pose * ON_3dVector(0, 0, -1);
  Vec3d direction(down.x, down.y, down.z);
  direction.normalize();
  return {{top.x, top.y, top.z}, direction, depth, diameter / 2 + margin};
}

std::optional<SafetyCylinder> drillPathOf(const ON_Xform& pose, double diameter, double above,
                                          double margin) {
  if (!(above > 0)) return std::nullopt;
  SafetyCylinder path = safetyCylinderOf(pose, diameter, above, margin);
  const ON_3dPoint start = pose * ON_3dPoint(0, 0, above);
  path.top = {start.x, start.y, start.z};
  return path;
}

double distanceToCylinder(const SafetyCylinder& cylinder, const Point3d& point) {
  const Vec3d offset = point - cylinder.top;
  const double along = dot(offset, cylinder.towardApex);
  const double across = (offset - along * cylinder.towardApex).length();
  const double beyondEnds = along < 0 ? -along : std::max(0.0, along - cylinder.depth);
  const double beyondSide = std::max(0.0, across - cylinder.radius);
  return std::hypot(beyondEnds, beyondSide);
}

const SideClearance& NerveClearanceReport::nearerSide() const {
  return sides[0].clearance <= sides[1].clearance ? sides[0] : sides[1];
}

NerveClearanceReport measureNerveClearance(const NerveClearanceRequest& request) {
  NerveClearanceReport report;
  report.serial = request.serial;
  report.implant = request.implant;
  report.side = request.side;
  for (const NerveCanalShape& canal : request.canals) {
    if (canal.side != 0 && canal.side != 1) continue;
    SideClearance& clearance = report.sides[canal.side] = measureCanal(request, canal);
    // The far side's canal runs across the midline: however near its guessed course comes, it is
    // no figure of this implant's nerve.
    const bool farSide = (request.side == 0 || request.side == 1) && canal.side != request.side;
    if (farSide && !clearance.contact) clearance.onGuessedCourse = false;
  }
  return report;
}
