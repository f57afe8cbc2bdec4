#pragma once

#include <limits>
#include <span>
#include <vector>

class CParametricGeometry;

struct ChainLink {
  int index;  ///< Into the curves that were given.
  bool reversed;

  bool operator==(const ChainLink&) const = default;
};

/// Grows a chain from the first curve, which keeps its direction, by always adding the curve whose
/// end is nearest to one of the chain's. A closed chain begins with the first curve. Curves that
/// are `tolerance` or more away are left out. The curves are not changed.
std::vector<ChainLink> orderCurves(std::span<const CParametricGeometry* const> curves,
                                   double tolerance = std::numeric_limits<double>::max());
