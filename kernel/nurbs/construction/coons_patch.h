#pragma once

#include <array>

#include "kernel/nurbs/construction/curve_list.h"

/// The patch within a loop of four curves, or of three with a pole opposite the shortest; they may
/// come in any order and direction. The first runs along v = 0. The curves are left reversed,
/// raised and merged. `sideIndices` receives their positions in the list, south, east, north and
/// west, and -1 for the pole. Null for any other loop.
std::unique_ptr<iTorv::NurbsSurf> coonsPatchFromCurves(NurbsSpan curves, int blendDegreeU = 1,
                                                       int blendDegreeV = 1,
                                                       std::array<int, 4>* sideIndices = nullptr);
