#include "kernel/modelling/mesh_patch_surface.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

// The step of the differences, as a share of the parameter range: small enough that the error of
// the formula is far below a micrometre, large enough that rounding in the evaluation, some 1e-14
// mm, does not swamp the second derivatives as it would at a step of 1e-7.
constexpr double kStepShare = 1e-4;

// The vertex, its neighbours and theirs, ascending; none where a ring is missing.
MK::List<int> twoRing(const CFlatMesh& mesh, int vertex) {
  const MK::List<int> ring = mesh.getVertexRing(vertex);
  if (ring.count() < 2) return {};
  MK::List<int> all;
  for (const int neighbour : ring) {
    const MK::List<int> outer = mesh.getVertexRing(neighbour);
    if (outer.count() < 2) return {};
    all.insert(all.end(), outer.begin(), outer.end());
  }
  all.push_back(vertex);
  std::ranges::sort(all);
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

}  // namespace

CMeshPatchSurface::CMeshPatchSurface(const CFlatMesh& mesh, int vertex)
    : m_mesh(&mesh), m_centre(vertex) {
  m_fitted = twoRing(mesh, vertex);
  if (m_fitted.empty()) return;
  Vector normal(mesh.getVertexNormal(vertex));
  normal.divideBy(std::max(normal.norm(), 2.2e-16));
  for (const int fitted : m_fitted) m_points.append(CDataPoint(Vector(mesh.getVertex(fitted))));
  CDataPointSubset all(m_points);
  const auto patch = fitSurfaceToPoints(all, normal, 3, true, false);
  if (!patch) return;
  copyFrom(*patch);
  SurfaceRbfOptions options;
  options.kernelType = iPolScatteredDataRBF::kCubic;
  options.shape = 0;
  options.assignParams = true;
  CDataPointSubset every(m_points);
  if (auto field = buildSurfaceRBF(*patch, every, options)) m_correction = std::move(*field);
}

std::unique_ptr<CParametricGeometry> CMeshPatchSurface::clone() const {
  return std::make_unique<CMeshPatchSurface>(*this);
}

Vector CMeshPatchSurface::pointAt(double u, double v) const {
  const Vector on = NurbsSurf::pointAt(u, v);
  return m_correction ? on + m_correction->evaluate(on) : on;
}

DerivTable CMeshPatchSurface::evalDerivatives(int order, double u, double v) const {
  if (!m_correction) return NurbsSurf::evalDerivatives(order, u, v);
  const double hu = kStepShare * getRange(kDirU).length();
  const double hv = kStepShare * getRange(kDirV).length();
  const auto at = [this](double a, double b) { return pointAt(a, b).toVertex(); };
  DerivTable table{};
  const Point3d centre = at(u, v);
  table[0][0] = Vec3d(centre.x(), centre.y(), centre.z());
  if (order < 1) return table;
  table[1][0] = (at(u + hu, v) - at(u - hu, v)) / (2 * hu);
  table[0][1] = (at(u, v + hv) - at(u, v - hv)) / (2 * hv);
  if (order < 2) return table;
  table[2][0] =
      (Vec3d(at(u + 2 * hu, v) - centre) + Vec3d(at(u - 2 * hu, v) - centre)) / (4 * hu * hu);
  table[0][2] =
      (Vec3d(at(u, v + 2 * hv) - centre) + Vec3d(at(u, v - 2 * hv) - centre)) / (4 * hv * hv);
  table[1][1] =
      ((at(u + hu, v + hv) - at(u - hu, v + hv)) - (at(u + hu, v - hv) - at(u - hu, v - hv))) /
      (4 * hu * hv);
  return table;
}

bool CMeshPatchSurface::printVertexCurvature() const {
  const auto found = std::ranges::lower_bound(m_fitted, m_centre);
  if (!m_correction || found == m_fitted.end() || *found != m_centre) return false;
  const CDataPoint& point = m_points[static_cast<int>(found - m_fitted.begin())];
  const auto curvatures = principalCurvatures(*this, point.uv[0], point.uv[1]);
  if (!curvatures) return true;
  const auto& [first, second] = *curvatures;
  const Vector& bent =
      std::abs(second.curvature) > std::abs(first.curvature) ? second.direction : first.direction;
  std::ofstream out;
  if (logfile::openDebugStream(out, "mainDir.out", std::ios::app)) {
    const Vector from(m_mesh->getVertex(m_centre));
    makeNurbsLine(from, from + 0.5 * bent)->writeText(out);
  }
  logfile::diagnostics() << "kappa=" << first.curvature * second.curvature << '\n';
  return true;
}
