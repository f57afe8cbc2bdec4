/*
 * Carries points from curves and surfaces over to meshes and back. For a projection, sampleParams
 * chooses the parameters, each sample is sent to the mesh along a fixed direction or through
 * hitAlongNormal, and a cubic is interpolated through the hits, which can then be widened into a
 * ribbon. The other functions stand alone and share no state: they build a polyline from vertices,
 * shift a surface by an interpolant, sample surfaces and triangles, and measure a corner.
 */
#include "kernel/modelling/curves_on_meshes.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/facetting/facet_curve.h"

using iTorv::NurbsSurf;

namespace {

Point3f asFloat(const Vector& v) { return Point3f(v[0], v[1], v[2]); }
Vector asVector(const Point3f& p) { return Vector{p.x(), p.y(), p.z()}; }
Vector asVector(const Vec3f& p) { return Vector{p.x(), p.y(), p.z()}; }

MK::List<double> sampleParams(const CParametricGeometry& geometry,
                              const CurveProjectionOptions& options) {
  const auto* spline = asNurbsSurf(&geometry);
  if (spline && options.surfaceParameters) {
    Vector g = spline->uKnots().getGrevilleAbscissae();
    std::vector<double> params(g.begin(), g.end());
    std::ranges::sort(params);
    // A repeated abscissa would sample the same point twice and hand the interpolation coincident
    // points. unique only removes neighbours, hence the sort before it.
    params.erase(std::unique(params.begin(), params.end()), params.end());
    return MK::List<double>(std::move(params));
  }
  FacetOptions facets;
  facets.dTol = options.tolerance;
  MK::List<double> params = facetCurve(geometry, facets);
  // Thins long lists to 2000 evenly spread entries and keeps both ends: of 4001 parameters, k = 1
  // takes entry 2 and k = 1999 takes entry 4000.
  if (params.count() > 2000) {
    MK::List<double> fewer;
    for (int k = 0; k < 2000; ++k) fewer.Add(params[k * (params.count() - 1) / 1999]);
    params = std::move(fewer);
  }
  return params;
}

// The direction is fixed once, from the facets within 0.5 of the point. The search then widens
// only while nothing is hit, so a facet close by wins over one that only a larger radius would
// bring in.
std::optional<Mesh::CBaseHitInfo> hitAlongNormal(const Mesh::CBaseMesh& mesh, const Point3f& p) {
  const Vec3f normal = mesh.getMeanNormal(mesh.getFacetsNear(p, 0.5));
  for (const double radius : {0.5, 1.2, 3.6}) {
    const Mesh::HitList hits = mesh.collectPolygonHits(mesh.getFacetsNear(p, radius), p, normal);
    if (!hits.empty()) return hits[0];
  }
  return std::nullopt;
}

void dumpMiss(const Mesh::CBaseMesh& mesh, const Vector& p, const Vector& direction) {
  // Returns before anything is built or written, as a projection may miss at many samples.
  if (!logfile::isLogging()) return;
  NurbsSurf segment(knots(1, 1, 0, 1));
  segment.setCtrlPt(0, 0, p);
  segment.setCtrlPt(1, 0, p + 10 * direction);
  logfile::dumpGeometry("pickfail.out", &segment);
  mesh.writeBinaryStl(logfile::debugPath("pickFailMesh.stl"));
}

}  // namespace

std::unique_ptr<NurbsSurf> projectCurveOntoMesh(const Mesh::CBaseMesh& mesh,
                                                const CParametricGeometry& geometry,
                                                const CurveProjectionOptions& options) {
  CDataPointList hits;
  for (const double t : sampleParams(geometry, options)) {
    const Vector p = geometry.pointAt(t);
    std::optional<Mesh::CBaseHitInfo> hit;
    if (options.direction) {
      Mesh::LineHitOptions lineOptions;
      lineOptions.firstOnly = true;
      const Mesh::HitList found =
          mesh.findLineHits(asFloat(p), Vec3f(asFloat(*options.direction)), lineOptions);
      if (found.empty()) dumpMiss(mesh, p, *options.direction);
      if (!found.empty()) hit = found[0];
    } else {
      hit = hitAlongNormal(mesh, asFloat(p));
    }
    if (!hit) continue;
    // The uv of zero only fills the place: the ribbon below reads uv[0] as the hit's parameter on
    // the interpolated curve.
    hits.append(CDataPoint(asVector(hit->position()), Vector{0, 0}, asVector(hit->normal)));
  }
  if (hits.count() < 2) return nullptr;
  auto curve = interpolPoints(CDataPointSubset(hits), kCentripetalParams, 3, true, options.closed);
  if (!curve || !options.makeRibbon) return curve;

  // Short rulings across the curve in the mesh's tangent planes.
  OwnedNurbsList rulings;
  // The loft takes plain pointers, so `rulings` must keep the curves alive until interpolCurves
  // has returned.
  std::vector<const NurbsSurf*> views;
  for (const CDataPoint& hit : hits) {
    const Vector across = cross(curve->getTangent(hit.uv[0]), hit.Normal).normalized();
    auto ruling = std::make_unique<NurbsSurf>(knots(1, 1, 0, 1));
    ruling->setCtrlPt(0, 0, hit.Point);
    ruling->setCtrlPt(1, 0, hit.Point + 0.01 * across);
    views.push_back(ruling.get());
    rulings.push_back(std::move(ruling));
  }
  LoftOptions loft;
  loft.degree = 3;
  loft.sectionFraction = 0.5;
  auto ribbon = interpolCurves(views, loft);
  if (!ribbon) return nullptr;
  // Reversing u turns the normal to the mesh's side, but the ribbon's u then starts from its other
  // end.
  if (dot(ribbon->getNormal(0, 0), hits[0].Normal) < 0) ribbon->reverseDir(kDirU);
  return ribbon;
}

std::unique_ptr<NurbsSurf> makeNurbsFromVertexPath(const Mesh::CBaseMesh& mesh,
                                                   std::span<const int> vertices) {
  if (vertices.size() < 2) return nullptr;
  // The first argument is the last control point's index: three vertices give knots(2, 1, 0, 1),
  // with the middle vertex at 0.5.
  auto curve = std::make_unique<NurbsSurf>(knots(int(vertices.size()) - 1, 1, 0, 1));
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    curve->setCtrlPt(int(k), 0, asVector(mesh.getVertex(vertices[k])));
  }
  return curve;
}

bool deformByInterpolant(NurbsSurf& surface, const iPolScatteredDataRBF& interpolant) {
  if (interpolant.getNumPoints() == 0 || !interpolant.isSolved()) return false;
  // The control points are overwritten while the loop runs, so the evaluation needs a copy that
  // does not move.
  const NurbsSurf unchanged = surface;
  const Vector gu = surface.uKnots().getGrevilleAbscissae();
  const double middle = surface.getRange(kDirV).at(0.5);
  for (int i = 0; i < surface.getNumCtrlPtsU() && i < gu.size(); ++i) {
    // One move serves all control points with the same i, so each row across v is shifted as a
    // whole and keeps its shape.
    const Vector move = interpolant.evaluate(unchanged.pointAt(gu[i], middle));
    for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
      surface.setCtrlPt(i, j, unchanged.getCtrlPt(i, j) + move);
    }
  }
  return true;
}

bool sampleMiddleIsoLine(const NurbsSurf& surface, std::vector<PointAndNormal>& samples) {
  const double middle = surface.getRange(kDirV).at(0.5);
  for (const double u : refineVector(surface.uKnots().getGrevilleAbscissae(), 1)) {
    PointAndNormal sample;
    surface.getPointAndNormal(u, middle, sample.point, sample.normal);
    samples.push_back(sample);
  }
  return !samples.empty();
}

bool sampleTrianglePoints(const Mesh::CBaseMesh& mesh, int polygon, double spacing,
                          std::vector<Point3f>& points) {
  const auto corners = mesh.getPolygonVertices(polygon);
  // A polygon that is not a triangle adds nothing; the result then tells whether the list held
  // points before.
  if (corners.size() != 3) return !points.empty();
  const Vec3d a[3] = {Vec3d(mesh.getVertex(corners[0])), Vec3d(mesh.getVertex(corners[1])),
                      Vec3d(mesh.getVertex(corners[2]))};
  for (const Vec3d& corner : a) points.emplace_back(corner);
  const double step = 0.9 * spacing;
  int counts[3];
  for (int k = 0; k < 3; ++k) {
    // Edge k runs from corner k to the next. With spacing 1 the step is 0.9, and edges of length
    // 3, 4 and 5 count 4, 5 and 6 steps.
    counts[k] = static_cast<int>(std::ceil((a[(k + 1) % 3] - a[k]).length() / step));
  }
  // The longest edge and the middle one; the third is shortest only when strictly so.
  int longest = counts[1] < counts[0] ? 0 : 1;
  int middle = 1 - longest;
  if (counts[2] > counts[longest]) {
    middle = longest;
    longest = 2;
  } else if (counts[2] >= counts[middle]) {
    middle = 2;
  }
  // Each row joins the longest edge to the middle one, parallel to the third edge, and rows shrink
  // towards the corner the two share. The factor 1 - f is needed because the edges follow each
  // other round the triangle, so one runs towards that corner and the other away. Counts 4, 5 and
  // 6 give longest = 2, middle = 1 and five rows.
  const int n = counts[longest];
  for (int i = 1; i < n; ++i) {
    const double f = double(i) / n;
    const Vec3d from = a[longest] + f * (a[(longest + 1) % 3] - a[longest]);
    const Vec3d to = a[middle] + (1 - f) * (a[(middle + 1) % 3] - a[middle]);
    // At least 2, so even a very short row gives its midpoint; at most 100, so a row gives no more
    // than 99 points. Starting at 1 and stopping before m keeps these points off the edges.
    const int m = std::clamp(static_cast<int>(std::ceil((to - from).length() / step)), 2, 100);
    for (int j = 1; j < m; ++j) points.emplace_back(from + (double(j) / m) * (to - from));
  }
  return !points.empty();
}

bool OuterAngleCorner::update(const Mesh::CBaseMesh& mesh) {
  // Reset first, so that a failed update does not leave the angle of an earlier one.
  angle = kNotComputed;
  if (before.from < 0 || after.to < 0) {
    logfile::diagnostics() << "triangle is not complete.\n";
    return false;
  }
  const auto polygonOf = [](const Mesh::CPolygonEdge& side) {
    // A side without a polygon of its own takes the one across it.
    return side.polygon >= 0 ? side.polygon : side.opposite;
  };
  Vec3f normal = mesh.getPolygonNormal(polygonOf(before)) + mesh.getPolygonNormal(polygonOf(after));
  normal = normal.normalized();
  // The corner is taken from before.to alone; after.from is not compared with it, so the caller
  // must pass sides that meet.
  angle = mesh.getSurfaceTurnAngle(before.from, before.to, after.to, &normal);
  return true;
}
