/*
 * Cuts out the part of a mesh inside a curve by raising a narrow wall along the curve and using it
 * as the cutter of a mesh boolean. The curve is first laid onto the mesh, curveBand then spans the
 * wall across the surface, and faceInwards settles its orientation. That must happen before the
 * wall is tessellated, since turning the surface later would not reach the cutter mesh.
 */
#include "kernel/modelling/curve_split.h"

#include "kernel/base/log.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/modelling/curves_on_meshes.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "kernel/surfnet/mesh_ribbon.h"

using iTorv::NurbsSurf;

namespace {

constexpr int kCentroidSamples = 20;

// Samples 0 to 19 never reach the end of the range, so on a closed curve the common start and end
// point counts once. Over [0, 2], sample 5 lies at 0.5.
double parameterAt(const NurbsSurf& curve, int sample) {
  const Interval range = curve.getRange(kDirU);
  return range.start + (range.end - range.start) * sample / kCentroidSamples;
}

// A projection that is far shorter or longer than the curve has jumped across the mesh.
bool isPlausibleLength(const NurbsSurf& projected, const NurbsSurf& curve) {
  // For a curve of length 100, projections from 50 to 150 long are accepted.
  const double length = approximateArcLength(curve, 200, false);
  const double projectedLength = approximateArcLength(projected, 200, false);
  return projectedLength >= 0.5 * length && projectedLength <= 1.5 * length;
}

// Turns the band so that most of its normals point to the middle of the curve.
void faceInwards(NurbsSurf& band, const NurbsSurf& curve) {
  Vector centre = Vector{0, 0, 0};
  for (int i = 0; i < kCentroidSamples; ++i) centre += curve.pointAt(parameterAt(curve, i));
  centre *= 1.0 / kCentroidSamples;
  int outward = 0;
  const double v = band.getRange(kDirV).start;
  for (int i = 0; i < kCentroidSamples; ++i) {
    Vector point, normal;
    band.getPointAndNormal(parameterAt(band, i), v, point, normal);
    if (dot(normal, centre - point) < 0) ++outward;
  }
  // A tie counts as outward: 10 of 20 samples are enough to turn the band. Reversing one parameter
  // direction flips the normal.
  if (2 * outward >= kCentroidSamples) band.reverseDir(kDirV);
}

}  // namespace

std::unique_ptr<NurbsSurf> curveBand(const Mesh::CBaseMesh& mesh, const NurbsSurf& curve,
                                     double offsetA, double offsetB) {
  const auto ribbon = iTorv::projectOntoMesh(curve, mesh, 0, 0, 1);
  if (!ribbon) return nullptr;
  // Each control point of the ribbon's first row moves along the normal where it weighs most.
  const knots& along = ribbon->uKnots();
  const Vector greville = along.getGrevilleAbscissae();
  const double v = ribbon->getRange(kDirV).start;
  // The band takes over the ribbon's u knots, so row i of its control points matches the ribbon's,
  // and it is linear in v, with `offsetA` at 0 and `offsetB` at 1.
  auto band = std::make_unique<NurbsSurf>(along, knots(1, 1, 0, 1));
  for (int i = 0; i < ribbon->getNumCtrlPtsU(); ++i) {
    Vector point, normal;
    ribbon->getPointAndNormal(greville[i], v, point, normal);
    // Written as a negation so that a NaN length is refused as well as a zero one.
    if (!(normal.norm() > 0)) return nullptr;
    normal.normalize();
    const Vector onRow = ribbon->getCtrlPt(i, 0);
    band->setCtrlPt(i, 0, onRow + offsetA * normal);
    band->setCtrlPt(i, 1, onRow + offsetB * normal);
  }
  return band;
}

std::unique_ptr<CFlatMesh> splitMeshWithCurve(const CFlatMesh& mesh, const NurbsSurf* curve,
                                              double halfWidth, double projectionTolerance,
                                              std::string* failure) {
  // The text is copied into `*failure`, so a reason held in a local string may be passed.
  const auto fail = [failure](const char* reason) -> std::unique_ptr<CFlatMesh> {
    if (failure) *failure = reason;
    return nullptr;
  };
  if (!curve) {
    logfile::diagnostics() << "projectToMesh failed\n";
    return fail("There is no curve to cut along.");
  }
  CurveProjectionOptions options;
  options.tolerance = projectionTolerance;
  options.closed = isClosedU(*curve);
  auto projected = projectCurveOntoMesh(mesh, *curve, options);
  if (projected && !isPlausibleLength(*projected, *curve)) projected.reset();
  // A reference into `projected` or to the caller's curve, so `projected` has to stay alive and
  // untouched from here on.
  const NurbsSurf& onMesh = projected ? *projected : *curve;

  auto band = curveBand(mesh, onMesh, -halfWidth, halfWidth);
  logfile::dumpGeometry("splitMeshWithCurve.out", &onMesh);
  if (band) logfile::dumpGeometry("splitMeshWithCurve.out", band.get(), std::ios::app);
  if (!band) return fail("The curve does not lie on the surface.");
  faceInwards(*band, *curve);

  CFlatMesh cutter;
  meshFromNurbsSurfPerSpan(band.get(), cutter, 4, 4);
  // Joins coincident vertices, such as those where a closed band meets its own start.
  cutter.mergeDuplicateVertices(1e-8);
  std::string reason;
  auto inside = meshBoolean(&mesh, &cutter, kTrim, nullptr, 1.75, kDropStrays, &reason);
  // A boolean that succeeds but keeps no polygon also counts as a failure; its own reason, if it
  // gave one, takes precedence over the general text.
  if (!inside || inside->getNumberOfPolygons() == 0) {
    return fail(reason.empty() ? "Nothing lies inside the curve." : reason.c_str());
  }
  return inside;
}
