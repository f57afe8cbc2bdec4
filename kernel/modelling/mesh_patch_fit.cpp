#include "kernel/modelling/mesh_patch_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/base/statistics.h"
#include "kernel/modelling/mesh_approximation.h"
#include "kernel/modelling/mesh_hits.h"
#include "kernel/modelling/patch_approximation.h"
#include "kernel/modelling/section_curves.h"
#include "kernel/nurbs/construction/boundary_fitting.h"
#include "kernel/nurbs/construction/coons_patch.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/reshape/control_net_repair.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/spline/sampling.h"
#include "kernel/surfnet/boundary_search.h"

using iTorv::NurbsSurf;

namespace {

// The least count of control points a side can have.
constexpr int kFallbackCount = 2;
constexpr double kSpikeAngle = 30;

Point3f asFloat(const Vector& v) { return Point3f(v[0], v[1], v[2]); }

bool cancelled(const CProgress* progress) { return progress && progress->isCancelled(); }

void setStatus(CProgress* progress, std::string_view text) {
  if (progress) progress->setText(text);
}

// The unit normal of the least-squares plane through the curves' points at their Greville
// abscissae.
Vector planeNormalOfCurves(NurbsSpan curves) {
  std::vector<Vector> points;
  for (const NurbsSurf* curve : curves) {
    const Vector gu = curve->uKnots().getGrevilleAbscissae();
    const Vector gv = curve->vKnots().getGrevilleAbscissae();
    for (const double u : gu) {
      for (const double v : gv) points.push_back(curve->pointAt(u, v));
    }
  }
  const auto plane = planeOfPointList(points);
  return plane ? plane->direction : Vector(0, 0, 1);
}

// The curve again, with m + 1 control points at equal arc length, each laid onto the mesh along
// `direction` unless `keepOnCurve`; `degree` falls to what the count allows.
std::unique_ptr<NurbsSurf> rebuildCurve(const NurbsSurf& curve, int request, int& degree,
                                        const Mesh::CBaseMesh& mesh, const Vector& direction,
                                        bool keepOnCurve) {
  const int m = std::clamp(static_cast<int>(std::ceil((request + 21) * 0.125)), 2, 200);
  degree = degree < 1 ? 1 : std::min(degree, m);
  auto rebuilt = std::make_unique<NurbsSurf>(knots(m, degree, 0, 1));
  const CArcLengthParametrisation arcs(curve);
  Mesh::LineHitOptions onMesh;
  onMesh.fallback = true;
  for (int j = 0; j <= m; ++j) {
    Vector point = curve.pointAt(arcs.getParameter(static_cast<double>(j) / m));
    if (!keepOnCurve) {
      const auto hits = mesh.findLineHits(asFloat(point), Vec3f(asFloat(direction)), onMesh);
      if (!hits.empty()) point = Vector(hits[0].position());
    }
    rebuilt->setCtrlPt(j, 0, point);
  }
  return rebuilt;
}

// The fit of the patch to the hits of its normals on the mesh.
void approximate(NurbsSurf& patch, const Mesh::CBaseMesh& mesh, bool keepBoundary,
                 bool degreeCorrection, CProgress* progress) {
  PatchApproxOptions options;
  options.keepBoundary = keepBoundary;
  options.collection.degreeCorrection = degreeCorrection;
  options.collection.extraAttempts = true;
  options.collection.boundaryFallback = true;
  options.collection.progress = progress;
  approxPatchConstrained(&patch, &mesh, options);
}

// Pulls the patch tangent to each curve along the side between the curve's ends.
void tightenToCurves(NurbsSurf& patch, NurbsSpan curves, CProgress* progress) {
  setStatus(progress, "tighten boundary curves");
  if (progress) {
    progress->reset();
    progress->setRange(1, 5);
  }
  for (const NurbsSurf* curve : curves) {
    if (progress && (progress->step(1), progress->isCancelled())) return;
    const BoundaryPosition side =
        boundarySide(curve->pointAt(curve->getRange(kDirU).start).toVertex(),
                     curve->pointAt(curve->getRange(kDirU).end).toVertex(), &patch);
    if (side != undefinedPosition) makeG1(patch, side, *curve, true, false, true, false, 0.001);
  }
}

}  // namespace

std::unique_ptr<NurbsSurf> fitPatchToMesh(const Mesh::CBaseMesh& mesh, NurbsSpan curves,
                                          const PatchFitOptions& options) {
  mesh.buildSpatialHash(500);
  if (curves.size() != 4 || std::ranges::count(curves, nullptr) > 0) return nullptr;
  int count = options.controlPoints;
  if (options.autoCount && count < 2) {
    count = chooseControlPointCount(curves, mesh, options.tolerance, planeNormalOfCurves(curves),
                                    options.progress);
  }
  const double lo = std::max(getLengthU(*curves[0]), getLengthU(*curves[2]));
  const double lu = std::max(getLengthU(*curves[1]), getLengthU(*curves[3]));
  const int shorter = static_cast<int>(std::ceil(count * (lo > lu  ? lu / lo
                                                          : lu > 0 ? lo / lu
                                                                   : 1)));
  const int nA = lo > lu ? count : shorter, nB = lo > lu ? shorter : count;
  const Vector direction = planeNormalOfCurves(curves);
  OwnedNurbsList rebuilt;
  int degree = options.degree;
  for (int i = 0; i < 4; ++i) {
    rebuilt.push_back(rebuildCurve(*curves[i], i % 2 == 0 ? nA : nB, degree, mesh, direction,
                                   options.keepBoundary));
  }
  const MK::List<NurbsSurf*> sides = pointersTo(rebuilt);
  auto patch = coonsPatchFromCurves(sides, 1, 1);
  logfile::dumpGeometry("start.out", patch.get());
  for (const NurbsSurf* curve : curves) logfile::dumpGeometry("start.out", curve, std::ios::app);
  for (const NurbsSurf* curve : sides) logfile::dumpGeometry("start.out", curve, std::ios::app);
  if (!patch) return nullptr;
  orientToMesh(*patch, &mesh);

  setStatus(options.progress, "Step1: ");
  approximate(*patch, mesh, false, false, options.progress);
  logfile::dumpGeometry("1.out", patch.get());
  const bool damaged = iTorv::healSpikes(*patch, kSpikeAngle);
  if (damaged) logfile::dumpGeometry("1-healed.out", patch.get());
  const bool stopped = cancelled(options.progress);
  for (int step = 2; step <= 4 && !damaged && !stopped; ++step) {
    iTorv::refineKnots(*patch, kDirU, 1, false);
    iTorv::refineKnots(*patch, kDirV, 1, false);
    iTorv::equalizeControlNet(*patch, true);
    setStatus(options.progress, "Step" + std::to_string(step) + ": ");
    approximate(*patch, mesh, options.keepBoundary, step == 4, options.progress);
    logfile::dumpGeometry(std::to_string(step) + ".out", patch.get());
    const bool spiked = iTorv::healSpikes(*patch, kSpikeAngle);
    if (spiked) logfile::dumpGeometry("2plus.out", patch.get(), std::ios::app);
    if (options.keepBoundary && (step > 2 || spiked))
      tightenToCurves(*patch, curves, options.progress);
    if (spiked) break;
  }
  if (options.autoCount && !stopped) {
    approxSurfaceToMeshIterative(*patch, mesh, options.tolerance, options.progress,
                                 options.deviation);
  }
  return patch;
}

int chooseControlPointCount(NurbsSpan curves, const Mesh::CBaseMesh& mesh, double tol,
                            const Vector& normal, CProgress* progress) {
  setStatus(progress, "automagic #ctrlpts");
  if (progress) {
    progress->setRange(1, 15);
    progress->reset();
  }
  ValueStatistics chords;
  for (int c = 0; c < 2 && curves.size() == 4; ++c) {
    const NurbsSurf& curve = *curves[c];
    const NurbsSurf& opposite = *curves[c + 2];
    for (int e = 1; e <= 7; ++e) {
      if (progress && (progress->step(1), progress->isCancelled())) return 0;
      const Vector p = curve.pointAt(curve.getRange(kDirU).at(e / 8.0));
      const Vector q = opposite.pointAt(opposite.getRange(kDirU).at((8 - e) / 8.0));
      Vector across = cross(q - p, normal);
      if (across.normalize() <= 0) continue;
      const MeshFunctions::PlaneStack plane{
          asFloat(p), Vec3f(asFloat(across)), Vec3f(asFloat(across)), 1, -4.4e-16, 4.4e-16};
      MeshFunctions::CutClip clip;
      clip.normal = Vec3f(asFloat(q - p));
      clip.lower = asFloat(p);
      clip.upper = asFloat(q);
      const OwnedNurbsList sections = planeCutPolylines(mesh, plane, clip, true);
      if (sections.empty()) continue;
      FacetOptions facets;
      facets.dTol = tol / 2;
      // Every vertex of a section is a corner: stopping at them would count the mesh's
      // resolution, not the chords that the shape needs.
      facets.rangeOnly = true;
      chords.add(static_cast<double>(facetCurve(*sections.front(), facets).count()));
    }
  }
  const int count =
      chords.count > 0 ? static_cast<int>(std::ceil(2.5 * chords.mean())) : kFallbackCount;
  logfile::diagnostics() << "#ctrlPts = " << count << " for dTol=" << tol << std::endl;
  return count;
}

bool orientToMesh(NurbsSurf& surface, const Mesh::CBaseMesh* mesh) {
  if (!mesh) return false;
  CDataPointList records;
  MeshHitOptions options;
  options.controlPoints = true;
  bool against = false;
  selectMeshHits(surface, *mesh, records, options, &against);
  if (against) surface.reverseDir(kDirU);
  return true;
}
