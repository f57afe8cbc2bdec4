#include "kernel/modelling/iso_curve_volume.h"

#include <cmath>
#include <fstream>
#include <optional>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/iso_surface.h"
#include "kernel/modelling/curves_on_meshes.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/fitting/implicit_rbf.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/curve_distance.h"
#include "kernel/nurbs/projection/projection.h"

using iTorv::NurbsSurf;

namespace {

constexpr int kCloseSampling = 2500;

std::unique_ptr<NurbsSurf> middleCurve(const NurbsSurf& strip) {
  return iTorv::extractIsoCurve(strip, strip.getRange(kDirV).at(0.5), kAlongU);
}

bool nearAnyCentre(const iPolScatteredDataRBF& field, const Vector& point, double d) {
  Vector position, value;
  for (int k = 0; k < field.getNumPoints(); ++k) {
    if (field.getPoint(k, position, value) && (position - point).norm() < d) return true;
  }
  return false;
}

// Where two curves come within 2 d, the points that the field pulls halfway together.
struct Contact {
  Vector onA, onB;
};

std::vector<Contact> contactsOf(const NurbsSurf& a, const NurbsSurf& b, double d) {
  std::vector<Contact> contacts;
  for (const auto& [onA, onB] : findCloseCurveIntervals(a, b, 2 * d, kCloseSampling)) {
    double s = onA.at(0.5), t = onB.at(0.5);
    projectPointOnCurve(b, a.pointAt(s), t);
    projectPointOnCurve(a, b.pointAt(t), s);
    contacts.push_back({a.pointAt(s), b.pointAt(t)});
  }
  return contacts;
}

// A curve lies in the box of its control points while no weight is 0 or below.
std::optional<Box3d> hullBox(const NurbsSurf& curve) {
  Box3d box;
  for (int j = 0; j < curve.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < curve.getNumCtrlPtsU(); ++i) {
      double weight = 0;
      const Vector point = curve.getCtrlPtAndWeight(i, j, weight);
      if (!(weight > 0)) return std::nullopt;
      box.include(point.toVertex());
    }
  }
  return box;
}

bool mayComeWithin(const std::optional<Box3d>& a, const std::optional<Box3d>& b, double reach) {
  if (!a || !b) return true;
  Box3d widened = *a;
  // A little more than the reach, for the rounding of the samples that are compared with it.
  widened.widen(reach * (1 + 1e-6));
  return widened.intersects(*b);
}

// The pairs (j, k < j) of curves that may come within `reach` of each other, in that order.
std::vector<std::pair<std::size_t, std::size_t>> pairsThatMayMeet(
    const std::vector<std::unique_ptr<NurbsSurf>>& curves, double reach) {
  std::vector<std::optional<Box3d>> boxes;
  for (const auto& curve : curves) boxes.push_back(curve ? hullBox(*curve) : std::nullopt);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t j = 0; j < curves.size(); ++j) {
    for (std::size_t k = 0; k < j; ++k) {
      if (curves[j] && curves[k] && mayComeWithin(boxes[j], boxes[k], reach))
        pairs.push_back({j, k});
    }
  }
  return pairs;
}

void dumpStrips(std::span<NurbsSurf* const> strips) {
  if (!logfile::isLogging()) return;
  std::ofstream empty;
  logfile::openDebugStream(empty, "volIsoCurves.out");
  empty.close();
  for (const NurbsSurf* strip : strips)
    logfile::dumpGeometry("volIsoCurves.out", strip, std::ios::app);
}

void dumpSamples(const CDataPointList& records) {
  std::ofstream out;
  if (!logfile::openDebugStream(out, "volIsoMP.mp")) return;
  for (const CDataPoint& record : records) writeFitPoint(out, record) << '\n';
}

// Their box widened on every side by `margin` times its largest extent.
Box3f widenedBox(const CDataPointList& records, float margin) {
  Box3f box;
  for (const CDataPoint& record : records) box.include(Point3f(record.Point.toVertex()));
  const Vec3f extent = box.extent();
  box.widen(margin * std::max({std::abs(extent.x()), std::abs(extent.y()), std::abs(extent.z())}));
  return box;
}

}  // namespace

bool joinNearIsoCurves(std::span<NurbsSurf* const> strips, double d) {
  iPolScatteredDataRBF field;
  field.setKernelType(iPolScatteredDataRBF::kCompact);
  field.setShapeParameter(1.0);
  field.setSupportFactor(0.3);
  std::vector<std::unique_ptr<NurbsSurf>> curves;
  for (const NurbsSurf* strip : strips) curves.push_back(middleCurve(*strip));
  const auto pairs = pairsThatMayMeet(curves, 2 * d);
  // The pairs are searched at once; their contacts join the field in the order of the pairs, since
  // a contact near one already taken is left out.
  std::vector<std::vector<Contact>> contacts(pairs.size());
  parallelFor(
      static_cast<int>(pairs.size()),
      [&](int i) {
        contacts[i] = contactsOf(*curves[pairs[i].first], *curves[pairs[i].second], d);
      },
      1);
  for (const std::vector<Contact>& ofPair : contacts) {
    for (const auto& [pointA, pointB] : ofPair) {
      if (nearAnyCentre(field, pointA, d) || nearAnyCentre(field, pointB, d)) continue;
      const Vector middle = 0.5 * (pointA + pointB);
      field.addPoint(pointA, middle - pointA);
      field.addPoint(pointB, middle - pointB);
    }
  }
  if (field.getNumPoints() == 0 || !field.compute()) return true;
  for (NurbsSurf* strip : strips) deformByInterpolant(*strip, field);
  return true;
}

std::unique_ptr<CFlatMesh> meshFromIsoCurves(std::span<NurbsSurf* const> strips, bool coarse,
                                             double offset, double joinFactor) {
  joinNearIsoCurves(strips, joinFactor * offset);
  dumpStrips(strips);
  CDataPointList records;
  for (const NurbsSurf* strip : strips) {
    std::vector<PointAndNormal> samples;
    sampleMiddleIsoLine(*strip, samples);
    for (const PointAndNormal& sample : samples) {
      records.append(CDataPoint(sample.point, Vector{0, 0}, sample.normal));
    }
  }
  if (records.empty()) return nullptr;
  const auto field = buildImplicitRBF(CDataPointSubset(records), coarse ? 500 : 1500,
                                      iPolScatteredDataRBF::kLinear, offset);
  dumpSamples(records);
  if (!field) return nullptr;
  const auto level = [&field](const Point3d& at) { return field->evaluate(at)[0]; };
  // Beyond the outer curves the zero level closes at some distance, which may lie beyond the
  // box: cut off there, the surface would be open and enclose the wrong volume.
  for (const float margin : {0.15f, 0.5f, 1.0f}) {
    auto mesh = std::make_unique<CFlatMesh>();
    if (!GenerateIsoSurface(*mesh, level, 0, widenedBox(records, margin), coarse ? 2.0 : 6.0) ||
        mesh->getNumberOfPolygons() == 0) {
      return nullptr;
    }
    if (mesh->boundaryEdges().empty()) return mesh;
  }
  return nullptr;
}
