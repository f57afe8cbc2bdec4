/*
 * Finds the slope and intercept that slices take where they state none of their own, and words the
 * warnings about slices that differ. rescaleOfStack reads what each slice states, takes the
 * commonest statement as that of the series and fills its gaps with slope 1 and intercept 0. Where
 * no slice states an intercept, assumeCtRescale may then change the default for a CT. Only after
 * that are the slices held against the series, so that the warnings quote the defaults finally
 * settled on.
 */
#include "volume/dicom/slice_rescale.h"

#include <algorithm>
#include <map>

namespace {

using namespace dicom;

// Ten significant digits keep a slope such as 0.1 free of binary noise, and a whole intercept such
// as -1024 without decimals.
QString described(double slope, double intercept) {
  return DicomData::tr("slope %1, intercept %2")
      .arg(QString::number(slope, 'g', 10), QString::number(intercept, 'g', 10));
}

/// What of the series' rescale a slice states otherwise, as against what it only leaves out.
bool statesOtherwise(const StatedRescale& slice, const StatedRescale& series) {
  // An absent value never counts here. Against a series of slope 1 and intercept -1024, a slice
  // that states only the intercept 0 differs, while one that states only -1024 does not.
  return (slice.slope && slice.slope != series.slope) ||
         (slice.intercept && slice.intercept != series.intercept);
}

/// The intercept of CT values stored without a sign, which puts air at 0.
constexpr double kUnsignedCtIntercept = -1024;

// A CT must state its rescale. Without it, values stored without a sign cannot be Hounsfield units
// themselves, which lie below 0 in air: they are taken as CTs store such values. Either way the
// user must learn what the grey values were taken as, for nothing in the series says it.
std::optional<QString> assumeCtRescale(const DicomFile& first, RescaleDefaults& defaults) {
  // Only a CT gets an assumption; for other modalities the defaults stay as they came and no
  // warning is made.
  if (QString::fromStdString(first.header.text(kModality).value_or("")).trimmed() != "CT") {
    return std::nullopt;
  }
  // A pixel representation of 1 means signed values; an absent one is read as 0, and so as
  // unsigned.
  const bool withSign = first.header.unsignedShort(kPixelRepresentation, 0) == 1;
  // At slope 1 a stored 0 then becomes -1024, about air, and a stored 1024 becomes 0, water. This
  // must come before the defaults are described, or the warning would quote the old intercept.
  if (!withSign) defaults.intercept = kUnsignedCtIntercept;
  const QString assumed = described(defaults.slope, defaults.intercept);
  return DicomData::tr(
             "No slice of this CT series states the rescale of its grey values, which "
             "a CT must state.") +
         ' ' +
         (withSign ? DicomData::tr("They are stored with a sign, as Hounsfield units are: they "
                                   "were read as they are stored, with %1.")
                         .arg(assumed)
                   : DicomData::tr("They are stored without a sign, and so cannot be Hounsfield "
                                   "units themselves, which lie below 0 in air: they were read "
                                   "as CTs store them, %1 above, with %2.")
                         .arg(-kUnsignedCtIntercept)
                         .arg(assumed)) +
         ' ' + DicomData::tr("Check that air lies near -1000 and water near 0 before planning.");
}

}  // namespace

// The stack must hold at least one slice with a file, for the first such slice serves as the
// starting point below.
StackRescale rescaleOfStack(const SliceStack& stack) {
  // Points into the stack's own slices, in their order, which the choice between equally common
  // statements relies on.
  std::vector<std::pair<const DicomImageLocation*, StatedRescale>> stated;
  std::map<StatedRescale, std::size_t> counts;
  for (const DicomImageLocation& slice : stack.slices) {
    if (!slice.file) continue;
    try {
      stated.emplace_back(&slice, readStatedRescale(*slice.file, slice.frame));
    } catch (const DicomError& error) {
      // The reader's error is thrown anew with the slice's file name, so that the user can find
      // the slice among many.
      throw DicomError(error.reason() + "\n" + sliceFileName(slice));
    }
    // Slope and intercept are counted as a pair, and an absent value is distinct from a stated
    // one.
    ++counts[stated.back().second];
  }
  // Of equally common ones, that of the slice that comes first.
  StatedRescale series = stated.front().second;
  // Only a strictly greater count replaces the choice: with statements A, B, B, A both count 2,
  // and A stays.
  for (const auto& [slice, rescale] : stated) {
    if (counts[rescale] > counts[series]) series = rescale;
  }
  StackRescale result;
  result.defaults = {series.slope.value_or(1), series.intercept.value_or(0)};
  // One slice with an intercept is enough to rule the assumption out: the others then count as
  // leaving it out, and are warned of below if that matters.
  if (std::ranges::none_of(stated,
                           [](const auto& slice) { return slice.second.intercept.has_value(); })) {
    const auto assumed = assumeCtRescale(*stated.front().first->file, result.defaults);
    if (assumed) result.warnings << *assumed;
  }
  const QString seriesRescale = described(result.defaults.slope, result.defaults.intercept);

  QStringList leftOut, own;
  for (const auto& [slice, rescale] : stated) {
    if (rescale == series) continue;
    if (statesOtherwise(rescale, series)) {
      // A half that the slice leaves out is shown as the default it takes: a slice stating only
      // slope 2 in a series of intercept -1024 is listed with slope 2, intercept -1024.
      own << sliceFileName(*slice) + ": " +
                 described(rescale.slope.value_or(result.defaults.slope),
                           rescale.intercept.value_or(result.defaults.intercept));
    } else if ((!rescale.slope && series.slope.value_or(1) != 1) ||
               (!rescale.intercept && series.intercept.value_or(0) != 0)) {
      // Leaving out a slope of 1 or an intercept of 0 changes nothing.
      leftOut << sliceFileName(*slice);
    }
  }
  if (!leftOut.isEmpty()) {
    result.warnings
        << (leftOut.size() == 1
                ? DicomData::tr("1 slice comes without the rescale of its grey values that the "
                                "other slices state (%1): it was read with theirs. If its "
                                "values were stored otherwise, it lies brighter or darker than "
                                "the others: check it before planning.")
                      .arg(seriesRescale)
                : DicomData::tr("%1 slices come without the rescale of their grey values that "
                                "the other slices state (%2): they were read with theirs. If "
                                "their values were stored otherwise, they lie brighter or darker "
                                "than the others: check them before planning.")
                      .arg(leftOut.size())
                      .arg(seriesRescale)) +
               "\n" + listedNames(leftOut);
  }
  if (!own.isEmpty()) {
    result.warnings
        << (own.size() == 1
                ? DicomData::tr("1 slice states a rescale of its own, other than that of the "
                                "series (%1): it was read as it states, and may lie brighter or "
                                "darker than the others. Check it before planning.")
                      .arg(seriesRescale)
                : DicomData::tr("%1 slices state a rescale of their own, other than that of the "
                                "series (%2): they were read as they state, and may lie brighter "
                                "or darker than the others. Check them before planning.")
                      .arg(own.size())
                      .arg(seriesRescale)) +
               "\n" + listedNames(own);
  }
  return result;
}
