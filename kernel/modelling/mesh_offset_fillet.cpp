#include "kernel/modelling/mesh_offset_fillet.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <thread>

#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/mesh/tools/sampling.h"
#include "kernel/modelling/boundary_polylines.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

namespace {

// Rows of the rounded band between a rim and its copy, the rims included.
constexpr int kBandRows = 9;
// Centres of the interpolated offset: enough to follow a jaw, few enough to solve quickly.
constexpr int kMostCentres = 1500;
constexpr double kLeastCentreDistance = 0.1;

std::string threadTag() {
  std::ostringstream tag;
  tag << std::this_thread::get_id();
  return tag.str();
}

void dumpPol(const CFlatMesh& mesh, const std::string& name) {
  if (logfile::isLogging()) mesh.writePolFile(logfile::debugPath(name));
}

// The offset of every vertex, smooth across the patch and defined at the rim too, where the offset
// of the mesh leaves vertices out.
std::optional<iPolScatteredDataRBF> interpolateOffset(CFlatMesh& patch, double thickness) {
  CDataPointList samples;
  CFlatMesh scratch;
  patch.offsetMesh(thickness, 0.8 * thickness, scratch, nullptr, true, &samples);
  if (samples.empty()) return std::nullopt;
  CDataPointSubset kept(samples);
  sampleEquispaced(kept, kMostCentres, kLeastCentreDistance);
  iPolScatteredDataRBF rbf;
  rbf.setKernelType(iPolScatteredDataRBF::kLinear);
  for (const CDataPoint& sample : kept.points()) rbf.addPoint(sample.Point, sample.SurfNormal);
  if (rbf.getNumPoints() == 0 || !rbf.compute()) return std::nullopt;
  return rbf;
}

// Where the band bulges out of a rim vertex: within the surface and away from it, across the way to
// the copy. A vertex without its own direction borrows its neighbours'.
std::vector<Vec3f> bulgeDirections(const CFlatMesh& patch, const MK::List<int>& loop,
                                   const CFlatMesh& copy) {
  const int count = loop.count();
  std::vector<Vec3f> directions(count);
  for (int k = 0; k < count; ++k) {
    if (const auto frame = patch.getOutwardDirectionAtVertex(loop[k])) {
      directions[k] = frame->direction;
    }
  }
  std::vector<Vec3f> filled = directions;
  for (int k = 0; k < count; ++k) {
    if (filled[k] == Vec3f()) {
      filled[k] = (directions[(k + count - 1) % count] + directions[(k + 1) % count]).normalized();
    }
    const Vec3f across = copy.getVertex(loop[k]) - patch.getVertex(loop[k]);
    const double length = across.length();
    if (length > 0) {
      const Vec3f unit = across / length;
      filled[k] = (filled[k] - dot(filled[k], unit) * unit).normalized();
    }
  }
  return filled;
}

// Adds the rows between rim vertex v of the patch and vertex `offset` + v of the copy, along a half
// circle. The polygons fit a patch that is turned over and a copy that is not.
void addRoundedBand(CFlatMesh& solid, const CFlatMesh& patch, const CFlatMesh& copy,
                    const MK::List<int>& loop, int offset) {
  const int count = loop.count();
  const std::vector<Vec3f> bulge = bulgeDirections(patch, loop, copy);
  std::vector<std::array<int, kBandRows>> rows(count);
  for (int k = 0; k < count; ++k) {
    const Point3f p = patch.getVertex(loop[k]), q = copy.getVertex(loop[k]);
    const Vec3f half = 0.5 * (q - p);
    const double radius = half.length();
    rows[k].front() = loop[k];
    rows[k].back() = offset + loop[k];
    for (int r = 1; r + 1 < kBandRows; ++r) {
      const double angle = std::numbers::pi * (double(r) / (kBandRows - 1) - 0.5);
      rows[k][r] = solid.addVertex(p + half + std::sin(angle) * half +
                                   float(std::cos(angle) * radius) * bulge[k]);
    }
  }
  // The loop runs as a polygon that closes the patch's hole, so the patch has each side backwards.
  for (int k = 0; k < count; ++k) {
    const auto& here = rows[k];
    const auto& next = rows[(k + 1) % count];
    for (int r = 0; r + 1 < kBandRows; ++r)
      solid.addPolygon({next[r], here[r], here[r + 1], next[r + 1]});
  }
}

}  // namespace

std::unique_ptr<CFlatMesh> offsetMesh(CFlatMesh& patch, double thickness) {
  const std::string tag = threadTag();
  dumpPol(patch, "pSourceMesh-" + tag + ".pol");
  if (!(std::abs(thickness) > 0) || !std::isfinite(thickness)) return nullptr;

  CFlatMesh shell = patch;
  shell.removeUnusedVertices();
  OwnedNurbsList rims;
  if (!shell.isManifold() || !getBoundaryPolylines(shell, rims)) return nullptr;
  logfile::dumpCurves("bList.out", pointersTo(rims));

  const auto rbf = interpolateOffset(shell, thickness);
  if (!rbf) return nullptr;
  auto copy = std::make_unique<CFlatMesh>(shell);
  for (int vertex = 0; vertex < copy->getNumberOfVertices(); ++vertex) {
    const Point3f p = copy->getVertex(vertex);
    copy->setVertex(vertex, p + Vec3f(rbf->evaluate(Point3d(p))));
  }
  dumpPol(*copy, "OffsetMesh-" + tag + ".pol");

  CFlatMesh solid = shell;
  solid.flipAllPolygons();
  const int offset = solid.getNumberOfVertices();
  solid.appendMesh(*copy);
  for (const MK::List<int>& loop : shell.getBoundaryLoopVertices()) {
    addRoundedBand(solid, shell, *copy, loop, offset);
  }
  if (thickness < 0) solid.flipAllPolygons();
  dumpPol(solid, "pSourceMesh-" + tag + "-shell.pol");
  if (!solid.isClosed() || !solid.isManifold()) return nullptr;
  patch = std::move(solid);
  return copy;
}

std::unique_ptr<iTorv::NurbsSurf> offsetBoundarySurface(const CFlatMesh& patch,
                                                        const iTorv::NurbsSurf& curve, double width,
                                                        bool smooth,
                                                        const iPolScatteredDataRBF* offset) {
  CDataPointList rim;
  for (const int index : patch.boundaryEdges()) {
    const int vertex = patch.polygonEdges()[index].from;
    const auto frame = patch.getOutwardDirectionAtVertex(vertex);
    if (!frame) continue;
    const Point3f at = patch.getVertex(vertex);
    Vec3d normal(frame->normal);
    if (offset) {
      const Vec3d moved = offset->evaluate(Point3d(at));
      normal = moved / std::max(moved.length(), 2.2e-16);
    }
    rim.append(CDataPoint(Vector(at), Vector{0, 0}, Vector(normal)));
  }
  const int count = rim.count();
  if (count == 0) return nullptr;
  if (smooth) {
    // Each normal becomes the mean of its five neighbours on either side along the rim.
    std::vector<Vector> mean(count);
    for (int k = 0; k < count; ++k) {
      Vector sum{0, 0, 0};
      for (int step = 1; step <= 5; ++step) {
        sum += rim[(k + step) % count].Normal;
        sum += rim[((k - step) % count + count) % count].Normal;
      }
      mean[k] = sum * (1 / std::max(sum.norm(), 2.2e-16));
    }
    for (int k = 0; k < count; ++k) rim[k].Normal = mean[k];
  }
  CDataPointSubset all(rim);
  iTorv::assignStartParams(curve, all, 4, 1, false);
  projectPoints(curve, all, 10);

  auto strip = std::make_unique<iTorv::NurbsSurf>(curve.uKnots(), knots(1, 1, 0, 1));
  const Vector greville = curve.uKnots().getGrevilleAbscissae();
  for (int i = 0; i < curve.getNumCtrlPtsU(); ++i) {
    const Vector onCurve = curve.getCtrlPt(i);
    strip->setCtrlPt(i, 0, onCurve);
    // The rim vertex whose foot on the curve lies nearest to where the control point weighs most.
    const CDataPoint* nearest = nullptr;
    double best = 3.4028234663852886e38;
    for (const CDataPoint& point : rim) {
      const double gap = std::abs(point.uv[0] - greville[i]);
      if (gap < best) {
        best = gap;
        nearest = &point;
      }
    }
    Vector across = cross(curve.getUnitTangent(nearest->uv[0]), nearest->Normal);
    across *= 1 / std::max(across.norm(), 2.2e-16);
    strip->setCtrlPt(i, 1, onCurve + width * across);
  }
  return strip;
}
