#pragma once

#include <optional>

#include "kernel/archive/xform.h"

class oxaImplant;

/// The angle in [0, 2π) about the implant's axis from the direction `reference` of its frame to
/// the cheek, for an implant placed by `placement`; none without an arch.
std::optional<double> angleToBuccal(const oxaImplant& implant, const ON_Xform& placement,
                                    const ON_3dVector& reference);

/// The multiple of `step` nearest to `angle`, a tie going up; the angle itself for no step.
double snapToStep(double angle, double step);

/// `placement` turned about its own z axis so that `reference` faces the cheek, by a multiple of
/// `step` (0 for none). A turn that comes out as exactly none is left out, as is every turn
/// without an arch.
ON_Xform alignToBuccal(const oxaImplant& implant, const ON_Xform& placement,
                       const ON_3dVector& reference, double step = 0);

/// The placement of something that locks into the implant's connection: the implant's own, turned
/// about its axis to that position of the connection in which `oralBuccal` points most to the
/// cheek. Not turned without an arch or a known connection.
ON_Xform computeScanBodyTransform(const oxaImplant& implant, const ON_3dVector& oralBuccal);
