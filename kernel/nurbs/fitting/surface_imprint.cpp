/*
 * Puts the deviation field of `buildSurfaceRBF` to two uses. `imprintSurface` replaces a surface
 * by a new net whose control points are old surface points moved by the field; `mergeFitSets` asks
 * whether a field built from one point set already predicts a second, and appends the second where
 * it does not. In both, the points must have parameters on the current surface before the field is
 * built.
 */
#include "kernel/nurbs/fitting/surface_imprint.h"

#include <algorithm>
#include <fstream>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/mesh/tools/sampling.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

using iTorv::NurbsSurf;

namespace {

// Erases indices only; the list keeps its points.
void keepInterior(CDataPointSubset& points) {
  std::erase_if(points.indices,
                [&](int index) { return (*points.list)[index].boundary != CDataPoint::kInterior; });
}

// Every point of the list with its parameters on the surface.
CDataPointSubset placedOn(const NurbsSurf& surface, CDataPointList& list, bool skipFlagged) {
  CDataPointSubset all(list);
  iTorv::assignStartParams(surface, all, 3, 3, false);
  projectPoints(surface, all, 20);
  if (skipFlagged) keepInterior(all);
  return all;
}

void dumpPoints(std::string_view name, const CDataPointSubset& points) {
  std::ofstream out;
  if (!logfile::openDebugStream(out, name)) return;
  for (const CDataPoint& point : points.points()) writeFitPoint(out, point) << '\n';
}

}  // namespace

bool imprintSurface(NurbsSurf& surface, CDataPointSubset& points, int kernelType, int nU, int nV,
                    int nCentres, bool reassign) {
  if (nU < 1 || nV < 1) return false;
  // The thinning and the dropping of flagged points shorten this copy's indices, so the caller's
  // subset keeps its selection. The points themselves are shared through the list, and projecting
  // the centres updates them.
  CDataPointSubset centres = points;
  // For `nCentres` 100 and a 5 × 5 request this asks for 2 × 25 = 50 points; a 1 × 1 request still
  // asks for 2 × 4 = 8.
  sampleEquispaced(centres, 2 * std::max(4, std::min(nCentres, nU * nV)), 1e-5);
  SurfaceRbfOptions options;
  options.kernelType = kernelType;
  options.skipFlagged = true;
  options.assignParams = true;
  const auto field = buildSurfaceRBF(surface, centres, options);
  if (!field) return false;
  // `nU` is the last control point's index, not their count: 5 gives six points of degree 3, and 1
  // gives two points of degree 1.
  NurbsSurf imprinted(knots(nU, std::min(nU, 3), 0, 1), knots(nV, std::min(nV, 3), 0, 1));
  const Interval u = surface.getRange(kDirU), v = surface.getRange(kDirV);
  for (int i = 0; i <= nU; ++i) {
    for (int j = 0; j <= nV; ++j) {
      const double a = static_cast<double>(i) / nU, b = static_cast<double>(j) / nV;
      const Vector at =
          surface.pointAt(a * u.end + (1 - a) * u.start, b * v.end + (1 - b) * v.start);
      // The moved points become control points directly, without solving for a net through them.
      imprinted.setCtrlPt(i, j, at + field->evaluate(at));
    }
  }
  std::ofstream out;
  if (logfile::openDebugStream(out, "imprint.out")) {
    surface.writeText(out);
    out << '\n';
    imprinted.writeText(out);
    out << '\n';
  }
  surface.copyFrom(imprinted);
  // The old parameters belong to the replaced surface, whose range may not have been [0, 1].
  if (reassign) {
    for (CDataPoint& point : points.points()) point.uvMode = CDataPoint::kUvFree;
    iTorv::assignStartParams(surface, points, 2, 2, false);
    projectPoints(surface, points, 20);
    keepInterior(points);
  }
  return true;
}

int mergeFitSets(CDataPointList& vertexSet, CDataPointList& faceSet, const NurbsSurf* surface,
                 double tolerance, bool skipFlagged, int target) {
  if (!surface) return 0;
  CDataPointSubset vertices = placedOn(*surface, vertexSet, skipFlagged);
  const CDataPointSubset faces = placedOn(*surface, faceSet, skipFlagged);
  sampleEquispaced(vertices, target, tolerance / 2.5);
  // `assignParams` stays off because `placedOn` has already projected the vertices.
  SurfaceRbfOptions options;
  options.kernelType = iPolScatteredDataRBF::kCubic;
  const auto field = buildSurfaceRBF(*surface, vertices, options);
  ValueStatistics misses;
  if (field) {
    for (const CDataPoint& point : faces.points()) {
      const Vector at = surface->pointAt(point.uv[0], point.uv[1]);
      misses.add((at + field->evaluate(at) - point.Point).norm());
    }
  }
  // Three face points or fewer are never appended on account of a miss; from four on, a single
  // miss beyond the tolerance appends them all.
  if (!field || (misses.count > 3 && misses.maximum > tolerance)) {
    // Copied first: appending may move the face set's points if both are one list.
    std::vector<CDataPoint> added;
    for (const CDataPoint& point : faces.points()) added.push_back(point);
    for (CDataPoint& point : added) vertexSet.append(std::move(point));
  }
  std::ofstream out;
  if (logfile::openDebugStream(out, "s-merge.out")) {
    surface->writeText(out);
    out << '\n';
    dumpPoints("mpVertexSet.mp", vertices);
    dumpPoints("mpFaceSet.mp", faces);
  }
  return 0;
}
