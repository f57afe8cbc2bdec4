/*
 * Converts between owning and borrowed curve lists, sorts curves by arc length and writes them to
 * a debug stream. Both public sorts run one template that reorders pointers only, so the curves
 * themselves are neither changed nor freed.
 */
#include "kernel/nurbs/construction/curve_list.h"

#include <fstream>

#include "kernel/base/log.h"
#include "kernel/base/sorting.h"
#include "kernel/nurbs/facetting/arc_length.h"

using iTorv::NurbsSurf;

namespace {

template <class Curve>
void sortLongestFirst(MK::List<Curve*>& curves) {
  // Nulls have to go first, since the next loop dereferences its entries.
  std::erase(curves, nullptr);
  std::vector<double> keys;
  // The lengths are negated because the sort is ascending: lengths 2, 5 and 3 give the keys -2, -5
  // and -3, and so the order 5, 3, 2.
  for (const Curve* curve : curves) keys.push_back(-approximateArcLength(*curve, 100, false));
  MK::List<Curve*> sorted;
  for (const int index : sortIndicesByValue(keys)) sorted.Add(curves[index]);
  curves = std::move(sorted);
}

}  // namespace

MK::List<NurbsSurf*> pointersTo(const OwnedNurbsList& curves) {
  MK::List<NurbsSurf*> pointers;
  for (const auto& curve : curves) pointers.Add(curve.get());
  return pointers;
}

OwnedNurbsList copiesOf(ConstNurbsSpan curves) {
  OwnedNurbsList copies;
  for (const NurbsSurf* curve : curves) {
    if (curve) copies.push_back(std::make_unique<NurbsSurf>(*curve));
  }
  return copies;
}

void sortCurvesByLengthDescending(MK::List<CParametricGeometry*>& curves) {
  sortLongestFirst(curves);
}

void sortNurbsCurvesByLength(MK::List<NurbsSurf*>& curves) { sortLongestFirst(curves); }

void logfile::dumpCurves(std::string_view name, ConstNurbsSpan curves) {
  std::ofstream file;
  if (!openDebugStream(file, name)) return;
  for (const NurbsSurf* curve : curves) {
    if (curve && curve->write(file)) file << '\n';
  }
}
