/*
 * Evaluates a surface on a grid of parameters and puts the samples into a spatial hash, whose
 * nearest sample can then start a projection. The grid is needed only during construction, where
 * the widest distance between neighbours sets the cell size. Positions are in single precision,
 * parameters in double.
 */
#include "kernel/nurbs/projection/sampled_surface_index.h"

namespace {

struct Grid {
  Vector u;
  Vector v;
  std::vector<CSampledSurfacePoint> samples;  // Row by row, u running fastest.

  // Relies on the order in which `sampleGrid` appends: with 5 values of u, the sample (2, 3) is
  // entry 17.
  const CSampledSurfacePoint& at(int i, int j) const { return samples[i + j * u.size()]; }

  // The widest gap between neighbours along a row or a column, so that every point of the surface
  // lies within about one cell of a sample.
  double widestGap() const {
    double widest = 0;
    for (int j = 0; j < v.size(); ++j) {
      for (int i = 0; i < u.size(); ++i) {
        if (i > 0) widest = std::max<double>(widest, distanceBetween(at(i - 1, j), at(i, j)));
        if (j > 0) widest = std::max<double>(widest, distanceBetween(at(i, j - 1), at(i, j)));
      }
    }
    return widest;
  }
};

Vector sampleParams(const CParametricGeometry& surface, int dir, int refine) {
  Vector params = dir == kDirU ? surface.getSampleParamsU() : surface.getSampleParamsV();
  // Refinement works between neighbours, so the ends of the range stand in when there are fewer
  // than two parameters. Four parameters with `refine` 1 become seven.
  if (params.size() < 2) {
    const Interval range = surface.getRange(dir);
    params = Vector(range.start, range.end);
  }
  return refineVector(params, std::max(refine, 0));
}

Grid sampleGrid(const CParametricGeometry& surface, int refine) {
  Grid grid{sampleParams(surface, kDirU, refine),
            surface.isSurface() ? sampleParams(surface, kDirV, refine) : Vector{0.0},
            {}};
  grid.samples.reserve(static_cast<std::size_t>(grid.u.size()) * grid.v.size());
  for (int j = 0; j < grid.v.size(); ++j) {
    for (int i = 0; i < grid.u.size(); ++i) {
      CSampledSurfacePoint sample{Point3f(surface.pointAt(grid.u[i], grid.v[j]).toVertex())};
      sample.u = grid.u[i];
      sample.v = grid.v[j];
      grid.samples.push_back(sample);
    }
  }
  return grid;
}

}  // namespace

CSampledSurfaceIndex::CSampledSurfaceIndex(const CParametricGeometry& surface, int refine) {
  const Grid grid = sampleGrid(surface, refine);
  const double gap = grid.widestGap();
  // If all samples coincide the gap is 0, and the lower limit keeps the cells from having no size.
  m_hash = Mesh::C3DHash<CSampledSurfacePoint, float>(gap > 1e-6 ? gap : 1e-6, grid.samples);
}

std::optional<CSampledSurfaceIndex::Sample> CSampledSurfaceIndex::findNearestSampleParameters(
    const Vector& point) const {
  const Point3d target = point.toVertex();
  const CSampledSurfacePoint* nearest = m_hash.closestElement(Point3f(target));
  if (!nearest) return std::nullopt;
  // Measured to the stored sample, so it is not the distance to the surface itself.
  return Sample{nearest->u, nearest->v, distanceBetween(Point3d(*nearest), target)};
}
