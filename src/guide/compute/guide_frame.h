#pragma once

#include <functional>

#include "guide/compute/guide_computation.h"

/// Runs `compute` on the design carried into its own frame (`frameOfDesign`), with its scan about
/// the origin, where float coordinates are finest, so that the same design on the same scan meets
/// the same coordinates wherever the scan lies, but for the rounding of the moved scan's, and gives
/// the same template: where in the frame it lands decides no rounding. Previews come back in the
/// case's coordinates. The template and the reduction guide are taken back into them without fine
/// facets, which rounding folds, and judged as their files hold them (`settleTemplateFacets`):
/// where they are no sound solids there, or keep fine facets, the result fails and says so.
using GuideComputation = std::function<GuideResult(const GuideSnapshot&, GuideObserver&)>;
GuideResult computeInFrameNearOrigin(const GuideSnapshot& snapshot, GuideObserver& observer,
                                     const GuideComputation& compute);
