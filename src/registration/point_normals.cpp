/*
 * Turns meshes and spline surfaces into points with normals, and thins such lists. sampleSpans
 * spreads parameters over the knot spans and has sampleSurface evaluate them, while sampleFacets
 * takes one sample from a facet. samplesNear and downsamplePointNormals then select from a list
 * without changing the samples they keep.
 */
#include "registration/point_normals.h"

#include "kernel/base/log.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/tools/sampling.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

namespace {

std::vector<double> insideSpans(const Vector& knots, double wanted) {
  std::vector<double> parameters;
  const int spans = knots.size() - 1;
  for (int span = 0; span < spans; ++span) {
    // Rounded up, so the total may exceed what was wanted: 10 over 4 spans gives 3 in each, 12 in
    // all.
    const int count = std::max(1, static_cast<int>(std::ceil(wanted / spans)));
    for (int i = 1; i <= count; ++i) {
      // Dividing by count + 1 keeps off the knots themselves: 3 places lie at 1/4, 1/2 and 3/4 of
      // the span.
      parameters.push_back(std::lerp(knots[span], knots[span + 1], i / (count + 1.0)));
    }
  }
  return parameters;
}

}  // namespace

CPointNormal sampleSurface(const CParametricGeometry& surface, double u, double v) {
  const DerivTable at = surface.evalDerivatives(1, u, v);
  // The normal is u tangent cross v tangent, so swapping them would flip it. The sample points to
  // the surface, which must outlive it.
  return {at[0][0], cross(at[1][0], at[0][1]).normalized(), &surface, u, v};
}

std::vector<CPointNormal> sampleFacets(const Mesh::CBaseMesh& mesh) {
  std::vector<CPointNormal> samples;
  samples.reserve(mesh.getNumberOfPolygons());
  for (int facet = 0; facet < mesh.getNumberOfPolygons(); ++facet) {
    const Vec3d normal(mesh.getPolygonNormal(facet));
    // A skipped facet leaves no gap, so a sample's index need not be its facet's number.
    if (normal.squaredLength() > 0)
      samples.push_back({Point3d(mesh.getPolygonCentroid(facet)), normal});
  }
  return samples;
}

std::vector<CPointNormal> sampleSpans(const CParametricGeometry& surface, int count) {
  std::vector<CPointNormal> samples;
  const auto vs = insideSpans(surface.getKnotVectorV(), std::sqrt(count));
  for (const double u : insideSpans(surface.getKnotVectorU(), std::sqrt(count))) {
    for (const double v : vs) samples.push_back(sampleSurface(surface, u, v));
  }
  return samples;
}

std::vector<CPointNormal> samplesNear(std::vector<CPointNormal> samples,
                                      std::span<const Point3d> centres, double radius) {
  std::erase_if(samples, [&](const CPointNormal& sample) {
    // Without centres this holds for every sample, and the result is empty.
    return std::ranges::none_of(centres, [&](const Point3d& centre) {
      return distanceBetween(sample.point, centre) <= radius;
    });
  });
  return samples;
}

std::vector<CPointNormal> downsamplePointNormals(const std::vector<CPointNormal>& samples,
                                                 int target) {
  if (std::ssize(samples) <= target) return samples;
  std::vector<Point3f> points;
  points.reserve(samples.size());
  for (const CPointNormal& sample : samples) points.emplace_back(sample.point);

  std::vector<CPointNormal> chosen;
  // The indices refer to points, which has the order of samples. The single precision copies serve
  // the choice alone; the samples returned keep their full precision.
  for (const int index : reduceToCount(points, target)) chosen.push_back(samples[index]);
  logfile::sstream() << "downsampled from " << samples.size() << " to " << chosen.size() << '\n';
  return chosen;
}
