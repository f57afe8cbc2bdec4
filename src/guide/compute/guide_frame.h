#pragma once

#include <functional>

#include "guide/compute/guide_computation.h"

/// Runs `compute` on the design carried into a frame of its own (`translationNearOrigin`), with the
/// middle of its scan near the origin, where float coordinates are finest, so that the same design
/// on the same scan gives the same template wherever the scan lies. Previews come back in the
/// case's coordinates. The template and the reduction guide are taken back into them without fine
/// facets, which rounding folds, and judged as their files hold them (`settleTemplateFacets`):
/// where they are no sound solids there, or keep fine facets, the result fails and says so.
using GuideComputation = std::function<GuideResult(const GuideSnapshot&, GuideObserver&)>;
GuideResult computeInFrameNearOrigin(const GuideSnapshot& snapshot, GuideObserver& observer,
                                     const GuideComputation& compute);
