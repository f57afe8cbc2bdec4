/*
 * Pulls a spline surface or curve onto a mesh: it samples the geometry, looks for the mesh near
 * each sample or along a line through it, and fits a new spline to the hits. `approxSurfaceToMesh`
 * does one such fit and hands curves to `approxCurveToMesh`. `approxSurfaceToMeshIterative`
 * repeats the fit in place, measuring the gap and refining the knots after each refit. The gap is
 * read from `dist2`, which the projection onto the refitted surface fills in, so that projection
 * has to come first. The progress may be null throughout.
 */
#include "kernel/modelling/mesh_approximation.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/grid_interpolation.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/fitting/constrained_fit.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/reshape/control_net_repair.h"
#include "kernel/nurbs/reshape/reparametrisation.h"

namespace {

constexpr int kMaxRounds = 50;
// A net of 400 × 400 is still refitted, one of 400 × 401 is not.
constexpr int kMaxCtrlPts = 160000;
constexpr double kQuantile = 0.98;

/// The first hit of the line, near the point first and then along all of it.
std::optional<Mesh::CBaseHitInfo> lineHit(const Mesh::CBaseMesh& mesh, const Vector& point,
                                          const Vector& direction) {
  const Point3f at = point.toVertex<float>();
  const Vec3f along = direction.toVertex<float>();
  // The near search goes first, so that a distant part of the mesh crossed by the same line is
  // considered only when nothing lies close by.
  Mesh::HitList hits = mesh.intersectLine(at, along, 0.6);
  if (hits.empty()) hits = mesh.findLineHits(at, along);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

/// One value for each control point.
Vector grevilleOf(const knots& along) {
  Vector all = along.getGrevilleAbscissae();
  all.resize(along.getNumCtrlPts());
  return all;
}

/// The root of the `dist2` at the q-th place of the ascending ones; -1 without points.
double quantileDistance(const CDataPointSubset& points, double q) {
  if (points.empty()) return -1;
  std::vector<double> squared;
  for (const CDataPoint& point : points.points()) squared.push_back(point.dist2);
  std::ranges::sort(squared);
  const int n = static_cast<int>(squared.size());
  // Below 100 points this is simply the largest distance: 10 points give ceil(9.8) = 10, cut back
  // to index 9. With 120 points it is index 118, so one larger value is ignored.
  const int at = std::min(static_cast<int>(std::ceil(q * n)), n - 1);
  return std::sqrt(squared[at]);
}

void setProgressText(CProgress* progress, const std::string& text) {
  if (progress) progress->setText(text);
}

// Moves the progress on by one as well as asking, so it belongs exactly once in each pass of a
// sampling loop. Without a progress nothing can cancel.
bool stepCancelled(CProgress* progress) {
  if (!progress) return false;
  progress->step(1);
  return progress->isCancelled();
}

/// The hits at the middles of the knot cells, with the upper corner of the cell as their `uv`.
CDataPointList cellMiddleHits(const iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh,
                              CProgress* progress, bool& cancelled) {
  const Vector du = surface.uKnots().getDistinctKnots(true);
  const Vector dv = surface.vKnots().getDistinctKnots(true);
  setProgressText(progress, "check distance");
  if (progress) progress->setRange(0, du.size() * dv.size());
  CDataPointList checks;
  for (int j = 1; j < du.size(); ++j) {
    for (int k = 1; k < dv.size(); ++k) {
      if ((cancelled = stepCancelled(progress))) return checks;
      const double um = 0.5 * du[j - 1] + 0.5 * du[j];
      const double vm = 0.5 * dv[k - 1] + 0.5 * dv[k];
      // The line starts on the surface in the middle of the cell and follows the normal there. A
      // cell whose line misses the mesh leaves no record, so the list may end up shorter than the
      // number of cells, or empty.
      const auto hit = lineHit(mesh, surface.pointAt(um, vm), surface.computeNormal(um, vm));
      if (hit) checks.append(CDataPoint(Vector(hit->position()), Vector(du[j], dv[k])));
    }
  }
  return checks;
}

}  // namespace

void copyBoundaryRows(iTorv::NurbsSurf& target, const iTorv::NurbsSurf& source, int rows) {
  // Indices below 0 count from the end: -1 is the last row and -2 the one before it. The loops run
  // over the size of the target but read the source at the same indices, hence the need for equal
  // nets. Corner points are written more than once, each time with the same value.
  const auto copy = [&](int i, int j) { target.setHomCtrlPt(i, j, source.ctrlPt(i, j)); };
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < target.getNumCtrlPtsU(); ++i) {
      copy(i, r);
      copy(i, -1 - r);
    }
    for (int j = 0; j < target.getNumCtrlPtsV(); ++j) {
      copy(r, j);
      copy(-1 - r, j);
    }
  }
}

std::unique_ptr<iTorv::NurbsSurf> approxSurfaceToMesh(const iTorv::NurbsSurf& surface,
                                                      const Mesh::CBaseMesh* mesh,
                                                      bool keepBoundary, bool keepSecondRow,
                                                      CProgress* progress, bool flipCheck) {
  if (!mesh) return nullptr;
  // None of the boundary, progress and flip arguments reach the curve fit.
  if (!surface.isSurface()) return approxCurveToMesh(surface, *mesh);
  const Vector gu = grevilleOf(surface.uKnots());
  const Vector gv = grevilleOf(surface.vKnots());
  // The grid has one node for each control point, so that a fit on the same knots has as many
  // points as unknowns.
  CDataPointGrid grid(gu.size(), gv.size());
  int opposite = 0;
  setProgressText(progress, "get hits");
  if (progress) progress->setRange(1, gu.size() * gv.size());
  for (int i = 0; i < gu.size(); ++i) {
    for (int j = 0; j < gv.size(); ++j) {
      if (stepCancelled(progress)) return nullptr;
      const Vector point = surface.pointAt(gu[i], gv[j]);
      const Vector normal = surface.computeNormal(gu[i], gv[j]);
      CDataPoint& record = grid(i, j);
      // A sample without a hit keeps its own place on the surface, with group 0. This leaves no
      // gaps in the grid, and the fit stays near the old shape where the mesh is absent.
      record.Point = point;
      record.uv = Vector(gu[i], gv[j]);
      record.group = 0;
      if (const auto hit = lineHit(*mesh, point, normal)) {
        record.Point = Vector(hit->position());
        record.group = 1;
        if (dot(Vec3d(normal.toVertex()), Vec3d(hit->normal)) < 0) ++opposite;
      }
    }
  }
  setProgressText(progress, "perform exact approx");
  GridFitOptions options{.uKnots = &surface.uKnots(),
                         .vKnots = &surface.vKnots(),
                         .degreeU = surface.getDegreeU(),
                         .degreeV = surface.getDegreeV(),
                         .progress = progress};
  std::unique_ptr<iTorv::NurbsSurf> result = SolveSparseLScg_MTSAVE(grid, options);
  if (!result) {
    // The second attempt passes neither knots nor degrees, so its net need not match that of the
    // surface and the old outer rows can no longer be copied in.
    keepBoundary = false;
    result = SolveSparseLScg_MTSAVE(grid, GridFitOptions{.progress = progress});
  }
  if (!result) return nullptr;
  if (keepBoundary && result->getDegreeU() == surface.getDegreeU() &&
      result->getDegreeV() == surface.getDegreeV())
    copyBoundaryRows(*result, surface, keepSecondRow ? 2 : 1);
  // The share is taken of all control points, not of the hits: a 10 × 10 net needs more than 60
  // opposite hits, even if only 70 lines met the mesh. Reversing u turns the normals round. It has
  // to follow the copying of the boundary, which relies on both nets running the same way.
  if (flipCheck && opposite > 0.6 * surface.getNumCtrlPtsU() * surface.getNumCtrlPtsV())
    result->reverseDir(kDirU);
  return result;
}

std::unique_ptr<iTorv::NurbsSurf> approxCurveToMesh(const CParametricGeometry& curve,
                                                    const Mesh::CBaseMesh& mesh) {
  MK::List<double> params;
  if (const auto* nurbs = asNurbsSurf(&curve)) {
    const Vector greville = grevilleOf(nurbs->uKnots());
    params.assign(greville.begin(), greville.end());
    // Sorting keeps the hits in order along the curve. Equal parameters would sample the same
    // point twice, and two coinciding points get no distance between their centripetal parameters.
    std::ranges::sort(params);
    params.erase(std::unique(params.begin(), params.end()), params.end());
  } else {
    params = facetCurve(curve, {.dTol = 0.005, .checkChord = false});
  }
  // Direction of the search line for a sample with no mesh close by. It is carried over from the
  // last sample that had a hit; until there is one, it is the z axis.
  Vec3d direction(0, 0, 1);
  CDataPointList points;
  for (const double t : params) {
    const Vector point = curve.pointAt(t);
    const Point3f at = point.toVertex<float>();
    Mesh::HitList hits = mesh.findClosestHits(at, 0.6);
    if (hits.empty()) hits = mesh.findLineHits(at, Vec3f(direction));
    // A sample without a hit is left out, and the direction stays as it was for the next one.
    if (hits.empty()) continue;
    const Mesh::CBaseHitInfo& hit = hits.front();
    CDataPoint record(Vector(hit.position()), Vector(0.0, 0.0));
    record.SurfNormal = Vector(hit.normal);
    points.append(std::move(record));
    direction = Vec3d(Point3d(hit.position())) - Vec3d(point.toVertex());
    // A step shorter than 1 gives too unsteady a direction, so the normal of the mesh takes its
    // place.
    if (direction.length() < 1) direction = Vec3d(hit.normal);
    const Vec3d tangent = Vec3d(curve.getTangent(t).toVertex()).normalized();
    // Taking out the part along the curve keeps the next line from running along it: direction (0,
    // 3, 4) with tangent (0, 1, 0) leaves (0, 0, 4), normalised to (0, 0, 1).
    direction = (direction - dot(direction, tangent) * tangent).normalized();
  }
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, false);
}

bool approxSurfaceToMeshIterative(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh& mesh,
                                  double tolerance, CProgress* progress, double* maxDeviation) {
  double deviation = -1;
  bool reached = false;
  // Common exit that reports the last deviation and clears the progress text. The exits on a
  // cancel bypass it, which is why the deviation is also written out as soon as it is measured.
  const auto finish = [&](bool result) {
    if (maxDeviation) *maxDeviation = deviation;
    setProgressText(progress, "");
    return result;
  };
  for (int round = 0; round < kMaxRounds; ++round) {
    // A net this large is beyond what one refit can solve; refining it would only grow it.
    if (surface.getNumCtrlPtsU() * surface.getNumCtrlPtsV() > kMaxCtrlPts) return finish(false);
    setProgressText(progress,
                    "step (" + std::to_string(round) + "/" + std::to_string(kMaxRounds) + ")");
    if (progress && progress->isCancelled()) return false;
    // Neither the boundary nor the direction of the surface is held to the old one here. If no
    // refit comes about, the surface stays as it is and is still measured; if the reason was a
    // cancel, the checks below notice it. Since the refit is copied into the caller's surface,
    // that surface has changed even when the result is false.
    if (auto refit = approxSurfaceToMesh(surface, &mesh, false, false, progress, false))
      surface.copyFrom(*refit);

    bool cancelled = false;
    CDataPointList checks = cellMiddleHits(surface, mesh, progress, cancelled);
    if (cancelled) return false;
    // Without a cell over the mesh nothing says how near the surface is.
    if (checks.empty()) return finish(false);
    const CDataPointSubset all(checks);
    projectPoints(surface, all, 10);
    deviation = quantileDistance(all, kQuantile);
    if (maxDeviation) *maxDeviation = deviation;
    logfile::diagnostics() << "V2 Maximal Deviation (" << kQuantile << "%quantile)= " << deviation
                           << '\n';
    // The comparison is strict: a deviation equal to the tolerance goes on to another refinement.
    if (tolerance > deviation) {
      logfile::diagnostics() << "V2 success!, tolerance level reached.\n";
      reached = true;
      break;
    }
    // Reuses the projected check hits, so the refinement sees the same distances as the test
    // above. When it returns false the loop ends without success.
    if (!iTorv::refineKnotsForFit(surface, all, tolerance, true, true, 7)) break;
    iTorv::setKnotsU(surface);
    iTorv::setKnotsV(surface);
    setProgressText(progress, "intermediate step (" + std::to_string(2 * round + 2) + "/" +
                                  std::to_string(2 * kMaxRounds) + ")");
    if (iTorv::healSpikes(surface, 30)) break;
  }
  return finish(reached);
}
