// Writes the sample meshes that the program carries as resources. They are drawings of this
// program's own, made up and not any maker's body.
//
// Usage: sample_meshes FOLDER
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/mesh/flat_mesh.h"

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

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sample_meshes FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // The sample reference marker: an arrow of 10 mm whose tip is the origin, pointing to -z.
  const CFlatMesh arrow = turnedBody({{0, 0}, {1.2f, 3}, {0.5f, 3}, {0.5f, 10}, {0, 10}}, 16);
  std::string reason;
  if (!arrow.writePolFile(folder / "slimarrow", &reason)) {
    std::cerr << "sample_meshes: " << reason << '\n';
    return 1;
  }
  return 0;
}
