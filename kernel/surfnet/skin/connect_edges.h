#pragma once

#include "kernel/surfnet/skin/skin_topology.h"

namespace ITORV_SKIN {

/// Fills `skin` from a network of curves, which it borrows: the curve ends become vertices, merged
/// within `tol`; a curve on whose inside another one ends is split there, its pieces taking its
/// place in `curves` and in its ring of links; and every curve gets one half edge, partnered with
/// that of a curve between the same vertices which coincides with it within `tol`. Unmatched ends
/// and non-manifold edges are reported and skipped. False when cancelled; `progress` null stands
/// for the skin's.
bool connectEdges(MK::List<CParametricGeometry*>& curves, CSkinTopology& skin, double tol,
                  CProgress* progress = nullptr);

}  // namespace ITORV_SKIN
