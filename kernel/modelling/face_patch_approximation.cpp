/*
 * Fits a surface to the part of a mesh that a chain of curves bounds. The curves are sampled on
 * the mesh, a start surface is taken from the caller or from the first construction that works,
 * points of the mesh are collected through it, and rbf3 draws it onto them; draft and simple fits
 * stop after one such round, complex ones go through a second, finer one. Subsets refer to point
 * lists whose entries hold their uv on the surface. Whenever the surface changes, those uv are
 * stale and must be projected again before use.
 */
#include "kernel/modelling/face_patch_approximation.h"
#include "kernel/modelling/face_start_surfaces.h"

#include <cmath>
#include <fstream>
#include <set>

#include "kernel/base/colour_scale.h"
#include "kernel/base/log.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/modelling/patch_sampling.h"
#include "kernel/nurbs/construction/point_surfaces.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/planar/outlines.h"
#include "kernel/nurbs/planar/vertex_list.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/reparametrisation.h"

namespace {

using iTorv::NurbsSurf;

bool isCancelled(const CProgress* progress) { return progress && progress->isCancelled(); }

// The lower bound on the length keeps a zero vector zero instead of dividing by zero.
Vector unit(const Vector& v) { return v * (1 / std::max(v.norm(), 2.2e-16)); }

// The subset refers to the list and holds indices, so the list must outlive it, and points
// appended later are not part of it.
CDataPointSubset selectAll(CDataPointList& points) { return CDataPointSubset(points); }

/// The boundary's points on the mesh, walking along the curves and following the mesh's normals.
struct BoundarySampling {
  CDataPointList points;
  // Parallel to `points`, one facet for each sample, until filterFacets drops some.
  MK::List<int> facets;
  Vector meanNormal{0.0, 0.0, 0.0};
  Vector runningDirection{0.0, 0.0, 1.0};
  double longestSpacing = 0;
  // Cosine of the widest angle between a sample's normal and the mean. Without samples it stays at
  // the lowest double, which fails the test for a planar start.
  double minDot = std::numeric_limits<double>::lowest();
};

// The line shot at each sample runs along the mesh normal at the previous hit, so the direction
// follows the surface round its bends. The first has no predecessor and uses the cross product of
// the chain's tangents at its start and near its end. A sample that misses is left out and leaves
// the direction as it was.
BoundarySampling sampleBoundary(ConstNurbsSpan curves, const Mesh::CBaseMesh* mesh, double tol2) {
  BoundarySampling sampling;
  std::vector<const NurbsSurf*> chain;
  for (const NurbsSurf* curve : curves) {
    if (curve) chain.push_back(curve);
  }
  if (chain.empty() || !mesh) return sampling;
  const NurbsSurf& first = *chain.front();
  const NurbsSurf& last = *chain.back();
  const Interval lastRange = last.getRange(kDirU);
  Vector d = unit(
      cross(first.getTangent(first.getRange(kDirU).start), last.getTangent(lastRange.at(0.99))));
  const bool closed = distanceBetween(first.getStartPoint(), last.getEndPoint()) < 1e-6;
  for (std::size_t segment = 0; segment < chain.size(); ++segment) {
    const NurbsSurf& curve = *chain[segment];
    MK::List<double> params = facetCurve(curve, {.dTol = tol2, .maxStepsPerSpan = 2000});
    // The last parameter repeats the next span's first, unless the chain ends open here.
    if (!params.empty() && (segment + 1 < chain.size() || closed)) params.pop_back();
    for (const double t : params) {
      const Vector p = curve.pointAt(t);
      const Mesh::HitList hits =
          mesh->intersectLine(Point3f(p.toVertex()), Vec3f(d.toVertex()), 1.2);
      if (hits.empty()) continue;
      const Mesh::CBaseHitInfo& hit = hits.front();
      d = Vector(Vec3d(hit.normal));
      CDataPoint sample(Vector(Point3d(hit.position())), Vector(0.0, 0.0), d);
      // The index counts the curves present; null entries in `curves` take no number.
      sample.group = static_cast<int>(segment);
      if (!sampling.points.empty()) {
        // Measured between successive hits, so a stretch of misses widens it; the step from the
        // last sample back to the first is not included.
        sampling.longestSpacing = std::max(
            sampling.longestSpacing, distanceBetween(sample.Point, sampling.points.back().Point));
      }
      sampling.meanNormal = sampling.meanNormal + d;
      sampling.points.append(sample);
      sampling.facets.Add(hit.polygon);
    }
  }
  sampling.meanNormal = unit(sampling.meanNormal);
  sampling.runningDirection = d;
  // Needs a pass of its own, because the mean normal is known only after all samples are in.
  for (const CDataPoint& point : sampling.points) {
    const double cosine = dot(point.Normal, sampling.meanNormal);
    sampling.minDot = sampling.points.empty() ? cosine
                      : sampling.minDot == std::numeric_limits<double>::lowest()
                          ? cosine
                          : std::min(sampling.minDot, cosine);
  }
  return sampling;
}

/// Drops the facets with a corner farther than three sample spacings from their sample.
void filterFacets(BoundarySampling& sampling, const Mesh::CBaseMesh& mesh) {
  // Facets and samples are matched by index, which no longer works once some facets have been
  // dropped.
  if (sampling.facets.count() != sampling.points.count()) return;
  MK::List<int> kept;
  for (int k = 0; k < sampling.facets.count(); ++k) {
    const auto corners = mesh.getTriangle(sampling.facets[k]);
    if (!corners) continue;
    const Point3d sample = sampling.points[k].Point.toVertex();
    const bool near = std::ranges::all_of(*corners, [&](const Point3f& corner) {
      // With a longest spacing of 2, a facet stays only if its three corners lie within 6 of the
      // sample. This keeps out large facets that reach far from the boundary.
      return distanceBetween(Point3d(corner), sample) <= 3 * sampling.longestSpacing;
    });
    if (near) kept.Add(sampling.facets[k]);
  }
  sampling.facets = kept;
}

std::unique_ptr<NurbsSurf> planarStart(const BoundarySampling& sampling,
                                       const Mesh::CBaseMesh* mesh) {
  CDataPointList points;
  // A set, since neighbouring facets share vertices and each should enter the fit once.
  std::set<int> vertices;
  if (mesh) {
    for (const int facet : sampling.facets) {
      for (const int vertex : mesh->getPolygonVertices(facet)) vertices.insert(vertex);
    }
    for (const int vertex : vertices) {
      points.append(CDataPoint(Vector(Point3d(mesh->getVertex(vertex))), Vector(0.0, 0.0)));
    }
  }
  for (const CDataPoint& point : sampling.points) points.append(point);
  if (mesh && !points.empty()) {
    Vector centre(0.0, 0.0, 0.0);
    for (const CDataPoint& point : points) centre = centre + point.Point;
    centre = centre * (1.0 / points.count());
    Vector hit;
    // The boundary alone says nothing about the height of the middle, so one point of the mesh is
    // sought from the centre along the mean normal. The fit goes ahead without it if the ray
    // misses.
    if (firstRayHit(*mesh, centre, sampling.meanNormal, hit)) {
      points.append(CDataPoint(hit, Vector(0.0, 0.0)));
    }
  }
  CDataPointSubset all = selectAll(points);
  // The more the normals spread, the more control points: 5 when all agree, and 7 for a lowest
  // cosine of 0.75, where 10 * 0.25 = 2.5 is rounded down to 2.
  const int count = 5 + static_cast<int>(std::floor(10 * (1 - sampling.minDot)));
  return fitSurfaceToPoints(all, sampling.meanNormal, count, false, true);
}

int controlPointCount(const NurbsSurf& surface) {
  return surface.getNumCtrlPtsU() * (surface.isSurface() ? surface.getNumCtrlPtsV() : 1);
}

// Appends six floats for each point: u, v, the signed distance, then x, y and z. Projecting first
// brings uv and distance in line with the surface as it is now. A squared distance of 0.04 on side
// -1 is written as -0.2.
void exportDeviations(CDataPointSubset& points, const NurbsSurf& surface, MK::List<float>* out,
                      bool clear) {
  if (!out) return;
  if (clear) out->clear();
  projectPoints(surface, points, 10);
  for (const CDataPoint& point : points.points()) {
    const float distance = static_cast<float>(std::sqrt(point.dist2) * point.side);
    for (const double value : {point.uv[0], point.uv[1], double(distance), point.Point[0],
                               point.Point[1], point.Point[2]}) {
      out->Add(static_cast<float>(value));
    }
  }
}

/// The points of the subset whose foot lies inside the surface.
void dropBoundaryFeet(CDataPointSubset& points) {
  // Only indices are removed; the points stay in the list and in other subsets of it.
  std::erase_if(points.indices,
                [&](int index) { return (*points.list)[index].boundary != CDataPoint::kInterior; });
}

// Meaningful only after the samples have been projected, as it reads their stored uv.
CVertexList uvPolygon(const CDataPointList& samples) {
  CVertexList polygon;
  for (const CDataPoint& sample : samples) polygon.append(Point3d(sample.uv[0], sample.uv[1], 0));
  return polygon;
}

/// Adds the grid hits to the region's points where the surface corrected towards the region alone
/// would miss one of them by more than `limit`, or where no correction comes about.
void mergeMissedPoints(CDataPointList& region, CDataPointList& hits, const NurbsSurf& surface,
                       double limit, int maxPoints) {
  // Three hits or fewer are not tested, and the region stays as it is.
  if (hits.count() <= 3) return;
  CDataPointSubset all = selectAll(region);
  CDataPointSubset tested = selectAll(hits);
  for (CDataPointSubset* set : {&all, &tested}) {
    iTorv::assignStartParams(surface, *set, 3, 3, false);
    projectPoints(surface, *set, 10);
    dropBoundaryFeet(*set);
  }
  CDataPointSubset centres(region, {});
  // Thins the centres with a whole-number stride, so `maxPoints` is a target and not a cap: for
  // 350, 1000 points give stride 2 and 500 centres, while 699 points give stride 1 and are all
  // used.
  const int stride = std::max(1, all.count() / std::max(maxPoints, 1));
  for (int k = 0; k < all.count(); k += stride) centres.indices.Add(all.indices[k]);
  const std::unique_ptr<iPolScatteredDataRBF> field = buildSurfaceRBF(surface, centres, {});
  bool missed = !field;
  for (int k = 0; k < tested.count() && !missed; ++k) {
    const CDataPoint& hit = tested[k];
    const Vector onSurface = surface.pointAt(hit.uv[0], hit.uv[1]);
    // The field gives the move at a point of the surface, so the sum is where the correction would
    // take the hit's foot. The surface itself is not changed by this trial.
    const Vector corrected = onSurface + Vector(field->evaluate(onSurface.toVertex()));
    missed = distanceBetween(corrected, hit.Point) > limit;
  }
  if (!missed) return;
  // All or nothing: a single miss adds every hit, including those whose feet lay on the border and
  // were not tested.
  for (const CDataPoint& hit : hits) region.append(hit);
}

/// The last start: a flat patch over the four corners round the curves in their plane, reaching a
/// little beyond them.
std::unique_ptr<NurbsSurf> outlineStart(ConstNurbsSpan curves, const Vector& normal) {
  Vector centre(0.0, 0.0, 0.0);
  int count = 0;
  for (const NurbsSurf* curve : curves) {
    if (!curve) continue;
    const Vector params = curve->uKnots().getGrevilleAbscissae();
    for (int k = 0; k < params.size(); ++k) centre = centre + curve->pointAt(params[k]);
    count += params.size();
  }
  // Without curve points there is no centre to divide for, and without samples on the mesh the
  // mean normal may not define a plane.
  if (count == 0 || normal.size() != 3) return nullptr;
  centre = centre * (1.0 / count);
  std::unique_ptr<NurbsSurf> outline = quadrilateralOfCurves(curves, Ray3D(centre, normal), false);
  if (!outline || outline->getNumCtrlPtsU() < 4) return nullptr;
  double length = 0;
  // The modulo adds the side from the last corner back to the first.
  for (int i = 0; i < outline->getNumCtrlPtsU(); ++i) {
    length += distanceBetween(outline->getCtrlPt(i),
                              outline->getCtrlPt((i + 1) % outline->getNumCtrlPtsU()));
  }
  // A square outline of side 20 has length 80 and is offset by 1.
  offsetClosedPolygon(*outline, length / 80);
  NurbsSurf bilinear(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  bilinear.setCtrlPt(0, 0, outline->getCtrlPt(0));
  bilinear.setCtrlPt(1, 0, outline->getCtrlPt(1));
  // The outline goes round the corners, so its third point belongs diagonally opposite the first;
  // filling the net row by row would cross it over.
  bilinear.setCtrlPt(1, 1, outline->getCtrlPt(2));
  bilinear.setCtrlPt(0, 1, outline->getCtrlPt(3));
  // The same plane as a cubic of 5 x 5 control points, at its Greville abscissae.
  auto patch = std::make_unique<NurbsSurf>(knots(4, 3, 0, 1), knots(4, 3, 0, 1));
  // A spline whose control points are a linear function's values at the Greville abscissae
  // reproduces that function, so the cubic has the same shape as the bilinear patch but enough
  // control points to be bent.
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      patch->setCtrlPt(i, j,
                       bilinear.pointAt(patch->uKnots().grevilleAbscissa(i),
                                        patch->vKnots().grevilleAbscissa(j)));
    }
  }
  logfile::dumpGeometry("x1map.out", patch.get());
  return patch;
}

}  // namespace

// Appends the boundary's samples to `boundarySamples` and, on a full run, leaves their uv matching
// the returned surface. Entries already in that list take part as well. On cancellation the
// surface is returned in the state it has reached, which may be the untouched start or null; null
// otherwise means that no usable surface came about.
std::unique_ptr<NurbsSurf> approximateFacePatch(ConstNurbsSpan curves, const Mesh::CBaseMesh* mesh,
                                                CDataPointList& boundarySamples,
                                                std::unique_ptr<NurbsSurf> start,
                                                const FacePatchOptions& options) {
  const double tol = options.tol;
  const double tol2 = 2 * tol;
  const bool simple = !options.draft && !options.complex;
  BoundarySampling sampling = sampleBoundary(curves, mesh, tol2);
  if (isCancelled(options.progress)) return start;
  for (const CDataPoint& point : sampling.points) boundarySamples.append(point);
  // Planar here means that no sample's normal leans 67.5 degrees or more from the mean, a cosine
  // of about 0.383.
  const bool planar = sampling.minDot > std::cos(67.5 * std::numbers::pi / 180);
  if (mesh) filterFacets(sampling, *mesh);

  const bool given = start != nullptr;
  std::unique_ptr<NurbsSurf> surface = std::move(start);
  if (!surface && planar) {
    surface = planarStart(sampling, mesh);
    // A planar draft is returned as fitted, without any correction towards the mesh's interior.
    if (surface && options.draft) return surface;
  }
  if (!surface && mesh && !sampling.points.empty()) {
    surface = fitBicubicPatch(sampling.points, mesh);
    if (!surface) {
      surface = makroFit(sampling.points, true, mesh);
      if (isCancelled(options.progress)) return surface;
      // A folded control net is as bad as no surface: the second attempt changes the flag, and its
      // result is dropped if that is folded too.
      if (!surface || iTorv::isControlNetFolded(*surface)) {
        logfile::diagnostics() << "makro returned a bad surface \n";
        surface = makroFit(sampling.points, false, mesh);
        if (surface && iTorv::isControlNetFolded(*surface)) surface.reset();
      }
    }
    if (!surface) surface = fitBicubicPatch(sampling.points, mesh);
  }
  if (!surface) surface = outlineStart(curves, sampling.meanNormal);
  if (!surface) return nullptr;
  // Only starts made here are tested for folds; a surface from the caller is taken as it comes.
  if (!given && iTorv::isControlNetFolded(*surface)) return nullptr;
  // outlineStart can succeed without a mesh, but then there is nothing to fit to.
  if (!surface->isSurface() || !mesh) return nullptr;

  // The draft fit.
  CDataPointSubset boundary = selectAll(boundarySamples);
  double lengthU = 0;
  double lengthV = 0;
  stretchUV(surface.get(), lengthU, lengthV);
  iTorv::assignStartParams(*surface, boundary, 2, 2, false);
  projectPoints(*surface, boundary, 20);
  if (isCancelled(options.progress)) return surface;
  int usable = 0;
  int flipped = 0;
  for (const CDataPoint& sample : boundarySamples) {
    // Samples without a real normal have no say in the vote on orientation.
    if (sample.Normal.size() != 3 || sample.Normal.squaredNorm() < 0.1) continue;
    ++usable;
    flipped += dot(sample.Normal, surface->getNormal(sample.uv[0], sample.uv[1])) < 0;
  }
  // Takes at least three usable samples and a clear majority: of 10, six must disagree. The
  // surface is not turned yet; the flag steers the sampling first, and the turn follows once the
  // correction is done.
  const bool reversed = usable > 2 && flipped > usable / 2;
  CVertexList polygon = uvPolygon(boundarySamples);
  CDataPointList region;
  CDataPointList hits;
  // The boundary's uv polygon limits the sampling to the region, so the boundary had to be
  // projected first. Two samples or fewer enclose nothing and give no trim. The hits are also
  // copied out for the test below.
  sampleSurfaceOnMesh(surface.get(), mesh, region,
                      {.sameSide = !reversed,
                       .refinement = simple ? 4 : 2,
                       .trim = polygon.count() > 2 ? &polygon : nullptr,
                       .extraFacets = &sampling.facets,
                       .regionMode = true,
                       .hitCopies = &hits});
  if (!options.draft) {
    // The boundary samples are tested along with the hits, so a correction that would pull the
    // patch off its own boundary also brings them into the region.
    for (const CDataPoint& sample : boundarySamples) hits.append(sample);
    mergeMissedPoints(region, hits, *surface, 2.5 * tol, 350);
  }
  // Selected only now, because mergeMissedPoints may have added to the region.
  CDataPointSubset selected = selectAll(region);
  iTorv::assignStartParams(*surface, selected, 3, 3, false);
  projectPoints(*surface, selected, 10);
  if (isCancelled(options.progress)) return surface;
  // A foot on the border usually belongs to a point beyond the patch, whose distance says little
  // about how far the surface is off.
  dropBoundaryFeet(selected);
  if (options.colourScale) options.colourScale->setRange(-3 * tol, 3 * tol);
  SurfaceCorrectionOptions correction;
  correction.progress = options.progress;
  correction.nTarget = simple ? 350 : 100;
  correction.singleStep = simple;
  correction.sampleDistance = tol2;
  correction.shape = 3.0;
  correction.abortOnLargeError = true;
  // With tol 0.01 a simple fit aims at 0.05, while draft and complex fits take 0.075 and fewer
  // centres; a complex fit is refined further down.
  rbf3(*surface, simple ? 5 * tol : 7.5 * tol, selected, correction);
  if (options.draft && iTorv::isControlNetSpiked(*surface)) {
    logfile::diagnostics() << "skip really bad draft surface\n";
    return nullptr;
  }
  // Turning u makes the stored uv of the boundary samples wrong, so they get new start parameters
  // before the next projection.
  if (reversed) {
    surface->reverseDir(kDirU);
    iTorv::assignStartParams(*surface, boundary, 2, 2, false);
  }
  if (options.draft) return surface;
  projectPoints(*surface, boundary, 20);
  if (simple) {
    exportDeviations(selected, *surface, options.deviations, false);
    return surface;
  }

  // The complex fit: a second selection from the corrected surface, and a fine correction.
  projectPoints(*surface, boundary, 10);
  // The surface has moved since the first polygon was made, so the trim is rebuilt from the new
  // uv.
  polygon = uvPolygon(boundarySamples);
  CDataPointList second;
  sampleSurfaceOnMesh(surface.get(), mesh, second,
                      {.refinement = controlPointCount(*surface) <= 900 ? 2 : 0,
                       .trim = polygon.count() > 2 ? &polygon : nullptr,
                       .extraFacets = &sampling.facets,
                       .regionMode = true});
  for (const CDataPoint& sample : boundarySamples) second.append(sample);
  CDataPointSubset all = selectAll(second);
  iTorv::assignStartParams(*surface, all, 3, 3, false);
  projectPoints(*surface, all, 10);
  // A copy for the distance test only. `all` keeps the points with feet on the border, so unlike
  // the first correction the fine one is also held at the edge.
  CDataPointSubset inside = all;
  dropBoundaryFeet(inside);
  if (inside.count() > 3) {
    double largest = 0;
    for (const CDataPoint& point : inside.points()) largest = std::max(largest, point.dist2);
    // With tol 0.01, a point still 2.5 away after the first correction means that the patch has
    // not found the region, and the fit is given up.
    if (std::sqrt(largest) > 250 * tol) return nullptr;
  }
  if (isCancelled(options.progress)) return surface;
  if (options.colourScale) options.colourScale->setRange(-3 * tol, 3 * tol);
  // Stops before the costly fine correction. The limit is on the product, so 20 x 110 is refused
  // although one side is below 45.
  if (controlPointCount(*surface) > 2025) {
    logfile::diagnostics() << "Shortcut delete a degenerate face, more than 45x45 ctrlpts "
                           << surface->getNumCtrlPtsU() << " x " << surface->getNumCtrlPtsV()
                           << '\n';
    return nullptr;
  }
  SurfaceCorrectionOptions fine;
  fine.progress = options.progress;
  fine.nTarget = 2500;
  fine.sampleDistance = tol2;
  fine.shape = 50.0;
  fine.abortOnLargeError = true;
  // Aims at the tolerance itself, with a target of 2500 in place of 100.
  rbf3(*surface, tol, all, fine);
  CDataPointSubset exported = selectAll(second);
  projectPoints(*surface, exported, 10);
  dropBoundaryFeet(exported);
  // Replaces what the list held, whereas the simple fit adds to it.
  exportDeviations(exported, *surface, options.deviations, true);
  // The fine correction moved the surface once more, so the caller's boundary samples get their
  // final uv here.
  projectPoints(*surface, boundary, 20);
  return surface;
}
