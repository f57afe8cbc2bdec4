#include "tools/sample_meshes/sample_meshes.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tools/sample_meshes/sample_brick.h"
#include "tools/sample_meshes/sample_pyramid.h"

namespace {

// A closed body turned about the z axis: the profile runs from the axis back to the axis as
// (radius, z) pairs.
CFlatMesh turnedBody(const std::vector<std::pair<float, float>>& profile, int segments) {
  CFlatMesh mesh;
  const int bottom = mesh.addVertex({0, 0, profile.front().second});
  std::vector<std::vector<int>> rings;
  for (std::size_t i = 1; i + 1 < profile.size(); ++i) {
    std::vector<int> ring;
    for (int k = 0; k < segments; ++k) {
      const double angle = 2 * std::numbers::pi * k / segments;
      const auto [r, z] = profile[i];
      ring.push_back(mesh.addVertex(
          {static_cast<float>(r * std::cos(angle)), static_cast<float>(r * std::sin(angle)), z}));
    }
    rings.push_back(ring);
  }
  const int top = mesh.addVertex({0, 0, profile.back().second});
  for (int k = 0; k < segments; ++k) {
    const int next = (k + 1) % segments;
    mesh.addPolygon({bottom, rings.front()[next], rings.front()[k]});
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
      mesh.addPolygon({rings[i][k], rings[i][next], rings[i + 1][next], rings[i + 1][k]});
    }
    mesh.addPolygon({top, rings.back()[k], rings.back()[next]});
  }
  return mesh;
}

}  // namespace

CFlatMesh sampleBrick(bool withBottom) {
  CFlatMesh mesh;
  const int corners = static_cast<int>(sample_brick::kOutline.size());
  for (const double z : {0.0, sample_brick::kHeight}) {
    for (const auto& [x, y] : sample_brick::kOutline)
      mesh.addVertex({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
  }
  for (int k = 0; k < corners; ++k) {
    const int next = (k + 1) % corners;
    mesh.addPolygon({k, next, corners + next, corners + k});
  }
  // The outline is convex: fans close it.
  for (int k = 1; k + 1 < corners; ++k) {
    mesh.addPolygon({corners, corners + k, corners + k + 1});
    if (withBottom) mesh.addPolygon({0, k + 1, k});
  }
  // Facets of a millimetre or two, each of which a fit to the CT samples.
  for (int round = 0; round < 4; ++round) mesh.subdivide(true);
  return mesh;
}

CFlatMesh samplePyramid() {
  CFlatMesh mesh;
  for (const auto& [x, y, z] : sample_pyramid::corners())
    mesh.addVertex({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
  for (int k = 0; k < 4; ++k) {
    const int next = (k + 1) % 4;
    mesh.addPolygon({k, next, 4 + next, 4 + k});
  }
  mesh.addPolygon({4, 5, 6, 7});
  mesh.addPolygon({0, 3, 2, 1});
  // Facets of a millimetre or two, each of which a fit to the CT samples.
  for (int round = 0; round < 4; ++round) mesh.subdivide(true);
  return mesh;
}

namespace {

// A closed box between two corners.
void addBox(CFlatMesh& mesh, const std::array<float, 3>& low, const std::array<float, 3>& high) {
  const int first = mesh.getNumberOfVertices();
  for (int corner = 0; corner < 8; ++corner) {
    mesh.addVertex({corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1],
                    corner & 4 ? high[2] : low[2]});
  }
  constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : kFaces)
    mesh.addPolygon({first + face[0], first + face[1], first + face[2], first + face[3]});
}

}  // namespace

CFlatMesh sampleScaleHolder() {
  CFlatMesh mesh;
  addBox(mesh, {-4, 50, 0}, {4, 58, 84});
  addBox(mesh, {-4, 0, 80}, {4, 50, 84});
  return mesh;
}

CFlatMesh sampleSafetyPin() {
  return turnedBody({{0, 0}, {1.2f, 3}, {0.5f, 3}, {0.5f, 10}, {0, 10}}, 16);
}
