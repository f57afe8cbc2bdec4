#pragma once

#include <functional>

#include "guide/compute/guide_computation.h"

/// Takes a template computed in the frame back into the case's coordinates. The computation may
/// hand it its template as soon as that is whole, and end its checks on another thread meanwhile;
/// a template not handed over is taken back after the computation.
class TemplateTakeBack {
 public:
  virtual ~TemplateTakeBack() = default;
  /// Takes `guide`, the whole template of one part in the frame, back on the calling thread;
  /// `naming` is in the frame; `noneFine` where the template is known to hold no facet finer than
  /// `kFinestSide` or `kLeastCorner` there. Once at most.
  virtual void now(CFlatMesh& guide, const PlaceNaming& naming, bool noneFine) = 0;
};

/// Runs `compute` on the design carried into its own frame (`frameOfDesign`), with its scan about
/// the origin, where float coordinates are finest, and along its own axes, so that the same design
/// on the same scan meets the same coordinates wherever the scan lies and however it is turned,
/// but for the rounding of the moved scan's, and gives the same template: where in the frame it
/// lands decides no rounding. Previews come back in the
/// case's coordinates. The template and the reduction guide are taken back into them without fine
/// facets, which rounding folds, and judged as their files hold them (`settleTemplateFacets`):
/// where they are no sound solids there, or keep fine facets, the result fails and says so.
using GuideComputation =
    std::function<GuideResult(const GuideSnapshot&, GuideObserver&, TemplateTakeBack&)>;
GuideResult computeInFrameNearOrigin(const GuideSnapshot& snapshot, GuideObserver& observer,
                                     const GuideComputation& compute);
