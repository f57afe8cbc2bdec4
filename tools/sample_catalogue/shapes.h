#pragma once

#include "kernel/mesh/flat_mesh.h"

// The made-up parts of the sample catalogue, closed meshes about the z axis.
namespace sample {

/// A screw with a right-hand thread and a hexagonal socket. Its shoulder is at z = 0, its apex at
/// minus `length`, and nothing reaches beyond `diameter`. Throws `std::invalid_argument` for sizes
/// that leave no room for the socket.
CFlatMesh threadedImplant(double diameter, double apexDiameter, double length);

/// The bone that the drills take for `threadedImplant` of these sizes, which a research study of
/// the fit leaves out: the outline of its crests from the apex up to the shoulder, continued
/// straight up by `kCuttingBodyRise`. Throws `std::invalid_argument` as `threadedImplant` does.
CFlatMesh cuttingBody(double diameter, double apexDiameter, double length);
inline constexpr double kCuttingBodyRise = 20;

/// From z = 0 up to `length`. Throws `std::invalid_argument` when it would have no wall.
CFlatMesh tube(double innerRadius, double outerRadius, double length);

/// A straight abutment: a post from z = 0 up to `height`.
CFlatMesh straightAbutment(double diameter, double height);

/// A scan body: a cylinder from its flat seating face at z = 0 up to `height`, flattened by
/// `flatDepth` on the side of +x, which is its reference direction.
CFlatMesh scanBody(double diameter, double flatDepth, double height);

}  // namespace sample
