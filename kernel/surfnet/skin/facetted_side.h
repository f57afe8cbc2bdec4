#pragma once

#include <vector>

#include "kernel/base/containers.h"
#include "kernel/nurbs/facetting/facet_curve.h"

namespace ITORV_SKIN {

/// The facet parameters of a chain of curves and the length of its chords.
struct FacettedSide {
  std::vector<MK::List<double>> params;
  double length = 0;
};

inline FacettedSide facetSide(const std::vector<const CParametricGeometry*>& curves,
                              const FacetOptions& options) {
  FacettedSide side;
  for (const CParametricGeometry* curve : curves) {
    const MK::List<double>& params = side.params.emplace_back(facetCurve(*curve, options));
    for (std::size_t k = 1; k < params.size(); ++k) {
      side.length += distanceBetween(curve->pointAt(params[k - 1]), curve->pointAt(params[k]));
    }
  }
  return side;
}

}  // namespace ITORV_SKIN
