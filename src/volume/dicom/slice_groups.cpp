#include "volume/dicom/slice_groups.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "kernel/base/interval.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;
using Slices = std::vector<DicomImageLocation>;

bool isLocalizer(const DicomImageLocation& slice) {
  return slice.file->header.text(kImageType).value_or("").find("LOCALIZER") != std::string::npos;
}

// A scout or two may come in the series of a scan, and go without a word. A further stack of
// slices is a scan of its own, and the user must know that the volume is not built from it; the
// slices, other than scouts, of a group too small to be a scan go to `strays`. `notice` takes the
// number of the further scans' slices, and then the volume's when it is known.
Slices keepGroup(const std::vector<Slices>& groups, const Slices& kept, const QString& notice,
                 QStringList& notices, Slices& strays) {
  std::size_t scanned = 0;
  for (const Slices& group : groups) {
    if (&group == &kept) continue;
    Slices members;
    std::ranges::copy_if(group, std::back_inserter(members),
                         [](const DicomImageLocation& slice) { return !isLocalizer(slice); });
    if (members.size() >= 3) {
      scanned += members.size();
    } else {
      strays.insert(strays.end(), members.begin(), members.end());
    }
  }
  if (scanned > 0) notices << notice.arg(scanned);
  return kept;
}

}  // namespace

bool haveOneOrientation(const DicomImageLocation& a, const DicomImageLocation& b) {
  const double cosine = std::cos(std::numbers::pi / 180);
  return dot(a.rowDirection, b.rowDirection) >= cosine &&
         dot(a.columnDirection, b.columnDirection) >= cosine;
}

/// The largest group; of equally large ones the last. `strays` gets the slices of groups too small
/// to be a scan, other than scouts.
Slices groupSlicesByOrientation(const Slices& slices, QStringList& notices, Slices& strays) {
  std::vector<Slices> groups;
  for (const DicomImageLocation& slice : slices) {
    const auto group = std::ranges::find_if(
        groups, [&](const Slices& members) { return haveOneOrientation(members.front(), slice); });
    (group == groups.end() ? groups.emplace_back() : *group).push_back(slice);
  }
  const Slices& kept =
      *std::max_element(groups.rbegin(), groups.rend(),
                        [](const Slices& a, const Slices& b) { return a.size() < b.size(); });
  return keepGroup(groups, kept,
                   DicomData::tr("The series also holds %1 slices of another orientation, as of a "
                                 "further scan. They were left out: the volume is built from the "
                                 "other %2 slices."),
                   notices, strays);
}

/// The largest group; of equally large ones that whose size sorts first as a text. `strays` gets
/// the slices of groups too small to be a scan, other than scouts.
Slices groupSlicesByMatrix(const Slices& slices, QStringList& notices, Slices& strays) {
  std::map<QString, Slices> byText;
  for (const DicomImageLocation& slice : slices) {
    byText[QString("%1X%2").arg(slice.file->columns()).arg(slice.file->rows())].push_back(slice);
  }
  std::vector<Slices> groups;
  for (auto& [text, group] : byText) groups.push_back(std::move(group));
  const Slices& kept = *std::ranges::max_element(groups, {}, &Slices::size);
  return keepGroup(groups, kept,
                   DicomData::tr("The series also holds %1 slices of another size, as of a further "
                                 "scan. They were left out: the volume is built from the other %2 "
                                 "slices."),
                   notices, strays);
}

// Two scans of one visit may come under one series. A scanner that moves the table between its
// turns numbers each turn an acquisition of its own: those lie side by side and make one volume.
// Acquisitions whose slices lie among one another are scans of their own; as with the other
// groups, the largest is kept. Without a number on every slice nothing is split.
void keepOneAcquisition(Slices& slices, QStringList& notices) {
  std::map<std::int64_t, Slices> acquisitions;
  for (const DicomImageLocation& slice : slices) {
    const std::vector<double> number = slice.file->header.numbers(kAcquisitionNumber);
    if (number.size() != 1) return;
    acquisitions[std::llround(number.front())].push_back(slice);
  }
  if (acquisitions.size() < 2) return;

  const Vector3 normal = slices.front().getImagePlaneNormal();
  std::vector<Interval> extents;
  for (const auto& [number, members] : acquisitions) {
    Interval& extent = extents.emplace_back();
    for (const DicomImageLocation& slice : members) extent.include(dot(slice.position, normal));
  }
  bool amongOneAnother = false;
  for (std::size_t a = 0; a < extents.size(); ++a) {
    for (std::size_t b = a + 1; b < extents.size(); ++b) {
      const double shared =
          std::min(extents[a].end, extents[b].end) - std::max(extents[a].start, extents[b].start);
      amongOneAnother |= shared > kPositionRounding;
    }
  }
  if (!amongOneAnother) return;

  const auto kept = std::max_element(
      acquisitions.rbegin(), acquisitions.rend(),
      [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  const QString scans =
      DicomData::tr(
          "The series holds %1 acquisitions whose slices lie among one another, as "
          "scans of their own.")
          .arg(acquisitions.size());
  if (kept->second.size() < 3) {
    throw DicomError(scans + ' ' +
                     DicomData::tr("None of them makes a volume by itself. Reading aborted."));
  }
  notices << scans + ' ' +
                 DicomData::tr(
                     "The volume was built from acquisition %1 alone, of %3 slices; "
                     "the %2 slices of the others were left out.")
                     .arg(kept->first)
                     .arg(slices.size() - kept->second.size());
  slices = kept->second;
}