/*
 * Compares numbered surfaces two at a time and writes one summary of all pairs to the record's
 * report and to the log. Each comparison leaves its numbers in the one shared `VCAnalyseRecord`,
 * so the text of a pair is made before the next pair is measured. The report itself is written
 * only after the last pair.
 */
#include "analysis/comparison_summary.h"

#include <map>

#include "kernel/base/log.h"

std::optional<SurfaceComparison> compareVCSurfacePair(VCAnalyseRecord& record,
                                                      const NumberedSurface& reference,
                                                      const NumberedSurface& compared) {
  if (!reference.mesh || !compared.mesh) return std::nullopt;
  return measureSurfaceDifferences(*reference.mesh, *compared.mesh, record, reference.number,
                                   compared.number);
}

std::vector<ComparedPair> summariseVCSurfaceComparisons(
    VCAnalyseRecord& record, const std::vector<NumberedSurface>& surfaces) {
  // The map sorts by number, so `first` is below `second` in each pair and becomes the reference,
  // whatever the order of the input.
  std::map<int, const CFlatMesh*> byNumber;
  for (const NumberedSurface& surface : surfaces) byNumber[surface.number] = surface.mesh;
  const bool standardised = record.useDisk || record.useRectangle;
  const auto r = roundToHundredths;

  std::vector<ComparedPair> pairs;
  // Runs in step with `pairs`: entry i is the summary text of pair i.
  std::vector<std::string> texts;
  for (auto first = byNumber.begin(); first != byNumber.end(); ++first) {
    for (auto second = std::next(first); second != byNumber.end(); ++second) {
      // One mesh under two numbers is not compared with itself. Two null meshes are not skipped
      // here: they stay in the list as a pair without a comparison.
      if (first->second && first->second == second->second) continue;
      ComparedPair pair{first->first, second->first,
                        compareVCSurfacePair(record, {first->first, first->second},
                                             {second->first, second->second})};
      std::ostringstream text;
      if (pair.comparison) {
        logfile::sstream() << "id=" << pair.reference << " versus " << pair.compared
                           << " Volume=" << r(pair.comparison->volume) << '\n'
                           << "VolIncrease=" << record.volIncrease << ", "
                           << "IncreaseArea=" << record.increaseArea << ", "
                           << "VolDecrease=" << record.volDecrease << ", "
                           << "DecreaseArea=" << record.decreaseArea << '\n';
        // The mean distance goes out as the record holds it, while the two volumes are rounded to
        // hundredths.
        text << "mean dist:" << record.meanDistance << ", Increase:" << r(record.volIncrease)
             << " Decrease:" << r(record.volDecrease);
      } else {
        // The record still holds the numbers of the pair before: they are not this pair's.
        text << "not compared";
      }
      texts.push_back(text.str());
      pairs.push_back(std::move(pair));
    }
    // The inner loop has paired the lowest number with all the others by now. Surfaces 1, 2 and 3
    // give 1-2 and 1-3 with a standard shape, and 2-3 as well without one.
    if (standardised) break;
  }

  std::ostream& out = record.report;
  out << (standardised ? "\n\nVolume Summary: mean distance (mm)/std. VolIncrease(mm^3)/std. "
                         "VolDecrease(mm^3)"
                       : "\n\nVolume Summary: mean distance (mm)/VolIncrease(mm^3)/"
                         "VolDecrease(mm^3)")
      << '\n';
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    out << "comparison results for Surface:" << pairs[i].reference
        << " with Surface:" << pairs[i].compared << "\n\t" << texts[i] << '\n';
    logfile::sstream() << "comparison results: " << pairs[i].reference << "," << pairs[i].compared
                       << " " << texts[i] << '\n';
  }
  return pairs;
}
