#pragma once

#include <optional>

#include "anatomy/jaw_split.h"
#include "kernel/base/box.h"
#include "registration/iso_level_fit.h"

class CTarveluneDoc;

/// In a CT of both jaws, where the rows of teeth meet: looked for only about the occlusion spline
/// once the user has placed it on the teeth, or else about `caseTeeth`, where a scan of the case's
/// teeth has been put, so that no gap far below or above them, such as the one under the chin, is
/// taken for it. None without either, where the CT shows one row of teeth, or where no split is
/// sure: nothing is then cut away.
std::optional<JawSplit> findCaseJawSplit(const CTarveluneDoc& doc, const Box3d& caseTeeth = {});
/// The part of the CT in which `findCaseJawSplit` looks; none where it does not look.
std::optional<Box3d> caseJawSplitRegion(const CTarveluneDoc& doc, const Box3d& caseTeeth = {});

/// The plane of the split, or its surface where the rows interlock, a little into the other jaw
/// from the current one, its normal pointing there.
inline doFitMesh::OtherJaw otherJawOf(const JawSplit& split, bool upperCase) {
  constexpr double kIntoTheOtherJaw = 0.5;
  const double side = upperCase ? -1 : 1;
  doFitMesh::OtherJaw other{{0, 0, split.z + side * kIntoTheOtherJaw}, {0, 0, side}};
  if (split.surface) other.surface = split.surface->raised(side * kIntoTheOtherJaw);
  return other;
}
