#include "planning/alignment/other_jaw.h"

#include <vtkImageData.h>

#include <algorithm>

#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/view_subjects.h"
#include "volume/volume_data.h"

std::optional<JawSplit> findCaseJawSplit(const CTarveluneDoc& doc) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  if (!volume || !volume->getImageData()) return std::nullopt;
  double bounds[6];
  volume->getImageData()->GetBounds(bounds);
  Box3d region(Point3d(bounds[0], bounds[2], bounds[4]), Point3d(bounds[1], bounds[3], bounds[5]));
  // Across the arch, beyond its handles; up and down, a crown and a root from the slice in which
  // the spline was drawn, which may lie at the necks or the roots.
  constexpr double kAcross = 10;
  constexpr double kAlongTheTeeth = 25;
  const IViewedArch& arch = doc.sliceViews().arch();
  if (const auto handles = arch.splineHandles()) {
    Box3d box;
    for (const Point3d& handle : *handles) box.include(handle);
    const double middle = (box.min[2] + box.max[2]) / 2;
    box.widen(kAcross);
    region.min = {box.min[0], box.min[1], std::max(region.min[2], middle - kAlongTheTeeth)};
    region.max = {box.max[0], box.max[1], std::min(region.max[2], middle + kAlongTheTeeth)};
  } else if (const auto plane = arch.bitePlane(); plane && plane->enabled) {
    region.min[2] = std::max(region.min[2], plane->origin[2] - kAlongTheTeeth);
    region.max[2] = std::min(region.max[2], plane->origin[2] + kAlongTheTeeth);
  }
  return findJawSplit(*volume->getImageData(), region);
}

doFitMesh::OtherJaw otherJawOf(const JawSplit& split, bool upperCase) {
  constexpr double kIntoTheOtherJaw = 0.5;
  const double side = upperCase ? -1 : 1;
  return {{0, 0, split.z + side * kIntoTheOtherJaw}, {0, 0, side}};
}
