#pragma once

#include <span>
#include <vector>

#include "kernel/base/vertex.h"

class CParametricGeometry;
namespace Mesh {
class CBaseMesh;
}

/// A place on the object that a fit moves, in the object's coordinates.
struct CPointNormal {
  Point3d point;
  Vec3d normal;
  /// Only for a place on a spline surface.
  const CParametricGeometry* surface = nullptr;
  double u = 0;
  double v = 0;
};

CPointNormal sampleSurface(const CParametricGeometry& surface, double u, double v);
/// The centroids of the facets that have an area.
std::vector<CPointNormal> sampleFacets(const Mesh::CBaseMesh& mesh);
/// About `count` places inside the knot spans, as many in each.
std::vector<CPointNormal> sampleSpans(const CParametricGeometry& surface, int count);

/// Those within `radius` of one of the centres.
std::vector<CPointNormal> samplesNear(std::vector<CPointNormal> samples,
                                      std::span<const Point3d> centres, double radius);
/// About `target` of them if there are more, spread evenly.
std::vector<CPointNormal> downsamplePointNormals(const std::vector<CPointNormal>& samples,
                                                 int target);
