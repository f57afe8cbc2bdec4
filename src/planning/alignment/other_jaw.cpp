#include "planning/alignment/other_jaw.h"

#include <vtkImageData.h>

#include <algorithm>

#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/view_subjects.h"
#include "volume/volume_data.h"

std::optional<Box3d> caseJawSplitRegion(const CTarveluneDoc& doc, const Box3d& caseTeeth) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  if (!volume || !volume->getImageData()) return std::nullopt;
  double bounds[6];
  volume->getImageData()->GetBounds(bounds);
  Box3d region(Point3d(bounds[0], bounds[2], bounds[4]), Point3d(bounds[1], bounds[3], bounds[5]));
  // Across the arch, beyond its handles or the teeth.
  constexpr double kAcross = 10;
  const IViewedArch& arch = doc.sliceViews().arch();
  Box3d teeth;
  double middle = 0, reach = 0;
  if (const auto handles = arch.splineHandles(); handles && arch.isArchPlaced()) {
    for (const Point3d& handle : *handles) teeth.include(handle);
    // Up and down, a crown and a root from the slice in which the spline was drawn, which may lie
    // at the necks or the roots.
    middle = (teeth.min[2] + teeth.max[2]) / 2;
    reach = 25;
  } else if (!caseTeeth.isEmpty()) {
    // The teeth's own heights and a little beyond, for where their cusps reach past the other
    // row's.
    teeth = caseTeeth;
    middle = (teeth.min[2] + teeth.max[2]) / 2;
    reach = (teeth.max[2] - teeth.min[2]) / 2 + 5;
  } else {
    return std::nullopt;
  }
  teeth.widen(kAcross);
  region.min = {teeth.min[0], teeth.min[1], std::max(region.min[2], middle - reach)};
  region.max = {teeth.max[0], teeth.max[1], std::min(region.max[2], middle + reach)};
  return region;
}

std::optional<JawSplit> findCaseJawSplit(const CTarveluneDoc& doc, const Box3d& caseTeeth) {
  const auto region = caseJawSplitRegion(doc, caseTeeth);
  if (!region) return std::nullopt;
  return findJawSplit(*getVolumeData(doc.session().model())->getImageData(), *region);
}
