#include "kernel/modelling/hole_interpolation.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "kernel/boolean/planar_polygon.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/curves_on_meshes.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

namespace {

// Roles of the fit points.
constexpr int kHoleVertex = 1;
constexpr int kNeighbourSample = 3;

// The index in `outline` of each vertex that the planar fill gave, by position.
int outlineIndex(const MK::List<Point3f>& outline, const Point3f& point) {
  int best = -1;
  double nearest = 1e-12;
  for (int k = 0; k < outline.count(); ++k) {
    const double d = (outline[k] - point).squaredLength();
    if (d < nearest || best < 0) {
      nearest = d;
      best = k;
    }
  }
  return best;
}

// The loop's vertices with the normals of their polygons, and with a neighbourhood, points sampled
// on those polygons at the loop's edge spacing; `vertexOf` is the mesh vertex of each of the first.
void collectHolePoints(const Mesh::CBaseMesh& mesh, const Mesh::EdgeList& loop, int neighbourhood,
                       CDataPointList& points, std::vector<int>& vertexOf) {
  ValueStatistics lengths;
  for (const Mesh::CPolygonEdge& side : loop) lengths.add(mesh.getEdgeLength(side));
  logfile::diagnostics() << "eLenStat=" << lengths << '\n';
  const double spacing = lengths.rms();
  for (const Mesh::CPolygonEdge& side : loop) {
    CDataPoint point(Vector(mesh.getVertex(side.from)), Vector{0, 0},
                     Vector(mesh.getPolygonNormal(side.polygon)));
    point.group = kHoleVertex;
    points.append(point);
    vertexOf.push_back(side.from);
    if (neighbourhood > 0 && spacing > 0) {
      std::vector<Point3f> samples;
      sampleTrianglePoints(mesh, side.polygon, spacing, samples);
      for (const Point3f& sample : samples) {
        CDataPoint extra(Vector(sample), Vector{0, 0});
        extra.group = kNeighbourSample;
        points.append(extra);
      }
    }
  }
}

// The surface drawn to the points and corrected until they lie on it within `tolerance`; it faces
// as the polygons along the hole do, and every point takes its parameters on it. None where the
// points have no area or cannot be met.
std::unique_ptr<iTorv::NurbsSurf> fitHoleSurface(CDataPointList& points, double tolerance) {
  CDataPointSubset all(points);
  const Ray3D plane = fitPlaneToIndexedPoints(all);
  auto surface = fitSurfaceToPoints(all, plane.direction, 48, false, false);
  if (!surface) return nullptr;
  logfile::dumpGeometry("prepostIpol.out", surface.get());
  SurfaceCorrectionOptions options;
  options.nTarget = 1998;
  options.kernelType = iPolScatteredDataRBF::kCubic;
  options.skipFlagged = true;
  options.sampleDistance = tolerance;
  options.assignParams = true;
  options.abortOnLargeError = true;
  CDataPointSubset fitted(points);
  const bool met = rbf3(*surface, tolerance, fitted, options);
  logfile::dumpGeometry("prepostIpol.out", surface.get(), std::ios::app);
  if (!met) return nullptr;
  logfile::diagnostics() << "InterpolateTo got the job done.\n";
  int against = 0, along = 0;
  const Vector middle =
      surface->getNormal(0.5 * (surface->getRange(kDirU).start + surface->getRange(kDirU).end),
                         0.5 * (surface->getRange(kDirV).start + surface->getRange(kDirV).end));
  for (const CDataPoint& point : points) {
    if (point.group != kHoleVertex || point.Normal.size() != 3) continue;
    (dot(point.Normal, middle) < 0 ? against : along) += 1;
  }
  if (against > along) surface->reverseDir(kDirU);
  CDataPointSubset every(points);
  for (CDataPoint& point : points) point.uvMode = CDataPoint::kUvFree;
  iTorv::assignStartParams(*surface, every, 2, 2, false);
  projectPoints(*surface, every, 20);
  return surface;
}

// The loop's vertices triangulated as their parameters lie on the surface, by mesh vertex; none
// where the outline cannot be filled.
std::optional<std::vector<std::array<int, 3>>> triangulateOverSurface(
    const CDataPointList& points, const std::vector<int>& vertexOf) {
  MK::List<Point3f> outline;
  for (const CDataPoint& point : points) {
    if (point.group == kHoleVertex) outline.push_back(Point3f(point.uv[0], point.uv[1], 0));
  }
  CFlatMesh planar;
  if (!triangulatePlanarPolygon({0, 0, 1}, outline, {}, planar) ||
      planar.getNumberOfVertices() != outline.count()) {
    return std::nullopt;
  }
  std::vector<std::array<int, 3>> triangles;
  for (int polygon = 0; polygon < planar.getNumberOfPolygons(); ++polygon) {
    std::array<int, 3> corners{};
    const auto vertices = planar.getPolygonVertices(polygon);
    if (vertices.size() != 3) return std::nullopt;
    for (int k = 0; k < 3; ++k) {
      const int at = outlineIndex(outline, planar.getVertex(vertices[k]));
      if (at < 0) return std::nullopt;
      corners[k] = vertexOf[at];
    }
    triangles.push_back(corners);
  }
  return triangles;
}

}  // namespace

bool fillHoleByInterpolation(Mesh::CBaseMesh& mesh, const Mesh::EdgeList& loop, double tolerance,
                             int neighbourhood) {
  if (loop.count() < 3) return false;
  CDataPointList points;
  std::vector<int> vertexOf;
  collectHolePoints(mesh, loop, neighbourhood, points, vertexOf);
  if (!fitHoleSurface(points, tolerance)) return false;
  const auto triangles = triangulateOverSurface(points, vertexOf);
  if (!triangles) return false;
  // The fill runs each side of the loop backwards, as a polygon beside it must.
  const Mesh::CPolygonEdge& first = loop[0];
  bool backwards = false;
  for (const auto& [a, b, c] : *triangles) {
    for (const auto& [from, to] : {std::pair{a, b}, {b, c}, {c, a}}) {
      if (from == first.to && to == first.from) backwards = true;
    }
  }
  const int firstAdded = mesh.getNumberOfPolygons();
  for (const auto& [a, b, c] : *triangles) {
    if (backwards) {
      mesh.addPolygon({a, b, c});
    } else {
      mesh.addPolygon({a, c, b});
    }
  }
  mesh.recordAddedPolygons(firstAdded);
  return true;
}
