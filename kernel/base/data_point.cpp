/*
 * Bounds a list of samples, and selects from it by index.
 */
#include "kernel/base/data_point.h"

#include <algorithm>
#include <iterator>
#include <numeric>

Box3d CDataPointList::boundingBox() const {
  Box3d box;
  for (const CDataPoint& point : *this) box.include(point.Point.toVertex());
  return box;
}

CDataPointSubset::CDataPointSubset(CDataPointList& source) : list(&source), indices(source.size()) {
  std::iota(indices.begin(), indices.end(), 0);
}

CDataPointSubset intersectSubsets(CDataPointSubset a, CDataPointSubset b) {
  CDataPointSubset common;
  // Set before the comparison, so an empty result still refers to the list of `a`.
  common.list = a.list;
  if (a.list != b.list) return common;
  // `set_intersection` needs ascending input; sorting the by-value parameters leaves the callers'
  // selections in their order.
  std::ranges::sort(a.indices);
  std::ranges::sort(b.indices);
  std::ranges::set_intersection(a.indices, b.indices, std::back_inserter(common.indices));
  return common;
}
