#pragma once

#include <memory>

class CFlatMesh;

/// The ideal surface of a scan body, in its own frame: a turned body about +z of outer diameter
/// `a` from height `d` to `c + d`, its top narrowed to a ring, flattened where x exceeds b - a / 2
/// when `b` < `a`, and cut off at d + 1.5, where the scan shows it above the gum. A `chamfered`
/// body of two diameters starts with a ring at b / 2.5 and keeps its top open for the screw;
/// otherwise the body is a closed solid. Null when a step yields no mesh.
std::unique_ptr<CFlatMesh> makeScanBodyFitMesh(double a, double b, double c, double d,
                                               bool chamfered);
