#pragma once

#include <vector>

#include "kernel/surfnet/face.h"

class COffset_PointList;

namespace Qsn {

/// A stretch of a loop along one point list: consecutive half edges on it.
struct Side {
  const COffset_PointList* list = nullptr;
  GridPointPtr start;
  GridPointPtr end;
  MK::List<GridPointPtr> points;  ///< From start to end.
};

/// The loop's sides, beginning where the list changes (at the first half edge when it never does).
std::vector<Side> sidesOf(const Loop& loop);

/// The sides that bound a patch of the loop. A loop that runs only along lists with fixed curves is
/// the outline round patches that are there already: it gets none, and says so.
std::vector<Side> patchSidesOf(const Loop& loop);

}  // namespace Qsn
