#include "kernel/boolean/engine/crossings.h"

#include <optional>

#include "kernel/base/parallel.h"

namespace csg {
namespace {

using Corners = std::array<GridPoint, 3>;
using Sides = std::array<int, 3>;

int strictSide(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d) {
  const int side = orient3d(a, b, c, d);
  if (side == 0) throw Degenerate("four points lie in a plane");
  return side;
}

// The side of the plane that each corner is on; 0 for the shared point.
Sides sidesOf(const Triangle& triangle, const Corners& corners, const Corners& plane, int shared) {
  Sides sides{};
  for (int k = 0; k < 3; ++k) {
    if (triangle[k] != shared) sides[k] = strictSide(plane[0], plane[1], plane[2], corners[k]);
  }
  return sides;
}

bool straddles(const Sides& sides) { return std::ranges::min(sides) * std::ranges::max(sides) < 0; }

bool lineMeets(const GridPoint& p, const GridPoint& q, const Corners& face) {
  const int turn = strictSide(p, q, face[0], face[1]);
  return strictSide(p, q, face[1], face[2]) == turn && strictSide(p, q, face[2], face[0]) == turn;
}

std::optional<Crossing> crossFaces(const Scene& scene, const std::array<int, 2>& faces) {
  const std::array triangles{scene.triangle(faces[0]), scene.triangle(faces[1])};
  int shared = -1;
  for (const int corner : triangles[0]) {
    if (std::ranges::find(triangles[1], corner) == triangles[1].end()) continue;
    if (shared >= 0) return std::nullopt;
    shared = corner;
  }

  const std::array corners{scene.cornersOf(faces[0]), scene.cornersOf(faces[1])};
  std::array<Sides, 2> sides;
  for (int own = 0; own < 2; ++own) {
    sides[own] = sidesOf(triangles[own], corners[own], corners[1 - own], shared);
    if (!straddles(sides[own])) return std::nullopt;
  }

  const Piercing corner{shared, shared, -1};
  Crossing crossing{faces, {corner, corner}};
  for (int own = 0; own < 2; ++own) {
    for (int k = 0; k < 3; ++k) {
      const int next = (k + 1) % 3;
      if (sides[own][k] * sides[own][next] >= 0) continue;
      if (!lineMeets(corners[own][k], corners[own][next], corners[1 - own])) continue;
      // Where a face's outline dives behind the other face, its way along the segment ends.
      const bool dives = sides[own][k] > 0;
      const auto [low, high] = undirected(triangles[own][k], triangles[own][next]);
      crossing.ends[dives == (own == 0)] = {low, high, faces[1 - own]};
    }
  }
  if (crossing.ends[0] == crossing.ends[1]) return std::nullopt;
  return crossing;
}

}  // namespace

// In the order of the faces, which does not depend on how the boxes were searched.
std::vector<Crossing> intersectMeshes(const Scene& scene, int first, int second) {
  const auto test = [&](int face, int other) {
    return first == second && face >= other ? std::nullopt : crossFaces(scene, {face, other});
  };
  std::vector<Crossing> crossings;
  if (first == second) {
    const std::vector<AABB_Tri> all = scene.faceBoxes(first);
    crossings = collectOverlappingTriangles(all, all, test);
  } else {
    crossings = collectOverlappingTriangles(scene.nearFaces(first, second), test);
  }
  // A pair of faces crosses once, so the order is total and does not depend on the cores.
  constexpr int kSortGrain = 1024;
  parallelSort(
      crossings, [](const Crossing& a, const Crossing& b) { return a.faces < b.faces; },
      kSortGrain);
  return crossings;
}

}  // namespace csg
