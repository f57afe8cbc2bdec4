#pragma once

#include "kernel/surfnet/face.h"

class COffset_Grid;

namespace Qsn {

/// The loops of up to 24 edges round the regions between the grid's lists, the short and small ones
/// first. Expects the use counts to be right. Reports to the grid's progress, and returns what it
/// has when that is cancelled.
std::vector<Loop> detectLoops(const COffset_Grid& grid, MK::List<MK::List<int>>* cycleNodeLists);

}  // namespace Qsn
