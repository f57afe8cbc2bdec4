#pragma once

#include <memory>

class CFlatMesh;

/// The turned drill that prepares an implant's bed, about the z axis with the shoulder at 0: from
/// its tip h below the apex at length L, with the final diameter e below 3 mm under the shoulder
/// and the radius r above, up to the guide height g. With `depthRings`, rings at 5 to 8 mm mark the
/// depth.
std::unique_ptr<CFlatMesh> makeDrillMesh(double L, double g, double r, double e, double h,
                                         bool depthRings);
