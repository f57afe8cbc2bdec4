/*
 * Decides whether triangles, and whole meshes, touch or cross. `intersectTriangles` rounds both
 * triangles to one integer grid, takes the signed heights of each one's corners over the other's
 * plane, and then either looks for a separating edge within a common plane or gathers the points
 * where edges pierce the other triangle. The grid decides whether they meet; the reported points
 * come from the original corners. `meshesIntersect` runs this test on the pairs of triangles that
 * the broad phase hands it.
 */
#include "kernel/boolean/intersection.h"

#include <atomic>

#include "kernel/boolean/engine/broad_phase.h"
#include "kernel/boolean/engine/conversion.h"
#include "kernel/boolean/engine/exact.h"

namespace {

using namespace csg;
using Corners = std::array<Point3f, 3>;

struct GridTriangle {
  GridTriangle(const Corners& corners, double scale) : points(corners) {
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 3; ++i) places[k][i] = std::llround(corners[k][i] * scale);
    }
  }

  PlanePoint corner(int k, int axis) const { return seenAlong(axis, places[k % 3]); }
  int turn(int axis) const { return orient2d(corner(0, axis), corner(1, axis), corner(2, axis)); }
  bool hasArea() const { return turn(steepestAxis(places)) != 0; }

  /// Of the corners of `other` over this plane; all 0 if there is no plane.
  std::array<Wide, 3> heightsOf(const GridTriangle& other) const {
    std::array<Wide, 3> heights;
    for (int k = 0; k < 3; ++k)
      heights[k] = volume6(places[0], places[1], places[2], other.places[k]);
    return heights;
  }

  // The line passes the three edges on the same side if it goes through the triangle; a 0 means
  // that it touches an edge's line. Signs 1, 0, 1 meet, 1, -1, 1 do not.
  bool isMetByLine(const GridPoint& p, const GridPoint& q) const {
    const auto [least, most] =
        std::minmax({orient3d(p, q, places[0], places[1]), orient3d(p, q, places[1], places[2]),
                     orient3d(p, q, places[2], places[0])});
    return least >= 0 || most <= 0;
  }

  bool hasSeparatingEdge(const GridTriangle& other, int axis) const {
    // The sign that `orient2d` gives outside an edge, which depends on how the triangle turns in
    // this view. Only corners strictly outside separate, so touching counts as meeting. A triangle
    // without area has edges running both ways along its line, so both sides are tried.
    const int outward = turn(axis) < 0 ? 1 : -1;
    for (int k = 0; k < 3; ++k) {
      const auto isBeyond = [&](const GridPoint& place) {
        return orient2d(corner(k, axis), corner(k + 1, axis), seenAlong(axis, place)) == outward;
      };
      if (std::ranges::all_of(other.places, isBeyond)) return true;
    }
    return false;
  }

  Corners points;
  std::array<GridPoint, 3> places;
};

// Widens the contact by the points where the edges of `own` meet `other`. An edge in the plane of
// `other` needs no look: the ends of its share are found from other edges.
void addPiercings(const GridTriangle& own, const GridTriangle& other,
                  const std::array<Wide, 3>& heights, std::optional<TriangleContact>& contact) {
  for (int k = 0; k < 3; ++k) {
    const int next = (k + 1) % 3;
    if (sign(heights[k]) == sign(heights[next])) continue;
    if (!other.isMetByLine(own.places[k], own.places[next])) continue;
    // The signs differ, so the divisor is not 0. Heights 2 and -6 give t = 0.25; a height of 0 at
    // corner k gives the corner itself.
    const double t = double(heights[k]) / double(heights[k] - heights[next]);
    const Point3f point(interpolatePoint(t, Point3d(own.points[k]), Point3d(own.points[next])));
    if (!contact) contact = {false, point, point};
    // Each piercing lies, but for rounding, at one end of the common segment. The first is kept as
    // the start, and the farthest from it is the other end.
    if (squaredDistance(point, contact->start) > squaredDistance(contact->end, contact->start)) {
      contact->end = point;
    }
  }
}

std::vector<AABB_Tri> boxesOf(const TriangleMesh& mesh) {
  std::vector<AABB_Tri> boxes(mesh.triangles.size());
  for (int face = 0; face < std::ssize(boxes); ++face) {
    const auto [p, q, r] = mesh.cornersOf(face);
    boxes[face].setFromTriangle(p, q, r);
    boxes[face].face = face;
  }
  return boxes;
}

}  // namespace

std::optional<TriangleContact> intersectTriangles(const Corners& first, const Corners& second) {
  float extent = 0;
  for (int k = 0; k < 3; ++k) {
    // Infinite or NaN coordinates have no place on the grid.
    if (!first[k].isFinite() || !second[k].isFinite()) return std::nullopt;
    extent = std::max({extent, first[k].maxAbsComponent(), second[k].maxAbsComponent()});
  }
  const GridTriangle a(first, gridScale(extent)), b(second, gridScale(extent));
  const std::array<Wide, 3> heightsOfA = b.heightsOf(a), heightsOfB = a.heightsOf(b), level{};
  // All heights are 0 for triangles in one plane, but also when both lack area, which is sorted
  // out first. The view axis comes from a triangle that has area, as only that one fixes the
  // plane.
  if (heightsOfA == level && heightsOfB == level) {
    if (!a.hasArea() && !b.hasArea()) return std::nullopt;
    const int axis = steepestAxis((a.hasArea() ? a : b).places);
    if (a.hasSeparatingEdge(b, axis) || b.hasSeparatingEdge(a, axis)) return std::nullopt;
    return TriangleContact{true, {}, {}};
  }
  std::optional<TriangleContact> contact;
  addPiercings(a, b, heightsOfA, contact);
  addPiercings(b, a, heightsOfB, contact);
  return contact;
}

bool meshesIntersect(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b) {
  if (!a || !b || !a->getBoundingBox().intersects(b->getBoundingBox())) return false;
  const TriangleMesh first = trianglesOf(*a), second = trianglesOf(*b);
  // Atomic, so that callbacks on several threads can share it. Once it is set, the remaining pairs
  // skip the exact test.
  std::atomic<bool> found = false;
  collectOverlappingTriangles(boxesOf(first), boxesOf(second), [&](int face, int other) {
    const auto contact =
        found ? std::nullopt : intersectTriangles(first.cornersOf(face), second.cornersOf(other));
    if (contact) found = true;
    return contact;
  });
  return found;
}
