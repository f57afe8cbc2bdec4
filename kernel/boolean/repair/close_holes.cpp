/*
 * Lists the boundary loops of an open mesh once, before any triangle goes in, and hands them to a
 * LoopFiller. Either the loops below an edge limit are filled, or those nearest to given points,
 * where three points on one loop bridge it and fill just the marked part. Functions that report
 * success compare polygon counts before and after. The last function moves boundary vertices
 * instead.
 */
#include "kernel/boolean/repair/close_holes.h"

#include "kernel/base/lines.h"
#include "kernel/base/log.h"
#include "kernel/boolean/repair/loop_filler.h"
#include "kernel/mesh/geometry/triangle.h"

namespace {

// The angle limit becomes about 181.8°, so a straight corner of 180° still qualifies, which a
// factor of 1 would leave out.
constexpr double kClosingFactor = 1.01;

struct Pick {
  int loop = -1;
  int side = -1;
};

bool fillLoops(Mesh::CBaseMesh& mesh, double factor, int edgeLimit) {
  const int before = mesh.getNumberOfPolygons();
  const MK::List<Mesh::EdgeList> loops = findSimpleLoops(mesh);
  LoopFiller filler(mesh);
  for (const Mesh::EdgeList& loop : loops) {
    // The limit itself is excluded: at 50, a loop of 49 sides is filled and one of 50 stays.
    if (loop.count() < edgeLimit) filler.fill(loop, true, factor);
  }
  return mesh.getNumberOfPolygons() > before;
}

Pick pickSide(const Mesh::CBaseMesh& mesh, const MK::List<Mesh::EdgeList>& loops,
              const Point3f& point) {
  Pick pick;
  // The least distance carries over from loop to loop, so on a tie the earlier loop wins.
  double least = NearestSide().squaredDistance;
  for (int loop = 0; loop < loops.count(); ++loop) {
    const NearestSide nearest = findNearestSide(mesh, loops[loop], point);
    if (nearest.squaredDistance < least) {
      least = nearest.squaredDistance;
      pick = {loop, nearest.side};
    }
  }
  logfile::diagnostics() << "dMin=" << least << '\n';
  return pick;
}

// Closes the part of the hole that runs from one side of the loop to another, those two included.
void closePartOfLoop(LoopFiller& filler, const Mesh::EdgeList& loop, int first, int last) {
  Mesh::EdgeList part;
  for (int side = (first + 1) % loop.count(); side != last; side = (side + 1) % loop.count()) {
    part.push_back(loop[side]);
  }
  const int a = loop[first].from, b = loop[first].to, c = loop[last].from, d = loop[last].to;
  // The last side ends where the first begins: the part is the whole loop and needs no bridge.
  if (a == d) {
    filler.fill(loop, true, kClosingFactor);
    return;
  }
  // The bridge's own edges must be new, but for that along a part of a single side.
  const auto isSound = [&](int p, int q, int r) {
    return triangleNormal(filler.point(p), filler.point(q), filler.point(r)).length() > 2e-8;
  };
  const bool backIsOneSide = loop[(last + 1) % loop.count()].to == a;
  // The tests all come before the first triangle, so a refused bridge adds nothing.
  if ((!backIsOneSide && filler.areLinked(a, d)) || !isSound(a, d, c)) return;
  if (b != c && (!isSound(b, a, c) || (part.count() > 1 && filler.areLinked(b, c)))) return;
  if (filler.areLinked(a, c) && b != c) return;
  if (b != c) filler.addTriangle(b, a, c);
  filler.addTriangle(a, d, c);
  // The bridge triangle b, a, c has a side from c to b, which closes the chain into a loop.
  part.push_back({c, b});
  filler.fill(part, true, kClosingFactor);
}

void closeMarkedPart(LoopFiller& filler, const Mesh::EdgeList& loop, int first, int middle,
                     int last) {
  // Steps count from the side after `first`. In a loop of 10 with first 8 and last 4, middle 1
  // gives 2 against 5, so the part runs from 8 to 4; middle 6 gives 7, so the ends swap and it
  // runs from 4 to 8.
  const auto stepsTo = [&](int side) { return (side - first - 1 + loop.count()) % loop.count(); };
  const bool forward = first != last && stepsTo(middle) <= stepsTo(last);
  logfile::diagnostics() << (forward ? "Bup\n" : "bDown\n");
  if (first == last) {
    filler.fill(loop, true, kClosingFactor);
  } else {
    closePartOfLoop(filler, loop, forward ? first : last, forward ? last : first);
  }
}

}  // namespace

NearestSide findNearestSide(const Mesh::CBaseMesh& mesh, const Mesh::EdgeList& sides,
                            const Point3f& point) {
  NearestSide nearest;
  for (int side = 0; side < sides.count(); ++side) {
    const double squared = pointSegmentDistanceSquared(mesh.getVertex(sides[side].from),
                                                       mesh.getVertex(sides[side].to), point);
    if (squared < nearest.squaredDistance) nearest = {side, squared};
  }
  return nearest;
}

bool closeHoles(Mesh::CBaseMesh& mesh, int edgeLimit) {
  return fillLoops(mesh, kClosingFactor, edgeLimit);
}

bool closeHoles(Mesh::CBaseMesh& mesh, const MK::List<Point3f>& points, double /*tolerance*/,
                int interpolation, int edgeLimit) {
  if (points.empty()) return closeHoles(mesh, edgeLimit);
  const MK::List<Mesh::EdgeList> loops = findSimpleLoops(mesh);
  std::vector<Pick> picks;
  for (const Point3f& point : points) picks.push_back(pickSide(mesh, loops, point));
  // One point without a side in reach refuses the whole request before anything is added.
  if (std::ranges::count(picks, -1, &Pick::loop) > 0) return false;

  const int before = mesh.getNumberOfPolygons();
  LoopFiller filler(mesh);
  if (picks.size() == 3 && std::ranges::count(picks, picks[0].loop, &Pick::loop) == 3) {
    closeMarkedPart(filler, loops[picks[0].loop], picks[0].side, picks[1].side, picks[2].side);
  } else if (interpolation != 0) {
    // The smooth fill, `fillHoleByInterpolation`, needs surfaces and lives in the modelling above.
    return false;
  } else {
    for (const Pick& pick : picks) filler.fill(loops[pick.loop], true, kClosingFactor);
  }
  return mesh.getNumberOfPolygons() > before;
}

void setOuterAngle(Mesh::CBaseMesh& mesh, const Mesh::EdgeList& loop, bool closed, double factor) {
  LoopFiller(mesh).fill(loop, closed, factor);
}

bool setOuterAngleOnBoundaries(Mesh::CBaseMesh& mesh, double factor) {
  return fillLoops(mesh, factor, std::numeric_limits<int>::max());
}

void offsetBoundaryVertices(Mesh::CBaseMesh& mesh, double distance) {
  // New places are gathered first, so that each direction is read from the unmoved mesh; a vertex
  // on two sides is held once.
  std::map<int, Point3f> moved;
  for (const int index : mesh.boundaryEdges()) {
    const Mesh::CPolygonEdge& side = mesh.polygonEdges()[index];
    for (const int vertex : {side.from, side.to}) {
      if (const auto frame = mesh.getOutwardDirectionAtVertex(vertex)) {
        moved[vertex] = mesh.getVertex(vertex) + distance * frame->direction;
      }
    }
  }
  for (const auto& [vertex, point] : moved) mesh.setVertex(vertex, point);
}
