#pragma once

#include <array>
#include <vector>

// The made-up parts of the sample catalogue, about the z axis and in millimetres.
namespace sample {

/// Closed, with its triangles facing outwards.
struct Solid {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<int, 3>> triangles;
};

/// A screw with a right-hand thread and a hexagonal socket. Its shoulder is at z = 0, its apex at
/// minus `length`, and nothing reaches beyond `diameter`. Throws `std::invalid_argument` for sizes
/// that leave no room for the socket.
Solid threadedImplant(double diameter, double apexDiameter, double length);

/// From z = 0 up to `length`. Throws `std::invalid_argument` when it would have no wall.
Solid tube(double innerRadius, double outerRadius, double length);

}  // namespace sample
