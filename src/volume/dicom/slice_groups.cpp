#include "volume/dicom/slice_groups.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "kernel/base/interval.h"
#include "volume/dicom/charset.h"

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

/// A patient as a header names them. Some writers end a name with empty components, which name
/// no one else.
struct NamedPatient {
  QString id;
  QString name;
  std::size_t slices = 0;
};

NamedPatient patientNamedBy(const DicomDataSet& header) {
  QString name = decodeDicomElement(header, kPatientName).value_or(QString()).trimmed();
  while (name.endsWith('^') || name.endsWith(' ')) name.chop(1);
  return {decodeDicomElement(header, kPatientId).value_or(QString()).trimmed(), name};
}

// What a slice leaves out does not tell against the others, nor does the case of a name's
// letters, which writers change: "DOE^JANE" and "Doe^Jane" are one patient.
bool namesOnePatient(const NamedPatient& a, const NamedPatient& b) {
  const auto agree = [](const QString& x, const QString& y, Qt::CaseSensitivity sensitivity) {
    return x.isEmpty() || y.isEmpty() || x.compare(y, sensitivity) == 0;
  };
  return agree(a.id, b.id, Qt::CaseSensitive) && agree(a.name, b.name, Qt::CaseInsensitive);
}

QString describedPatient(const NamedPatient& patient) {
  const QString name = patient.name.isEmpty() ? DicomData::tr("no name") : patient.name;
  const QString slices = QString::number(patient.slices);
  // In one pass, so that a name that holds "%2" stays as it is.
  return patient.id.isEmpty() ? DicomData::tr("%1, without an ID: %2 slices").arg(name, slices)
                              : DicomData::tr("%1, ID %2: %3 slices").arg(name, patient.id, slices);
}

/// A UID holds digits and dots alone; that keeps a damaged one from taking part in a message's
/// arguments.
QString frameOfReferenceOf(const DicomImageLocation& slice) {
  std::string uid = slice.file->header.text(kFrameOfReferenceUid).value_or("");
  std::erase_if(uid, [](char c) { return (c < '0' || c > '9') && c != '.'; });
  return QString::fromStdString(uid);
}

}  // namespace

void checkOnePatient(const Slices& slices) {
  std::vector<NamedPatient> patients;
  for (const DicomImageLocation& slice : slices) {
    const NamedPatient named = patientNamedBy(slice.file->header);
    auto patient = std::ranges::find_if(
        patients, [&](const NamedPatient& known) { return namesOnePatient(known, named); });
    if (patient == patients.end()) patient = patients.insert(patients.end(), named);
    if (patient->id.isEmpty()) patient->id = named.id;
    if (patient->name.isEmpty()) patient->name = named.name;
    ++patient->slices;
  }
  if (patients.size() < 2) return;
  QStringList named;
  for (const NamedPatient& patient : patients) named << describedPatient(patient);
  throw DicomError(DicomData::tr("The slices of this series name %1 patients. A volume of them "
                                 "would be no one's scan. Reading aborted.")
                       .arg(patients.size()) +
                   "\n" + listedNames(named));
}

void keepOneFrameOfReference(Slices& slices, QStringList& notices) {
  std::vector<std::pair<QString, Slices>> frames;
  for (const DicomImageLocation& slice : slices) {
    const QString uid = frameOfReferenceOf(slice);
    auto frame = std::ranges::find(frames, uid, &std::pair<QString, Slices>::first);
    if (frame == frames.end()) frame = frames.insert(frames.end(), {uid, {}});
    frame->second.push_back(slice);
  }
  const auto stated =
      std::ranges::count_if(frames, [](const auto& f) { return !f.first.isEmpty(); });
  if (stated < 2) return;
  // Some anonymisers give every file a new frame of reference: frames that no two slices share
  // part nothing, and the other checks of the series still hold.
  const bool shared = std::ranges::any_of(
      frames, [](const auto& f) { return !f.first.isEmpty() && f.second.size() > 1; });
  if (!shared) {
    notices << DicomData::tr(
        "Every slice of the series names a frame of reference of its own, as some anonymising "
        "programs write them: the slices were taken as one scan, of %1 slices.");
    return;
  }

  // Of equally large ones the first.
  const auto kept = std::ranges::max_element(
      frames, [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  std::size_t others = 0;
  for (const auto& [uid, members] : frames) {
    if (&members != &kept->second)
      others += std::ranges::count_if(members, std::not_fn(isLocalizer));
  }
  Slices keptSlices = kept->second;
  // A scout in a frame of its own goes without a word, as it does in an orientation of its own.
  if (others > 0) {
    const QString held =
        DicomData::tr(
            "The series holds slices in %1 frames of reference, as scans of their own "
            "do: places in one frame cannot be compared with those in another.")
            .arg(frames.size());
    if (keptSlices.size() < 3) {
      throw DicomError(held + ' ' +
                       DicomData::tr("None of them makes a volume by itself. Reading aborted."));
    }
    const QString uid = kept->first.isEmpty() ? DicomData::tr("(none stated)") : kept->first;
    notices << held + ' ' +
                   DicomData::tr(
                       "The %1 slices in the others were left out: the volume was "
                       "built from those in frame %2 alone, %3 slices.")
                       .arg(others)
                       .arg(uid);
  }
  slices = std::move(keptSlices);
}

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