/*
 * Keeps a loop's edges joined end to end and turns them into a polygon in (u, v). close puts the
 * edges in running order and fills the gaps, and the other methods take that order as given.
 * Methods that change the edges clear the cached polygon, whereas buildPolygon appends to the
 * caller's list and leaves the cache alone.
 */
#include "kernel/nurbs/faces/loop.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "kernel/base/log.h"
#include "kernel/nurbs/chains/order_curves.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

// Measured in space, while bridge draws its line in (u, v): ends that differ in (u, v) but meet in
// space count as joined.
double gapAfter(const CParCurve& a, const CParCurve& b) {
  return distanceBetween(a.getEndPoint().toVertex(), b.getStartPoint().toVertex());
}

/// Whether b starts behind the end of a, on the way back along a's end tangent.
bool startsBehind(const CParCurve& a, const CParCurve& b) {
  const Vec3d end = a.getEndPoint().toVertex();
  const Vec3d across = Vec3d(b.getStartPoint().toVertex()) - end;
  const Vec3d tangent = Vec3d(a.getEndTangent().toVertex()).normalized();
  // Below -0.9 means more than about 154 degrees from the end tangent, so nearly straight back.
  return dot(tangent, across.normalized()) < -0.9;
}

std::unique_ptr<CParCurve> bridge(const CParCurve& a, const CParCurve& b) {
  const Vector from = a.getEndUV();
  const Vector to = b.getStartUV();
  return std::make_unique<CParCurve>(
      makeNurbsLineFromVertices({from[0], from[1], 0.0}, {to[0], to[1], 0.0}), a.getBaseSurface(),
      false);
}

void dumpUVCurve(std::ofstream& out, CParametricGeometry& curve, double red, double green,
                 double blue) {
  if (!out.is_open()) return;
  curve.setColour(red, green, blue);
  curve.write(out);
}

}  // namespace

void CLoop::append(std::unique_ptr<CParCurve> curve) {
  curves.push_back(std::move(curve));
  polygon.clear();
}

bool CLoop::close(bool reorder, double tolerance) {
  if (curves.empty()) return false;
  std::ofstream debug;
  logfile::openDebugStream(debug, "uvloop.out");
  if (reorder) {
    // Has to come first: the uv curves are dereferenced below, and link.index counts in the list
    // as it stands after this.
    std::erase_if(curves, [](const auto& curve) { return !curve->getUVCurve(); });
    std::vector<const CParametricGeometry*> uvCurves;
    for (const auto& curve : curves) {
      uvCurves.push_back(curve->getUVCurve());
      dumpUVCurve(debug, *curve->getUVCurve(), 1, 1, 0);
    }
    const std::vector<ChainLink> chain =
        orderCurves(uvCurves, std::sqrt(std::numeric_limits<double>::max()));
    if (chain.size() != curves.size())
      logfile::diagnostics() << "orderCurves failed, missed " << curves.size() - chain.size()
                             << " curves \n";
    MK::List<std::unique_ptr<CParCurve>> ordered;
    for (const ChainLink& link : chain) {
      std::unique_ptr<CParCurve>& curve = curves[link.index];
      if (link.reversed) curve->reverseU();
      ordered.push_back(std::move(curve));
    }
    // Edges that the chain missed are still in the old list and are destroyed with it.
    curves = std::move(ordered);
  }
  for (int d = 0; d < curves.count();) {
    const CParCurve& a = *curves[d];
    const CParCurve& b = *curves[(d + 1) % curves.count()];
    const double gap = gapAfter(a, b);
    // A small overlap is left as it is, since a bridge there would double back: with a tolerance
    // of 0.01, a backward gap below 0.2 passes.
    if (gap <= tolerance || (gap < 20 * tolerance && startsBehind(a, b))) {
      ++d;
      continue;
    }
    curves.insert(curves.begin() + d + 1, bridge(a, b));
    dumpUVCurve(debug, *curves[d + 1]->getUVCurve(), 0.6, 0.3, 0);
    // Steps over the new bridge as well. With three edges and a gap after the last, the bridge
    // goes in at index 3 and d = 4 ends the loop.
    d += 2;
  }
  polygon.clear();
  return true;
}

bool CLoop::checkGaps(double tolerance) const {
  double largest = 0;
  for (int i = 0; i < curves.count(); ++i) {
    const CParCurve& a = *curves[i];
    const CParCurve& b = *curveAt(i + 1);
    const double gap = gapAfter(a, b);
    largest = std::max(largest, gap);
    if (gap <= tolerance || !logfile::isLogging()) continue;
    logfile::diagnostics() << "dTol=" << tolerance << '\n';
    std::ofstream debug;
    if (logfile::openDebugStream(debug, "3dgap.out", std::ios::app))
      makeNurbsLine(a.getEndPoint(), b.getStartPoint())->write(debug);
  }
  return tolerance > largest;
}

// Both reversals are needed: A-B, B-C turns into B-A, C-B and then, in the new order, C-B, B-A.
void CLoop::invert() {
  for (const auto& curve : curves) curve->reverseU();
  std::ranges::reverse(curves);
  if (!checkGaps(0.01)) logfile::diagnostics() << " Loop after invert() is bad\n";
  polygon.clear();
}

bool CLoop::isClosed() const {
  if (curves.empty()) return false;
  return distanceBetween(curves.front()->getStartPoint().toVertex(),
                         curves.back()->getEndPoint().toVertex()) < 1e-6;
}

double CLoop::length() const {
  double sum = 0;
  for (const auto& curve : curves) sum += approximateArcLength(*curve, 25, false);
  return sum;
}

CParCurve* CLoop::curveAt(int index) const {
  const int n = curves.count();
  if (n == 0) return nullptr;
  // The remainder of a negative number is not positive in C++, hence the second step: with n = 4,
  // index -1 gives 3 and index 4 gives 0.
  return curves[((index % n) + n) % n].get();
}

bool CLoop::buildPolygon(CVertexList& out, double tolerance) {
  for (const auto& curve : curves) {
    if (curve->uvPoints.empty()) curve->resample(tolerance, true);
    // The last sample is left out because the next edge begins there: four edges of three samples
    // each give eight points.
    for (int k = 0; k + 1 < curve->uvPoints.count(); ++k)
      out.append({curve->uvPoints[k][0], curve->uvPoints[k][1], 0.0});
  }
  return !out.empty();
}
