#include "kernel/modelling/patch_approximation.h"

#include <cmath>
#include <fstream>
#include <random>

#include "kernel/base/canvas.h"
#include "kernel/base/colour_scale.h"
#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/statistics.h"
#include "kernel/modelling/mesh_approximation.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

void flattenOntoPlaneOf(iTorv::NurbsSurf& surface, const CDataPointList& points) {
  if (points.empty()) return;
  const Ray3D plane = fitPlaneToPoints(points);
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < surface.getNumCtrlPtsU(); ++i)
      surface.setCtrlPt(i, j, plane.projectPoint(surface.getCtrlPt(i, j)));
  }
}

/// Leaves out the points whose distance is five spreads or more; a single point goes too.
CDataPointSubset withoutOutliers(const CDataPointSubset& points) {
  const int n = points.count();
  double sumOfSquares = 0;
  for (const CDataPoint& point : points.points()) sumOfSquares += point.dist2;
  const double spread = n > 1 ? std::sqrt(sumOfSquares / (n - 1)) : n - 1;
  const double limit = 25 * spread * spread;
  CDataPointSubset kept(*points.list, {});
  for (int k = 0; k < n; ++k) {
    if (points[k].dist2 < limit) kept.append(points.indices[k]);
  }
  return kept;
}

/// The fit's constraints: all weights fixed, and each collapsed side tied to its first point.
void constrainPatch(iTorv::NurbsSurf& surface) {
  surface.resetConstraints();
  surface.addConstraint(
      std::make_unique<CFixWeightsConstraint>(CFixWeightsConstraint::fixAllWeights));
  const int numU = surface.getNumCtrlPtsU();
  const int numV = surface.getNumCtrlPtsV();
  const auto tie = [&](int i1, int j1, int i2, int j2) {
    surface.addConstraint(std::make_unique<CIJRelationConstraint>(i1, j1, i2, j2));
  };
  for (const BoundaryPosition side : surface.boundaryPositions()) {
    switch (side) {
      case uvSouth:
        for (int i = 1; i < numU; ++i) tie(0, 0, i, 0);
        break;
      case uvNorth:
        for (int i = 1; i < numU; ++i) tie(0, numV - 1, i, numV - 1);
        break;
      case uvWest:
        for (int j = 1; j < numV; ++j) tie(0, 0, 0, j);
        break;
      case uvEast:
        for (int j = 1; j < numV; ++j) tie(numU - 1, 0, numU - 1, j);
        break;
      default:
        break;
    }
  }
}

/// Each fit point as a line from its foot on the surface, for whoever reads the debug files.
void dumpDeviations(const iTorv::NurbsSurf& surface, const CDataPointSubset& points) {
  std::ofstream out;
  if (!logfile::openDebugStream(out, "uvAnalyse.out")) return;
  for (const CDataPoint& point : points.points()) {
    makeNurbsLine(surface.pointAt(point.uv[0], point.uv[1]), point.Point)->write(out);
    out << '\n';
  }
}

void report(const CDataPointSubset& points, PatchDeviations& deviations) {
  deviations.values.clear();
  deviations.values.reserve(6 * static_cast<std::size_t>(points.count()));
  const bool draw = deviations.colours && deviations.canvas;
  if (draw) {
    deviations.canvas->setPointSize(4);
    deviations.canvas->setDepthTest(false);
    deviations.canvas->setLighting(false);
    deviations.canvas->begin(Canvas::Primitive::Points);
  }
  for (const CDataPoint& point : points.points()) {
    const double signedDistance = std::sqrt(point.dist2) * point.side;
    for (const double value :
         {point.uv[0], point.uv[1], signedDistance, point.Point[0], point.Point[1], point.Point[2]})
      deviations.values.push_back(static_cast<float>(value));
    if (draw) {
      deviations.canvas->setColour(deviations.colours->colourOf(signedDistance));
      deviations.canvas->vertex(point.Point.toVertex());
    }
  }
  if (draw) deviations.canvas->end();
}

}  // namespace

bool approxPatchConstrained(iTorv::NurbsSurf* surface, const Mesh::CBaseMesh* mesh,
                            const PatchApproxOptions& options, PatchDeviations* deviations) {
  if (!surface || !mesh) return false;
  const std::optional<iTorv::NurbsSurf> before =
      options.keepBoundary ? std::optional(*surface) : std::nullopt;
  CDataPointList points;
  MeshHitOptions collection = options.collection;
  if (options.collectOnly) {
    collection.controlPoints = true;
    selectMeshHits(*surface, *mesh, points, collection);
  }
  if (before) copyBoundaryRows(*surface, *before, 1);
  if (options.flatten) flattenOntoPlaneOf(*surface, points);

  CDataPointSubset fitted(points);
  if (!options.collectOnly && !options.flatten) {
    points.clear();
    collection.controlPoints = false;
    selectMeshHits(*surface, *mesh, points, collection);
    projectPoints(*surface, CDataPointSubset(points), 10);
    fitted = withoutOutliers(CDataPointSubset(points));
    constrainPatch(*surface);
    dumpDeviations(*surface, fitted);
    iTorv::FitSolverOptions fit{.maxIterations = 2, .correction = 0, .normalWeight = 1.0};
    if (!options.skipPreFit) iTorv::solveConstrainedNurbsFit(*surface, fitted, fit);
    fit.maxIterations = 5;
    fit.correction = options.skipPreFit ? 0 : 2;
    iTorv::solveConstrainedNurbsFit(*surface, fitted, fit);
    ValueStatistics statistics;
    for (const CDataPoint& point : fitted.points()) statistics.add(std::sqrt(point.dist2));
    logfile::diagnostics() << statistics << '\n';
    if (before) copyBoundaryRows(*surface, *before, 1);
  }
  if (deviations) report(fitted, *deviations);
  return true;
}

bool randomFacePoints(const CParametricGeometry& surface, const Mesh::CBaseMesh& domain,
                      int polygon, MK::List<CVertex<float, 2>>& out, double spacing) {
  const int corners = domain.getPolygonSize(polygon);
  if (corners == 0) return true;
  const auto onSurface = [&](int corner) {
    const Point3f& uv = domain.getPolygonVertexPoint(polygon, corner % corners);
    return surface.pointAt(uv[0], uv[1]).toVertex();
  };
  double longest = 0;
  for (int i = 1; i <= corners; ++i)
    longest = std::max(longest, distanceBetween(onSurface(i - 1), onSurface(i)));
  const int count = static_cast<int>(std::ceil(4 * longest / spacing));
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<float> weights(corners);
  for (int n = 0; n < count; ++n) {
    float sum = 0;
    for (int k = 0; k + 1 < corners; ++k) {
      const float e = unit(generator) * (1 - sum);
      // Each weight at least 0.01 and the last one too, so that no point lies on a side.
      weights[k] = std::max(0.0f, std::min(std::max(e, 0.01f), 0.99f - sum));
      sum += weights[k];
    }
    weights[corners - 1] = 1 - sum;
    const Point3f point = domain.evaluatePolygonPoint(polygon, weights);
    out.push_back({point.x(), point.y()});
  }
  return true;
}
