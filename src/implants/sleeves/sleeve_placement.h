#pragma once

#include "kernel/archive/xform.h"

class oxaImplant;

/// The placement of something that locks into the implant's connection: the implant's own, turned
/// about its axis to that position of the connection in which `oralBuccal` points most to the
/// cheek. Not turned without an arch or a known connection.
ON_Xform computeScanBodyTransform(const oxaImplant& implant, const ON_3dVector& oralBuccal);
