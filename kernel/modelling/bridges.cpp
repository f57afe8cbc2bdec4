/*
 * Closes the two seams along a fillet by first tying the rims together at intervals and then
 * filling what stays open between the ties. combineMeshes walks both rims through bridgeSeam,
 * which turns stations on the surfaces into pairs of points; bridgeBoundaryEdges finds the
 * boundary side nearest to each point and joins the two by triangles or by a tessellated strip.
 * Welding has to come after the bridging and before the hole filling, because strips are added
 * with vertices of their own.
 */
#include "kernel/modelling/bridges.h"

#include <numbers>

#include "kernel/base/log.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/spline/sampling.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

using iTorv::NurbsSurf;
using Mesh::CPolygonEdge;

Vec3f wayOf(const CFlatMesh& mesh, const CPolygonEdge& side) {
  return mesh.getVertex(side.to) - mesh.getVertex(side.from);
}

// Sides that run the same way could only be joined with a twist.
bool faceEachOther(const CFlatMesh& mesh, const CPolygonEdge& first, const CPolygonEdge& second) {
  return dot(wayOf(mesh, first), wayOf(mesh, second)) <= 0;
}

// The triangles share the diagonal first.from to second.from and run along it in opposite
// directions, so they are oriented alike. All tests come before the first addPolygon, so a refusal
// leaves the mesh as it was. isNew covers the diagonal and both flanks: an edge already in the
// mesh would get further polygons, and sides with a common corner would give a collapsed triangle.
bool addBridgeTriangles(CFlatMesh& mesh, const CPolygonEdge& first, const CPolygonEdge& second) {
  const auto isNew = [&](int a, int b) { return a != b && mesh.findEdgeUnordered(a, b) < 0; };
  if (!faceEachOther(mesh, first, second) || !isNew(first.from, second.from) ||
      !isNew(first.to, second.from) || !isNew(first.from, second.to) ||
      !mesh.getTriangleNormal(first.from, second.from, first.to) ||
      !mesh.getTriangleNormal(second.to, second.from, first.from)) {
    return false;
  }
  const int firstAdded = mesh.addPolygon({first.from, second.from, first.to});
  mesh.addPolygon({second.to, second.from, first.from});
  mesh.recordAddedPolygons(firstAdded);
  return true;
}

bool addBridgeStrip(CFlatMesh& mesh, const CPolygonEdge& first, const CPolygonEdge& second) {
  const auto strip = buildBridgeStrip(mesh, first, second);
  if (!strip) return false;
  logfile::dumpGeometry("bridge.out", strip.get(), std::ios::app);
  // The strip is linear in v, so averaging its two rows gives its middle line, whose length sets
  // the number of steps along u.
  NurbsSurf guide(strip->uKnots());
  for (int i = 0; i < 4; ++i)
    guide.setCtrlPt(i, 0, 0.5 * (strip->getCtrlPt(i, 0) + strip->getCtrlPt(i, 1)));
  const double step = std::sqrt(std::min(mesh.getEdgeLength(first), mesh.getEdgeLength(second)));
  const int steps = static_cast<int>(std::ceil(iTorv::getLengthU(guide) / step));
  meshFromNurbsSurf(strip.get(), mesh, 4 * (steps / 3), 0);
  return true;
}

Point3f pointOnEdge(const NurbsSurf& surface, double share, bool atEndOfV = false) {
  const Interval u = surface.getRange(kDirU), v = surface.getRange(kDirV);
  return Point3f(
      surface.pointAt(std::lerp(u.start, u.end, share), atEndOfV ? v.end : v.start).toVertex());
}

// Adds a point in each hole between the bridges to `holes`. False if no bridge could be made.
bool bridgeSeam(CFlatMesh& mesh, const NurbsSurf& fillet, bool atEndOfV, const NurbsSurf& strip,
                bool triangles, MK::List<Point3f>& holes) {
  // One bridge for every four control points along u, within 3 to 50: 40 control points give 10
  // bridges, at shares 0, 0.1, ... 0.9. Share 1 is left out, as on a closed seam it is share 0
  // again.
  const int count = std::clamp(fillet.getNumCtrlPtsU() / 4, 3, 50);
  bool bridged = false;
  for (int i = 0; i < count; ++i) {
    const double share = double(i) / count;
    if (!bridgeBoundaryEdges(mesh, pointOnEdge(fillet, share, atEndOfV), pointOnEdge(strip, share),
                             triangles)) {
      continue;
    }
    bridged = true;
    // Halfway back to the previous station: with 10 bridges, i = 1 marks share 0.05.
    if (i > 0) holes.push_back(pointOnEdge(strip, (i - 0.5) / count));
  }
  // A closed strip has one more gap, from the last station round to the first; with 10 bridges its
  // middle is at share 0.95.
  if (isClosedU(strip)) holes.push_back(pointOnEdge(strip, (count - 0.5) / count));
  return bridged;
}

}  // namespace

std::unique_ptr<NurbsSurf> buildBridgeStrip(const CFlatMesh& mesh, const CPolygonEdge& first,
                                            const CPolygonEdge& second) {
  const auto leaving = mesh.getOutwardDirection(first), arriving = mesh.getOutwardDirection(second);
  if (!leaving || !arriving || !faceEachOther(mesh, first, second)) return nullptr;
  const Point3f start = mesh.getVertex(first.from) + 0.5 * wayOf(mesh, first);
  const Point3f end = mesh.getVertex(second.from) + 0.5 * wayOf(mesh, second);
  // The more the way must turn, the longer the handles.
  const double agreement = (dot(leaving->direction, arriving->direction) + 1) / 2;
  // Outward directions that point straight at each other have agreement 0 and handles of 0.3 times
  // the distance; at right angles the factor is 0.5, and for parallel directions 0.7.
  const double reach = distanceBetween(start, end) * std::lerp(0.3, 0.7, agreement);
  const Vec3f out = reach * leaving->direction, in = reach * arriving->direction;
  const double turn = std::max(turningAngle(start, start + out, end + in),
                               turningAngle(start + out, end + in, end));
  // The reach is zero when the middles of the sides coincide. The turn is the sharper of the
  // control polygon's two inner corners, and above 179 degrees the polygon doubles back on itself.
  if (reach == 0 || turn > std::numbers::pi * 179 / 180) return nullptr;

  auto strip = std::make_unique<NurbsSurf>(knots(3, 3, 0, 1), knots(1, 1, 0, 1));
  for (int row = 0; row < 2; ++row) {
    const Point3f from = mesh.getVertex(row == 0 ? first.from : first.to);
    // The sides run in opposite ways, so the start of the first pairs with the end of the second;
    // pairing start with start would twist the strip.
    const Point3f to = mesh.getVertex(row == 0 ? second.to : second.from);
    const std::array net{from, from + out, to + in, to};
    for (int i = 0; i < 4; ++i) strip->setCtrlPt(i, row, Point3d(net[i]));
  }
  return strip;
}

// The boundary is gathered afresh on each call, since every bridge made before has changed it.
// When both points find the same side, faceEachOther refuses the pair, because a side runs the
// same way as itself.
bool bridgeBoundaryEdges(CFlatMesh& mesh, const Point3f& a, const Point3f& b, bool triangles) {
  Mesh::EdgeList boundary;
  for (const int index : mesh.boundaryEdges()) boundary.push_back(mesh.polygonEdges()[index]);
  const int first = findNearestSide(mesh, boundary, a).side,
            second = findNearestSide(mesh, boundary, b).side;
  if (first < 0 || second < 0) return false;
  return (triangles ? addBridgeTriangles : addBridgeStrip)(mesh, boundary[first], boundary[second]);
}

void combineMeshes(CFlatMesh& mesh, const NurbsSurf* fillet, const NurbsSurf* firstStrip,
                   const NurbsSurf* secondStrip, bool triangles, bool fillAll) {
  if (!fillet || !firstStrip || !secondStrip) return;
  MK::List<Point3f> holes;
  const bool firstBridged = bridgeSeam(mesh, *fillet, false, *firstStrip, triangles, holes);
  const bool secondBridged = bridgeSeam(mesh, *fillet, true, *secondStrip, triangles, holes);
  // Ties the strips to the rims, so that the gaps between them become loops that can be closed.
  mesh.mergeDuplicateVertices(1e-8);
  if (fillAll) {
    logfile::diagnostics() << "filling all holes in combineMeshes\n";
    closeHoles(mesh);
  } else if (firstBridged && secondBridged && !holes.empty()) {
    closeHoles(mesh, holes, 0.01, 0, std::numeric_limits<int>::max());
  }
}
