#pragma once

#include <memory>

class CFlatMesh;

/// The cylinder of the radius about the z axis from -halfLength to +halfLength, with flat end discs
/// when `closed`, at `resolutionU` points round and `resolutionV` along. Empty if it cannot be
/// made.
std::unique_ptr<CFlatMesh> makeCylinderMesh(double radius, double halfLength, bool closed,
                                            int resolutionU, int resolutionV);
