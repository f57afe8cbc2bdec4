#include "volume/dicom/slice_selection.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/interval.h"
#include "kernel/base/log.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/size_strays.h"
#include "volume/dicom/slice_axes.h"
#include "volume/dicom/slice_groups.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;
using Slices = std::vector<DicomImageLocation>;

/// `cause` follows on a line of its own where it is known.
[[noreturn]] void throwUnevenSpacing(const QString& cause = {}) {
  const QString uneven = DicomData::tr(
      "The z-spacing of the DICOM series is not homogen, and can not be repaired automatically. "
      "Import Aborted");
  throw DicomError(cause.isEmpty() ? uneven : uneven + "\n" + cause);
}

[[noreturn]] void throwTooFewSlices(const QString& cause = {}) {
  const QString tooFew =
      DicomData::tr("There are not enough slices to constitute a volume. Reading aborted.");
  throw DicomError(cause.isEmpty() ? tooFew : tooFew + "\n" + cause);
}

// Some exporters give every slice one position: the slices are there, but not where they lie.
[[noreturn]] void throwTooFewPlaces(std::size_t slices, std::size_t places) {
  const QString where =
      places == 1 ? DicomData::tr("The %1 slices of this series all lie at one place").arg(slices)
                  : DicomData::tr("The %1 slices of this series lie at only %2 places")
                        .arg(slices)
                        .arg(places);
  throw DicomError(where + DicomData::tr(": their positions do not set them apart, so they make no "
                                         "volume. Reading aborted."));
}

/// Nothing when the header gives none. It is negative for frames that run against their normal.
std::optional<double> statedSliceSpacing(const DicomFile& file) {
  for (const DicomTag tag : {kSpacingBetweenSlices, kSliceThickness}) {
    const double value =
        file.header.functionalGroup(kPixelMeasures, 0).number(tag, file.header.number(tag, 0));
    if (std::abs(value) > 1e-4 && std::abs(value) < 1e3) return value;
  }
  return std::nullopt;
}

/// The file's name, or its path below `folder` where one is given.
QString nameOf(const DicomImageLocation& slice, const QDir* folder = nullptr) {
  const QFileInfo path(QString::fromStdString(slice.file->path));
  const QString file =
      folder ? QDir::toNativeSeparators(folder->relativeFilePath(path.absoluteFilePath()))
             : path.fileName();
  return slice.file->frames() > 1 ? DicomData::tr("%1, frame %2").arg(file).arg(slice.frame + 1)
                                  : file;
}

/// Two slices, each named by its file in `pair`. Two files of one name, as a copy in another
/// folder has, are named by their paths below the folder that holds both.
QString namedPair(const QString& pair, const DicomImageLocation& a, const DicomImageLocation& b) {
  QString first = nameOf(a), second = nameOf(b);
  if (first == second && a.file != b.file) {
    const auto foldersOf = [](const DicomImageLocation& slice) {
      return QFileInfo(QString::fromStdString(slice.file->path)).absolutePath().split('/');
    };
    const QStringList from = foldersOf(a), to = foldersOf(b);
    int shared = 0;
    while (shared < std::min(from.size(), to.size()) && from[shared] == to[shared]) ++shared;
    const QDir both(from.mid(0, shared).join('/') + '/');
    first = nameOf(a, &both);
    second = nameOf(b, &both);
  }
  return pair.arg(first, second);
}

QString listed(const QStringList& names) { return listedNames(names); }

bool onOneGrid(const DicomImageLocation& a, const DicomImageLocation& b) {
  const auto spacingOf = [](const DicomImageLocation& slice) {
    return readPixelSpacing(*slice.file, slice.frame).value_or(std::array{0.0, 0.0});
  };
  const auto spacing = spacingOf(a), other = spacingOf(b);
  return a.file->columns() == b.file->columns() && a.file->rows() == b.file->rows() &&
         std::abs(other[0] - spacing[0]) <= 1e-4 && std::abs(other[1] - spacing[1]) <= 1e-4 &&
         haveOneOrientation(a, b);
}

// The user can take out a slice that does not fit: it is named, measured against the grid that
// most slices share, so that an odd first slice does not blame all the others.
void checkOneGrid(const Slices& slices) {
  if (std::ranges::all_of(slices, [&](const auto& s) { return onOneGrid(slices.front(), s); })) {
    return;
  }
  std::vector<std::pair<const DicomImageLocation*, int>> grids;
  for (const DicomImageLocation& slice : slices) {
    const auto grid =
        std::ranges::find_if(grids, [&](const auto& g) { return onOneGrid(*g.first, slice); });
    if (grid == grids.end()) {
      grids.emplace_back(&slice, 1);
    } else {
      ++grid->second;
    }
  }
  const DicomImageLocation& common =
      *std::ranges::max_element(grids, {}, &std::pair<const DicomImageLocation*, int>::second)
           ->first;
  QStringList odd;
  for (const DicomImageLocation& slice : slices) {
    if (!onOneGrid(common, slice)) {
      odd << nameOf(slice);
    }
  }
  throw DicomError(DicomData::tr("The xy resolution of the slices is not constant over all "
                                 "slices. The reading process is canceled because of safety "
                                 "reasons") +
                   "\n" + listed(odd));
}

/// Whether two frames at one place give the volume the same slice, as copies of one file do.
bool holdOneImage(const DicomImageLocation& a, const DicomImageLocation& b) {
  if (a.file == b.file && a.frame == b.frame) return true;
  const auto greyValuesOf = [](const DicomImageLocation& slice) {
    std::vector<std::int16_t> values(static_cast<std::size_t>(slice.file->columns()) *
                                     slice.file->rows());
    try {
      readDicomFrame(*slice.file, slice.frame, values);
    } catch (const DicomError& error) {
      throw DicomError(error.reason() + "\n" + nameOf(slice));
    }
    return values;
  };
  return greyValuesOf(a) == greyValuesOf(b);
}

/// Where more than one slice lies at a place.
struct SharedPlaces {
  QStringList copies;  ///< Those that hold the image of the slice kept there.
  QStringList others;  ///< Those that hold another image.
};

/// Sorts along the normal and keeps one slice a position. Returns the slices' distances along the
/// normal.
std::vector<double> sortSlicesByPosition(Slices& slices, SharedPlaces& shared) {
  const Vector3 normal = slices.front().getImagePlaneNormal();
  const auto distanceOf = [&](const DicomImageLocation& s) { return dot(s.position, normal); };
  std::ranges::stable_sort(slices, {}, distanceOf);

  Slices kept;
  std::vector<double> distances;
  for (const DicomImageLocation& slice : slices) {
    if (kept.empty() || distanceOf(slice) - distances.back() > kPositionRounding) {
      kept.push_back(slice);
      distances.push_back(distanceOf(slice));
    } else if (holdOneImage(kept.back(), slice)) {
      // Each file once, however often it was chosen.
      if (slice.file != kept.back().file) {
        shared.copies << namedPair(DicomData::tr("%1, the same as %2"), slice, kept.back());
      }
    } else {
      shared.others << namedPair(DicomData::tr("%1, at the place of %2"), slice, kept.back());
    }
  }
  slices = std::move(kept);
  return distances;
}

QString copiesNotice(const QStringList& copies) {
  const QString count =
      copies.size() == 1 ? DicomData::tr("Left out 1 file that holds the same slice as another.")
                         : DicomData::tr("Left out %1 files that hold the same slices as others.")
                               .arg(copies.size());
  return count + "\n" + listed(copies);
}

// Which of two images at one place belongs to the volume cannot be known, and a volume of the one
// that sorts first would mix two scans where the series holds two.
[[noreturn]] void throwImagesAtOnePlace(const QStringList& others) {
  const QString where =
      others.size() == 1
          ? DicomData::tr(
                "1 slice of this series lies at the place of another, but holds another "
                "image")
          : DicomData::tr(
                "%1 slices of this series lie at the places of others, but hold other "
                "images")
                .arg(others.size());
  throw DicomError(where +
                   DicomData::tr(": the series may hold more than one scan, and which of them "
                                 "belongs to the volume cannot be known. Reading aborted.") +
                   "\n" + listed(others));
}

/// Two gaps between slices that differ by no more than positions are rounded to are one spacing.
bool sameSpacing(double a, double b) {
  return std::abs(a - b) <= std::clamp(std::min(a, b) / 10, kPositionRounding, 0.05);
}

/// For slices in ascending order of their distances: the spacings found between them, and the
/// longest run of evenly spaced ones, which a folder of their own would import.
QString unevenSpacingCause(const Slices& slices, const std::vector<double>& distances) {
  std::vector<double> spacings;
  std::size_t runStart = 0, runLength = 1, bestStart = 0, bestLength = 1;
  for (std::size_t i = 1; i < distances.size(); ++i) {
    const double gap = distances[i] - distances[i - 1];
    if (std::ranges::none_of(spacings, [gap](double known) { return sameSpacing(known, gap); }))
      spacings.push_back(gap);
    const bool continues = runLength > 1 && sameSpacing(gap, distances[i - 1] - distances[i - 2]);
    if (!continues) runStart = i - 1, runLength = 1;
    if (++runLength > bestLength) bestStart = runStart, bestLength = runLength;
  }
  std::ranges::sort(spacings);
  constexpr std::size_t kNamed = 4;
  QStringList named;
  for (std::size_t i = 0; i < std::min(spacings.size(), kNamed); ++i)
    named << QString::number(spacings[i], 'f', 2);
  QString listed = named.size() > 1
                       ? DicomData::tr("%1 and %2")
                             .arg(QStringList(named.mid(0, named.size() - 1)).join(", "))
                             .arg(named.back())
                       : named.value(0);
  if (spacings.size() > kNamed) listed = DicomData::tr("%1, among others,").arg(listed);
  QString cause = DicomData::tr("Its slices lie %1 mm apart.").arg(listed);
  if (bestLength >= 3) {
    const std::size_t last = bestStart + bestLength - 1;
    cause += " " + DicomData::tr(
                       "The %1 slices from %2 to %3 lie evenly, %4 mm apart: copied "
                       "into a folder of their own, they import as a volume.")
                       .arg(bestLength)
                       .arg(nameOf(slices[bestStart]), nameOf(slices[last]))
                       .arg((distances[last] - distances[bestStart]) /
                                static_cast<double>(bestLength - 1),
                            0, 'f', 2);
  } else {
    cause += " " + DicomData::tr("No three slices in a row lie evenly.");
  }
  return cause;
}

/// For ascending distances, the number of steps from the first to each, if all lie on one grid.
std::vector<std::int64_t> stepsOnGrid(const Slices& slices, const std::vector<double>& distances) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < distances.size(); ++i)
    gaps.push_back(distances[i] - distances[i - 1]);

  // The mean of the single steps is far more exact than any one of them.
  const double smallest = std::ranges::min(gaps);
  double sum = 0;
  int singleSteps = 0;
  for (const double gap : gaps) {
    if (gap < 1.5 * smallest) sum += gap, ++singleSteps;
  }
  std::vector<std::int64_t> steps{0};
  for (const double gap : gaps)
    steps.push_back(steps.back() + std::llround(gap * singleSteps / sum));

  const double step = (distances.back() - distances.front()) / static_cast<double>(steps.back());
  const double tolerance = std::clamp(step / 10, kPositionRounding, 0.05);
  for (std::size_t i = 0; i < distances.size(); ++i) {
    const double expected = distances.front() + step * static_cast<double>(steps[i]);
    // Evenly spreading the error of one stray slice must not hide it.
    const bool gapFits =
        i == 0 ||
        std::abs(gaps[i - 1] - step * static_cast<double>(steps[i] - steps[i - 1])) <= tolerance;
    if (std::abs(distances[i] - expected) > tolerance || !gapFits)
      throwUnevenSpacing(unevenSpacingCause(slices, distances));
  }
  return steps;
}

void warnAboutSize(const Slices& slices, QStringList& warnings) {
  const DicomFile& file = *slices.front().file;
  const std::uint64_t pixels = slices.size() * file.columns() * file.rows();
  if (pixels > 1u << 30) {
    warnings << DicomData::tr(
        "DICOM data exceeds 1024 MB, this may significantly slow the software performance and you "
        "may experience a longer wait while saving.");
  } else if (pixels > 1u << 29) {
    warnings << DicomData::tr(
        "DICOM data exceeds 512 MB, this may slow the software performance and you may experience "
        "a longer wait while saving.");
  }
}

// A part of the series whose slices all lie a whole number of steps apart, and the same number,
// holds no missing slices: it was taken at a coarser step, as where the slices of two scans lie
// among one another. Empty slices put between them would make a striped volume.
void checkOneStep(const std::vector<std::int64_t>& steps, std::size_t first, double step) {
  constexpr int kCoarseGaps = 3;
  int run = 0;
  for (std::size_t i = first + 1; i < steps.size(); ++i) {
    const std::int64_t gap = steps[i] - steps[i - 1];
    run = gap < 2 ? 0 : i > first + 1 && gap == steps[i - 1] - steps[i - 2] ? run + 1 : 1;
    if (run == kCoarseGaps) {
      throwUnevenSpacing(DicomData::tr("Its slices lie %1 mm apart in one part and %2 mm apart in "
                                       "another, as where the slices of two scans lie among one "
                                       "another.")
                             .arg(step, 0, 'f', 2)
                             .arg(static_cast<double>(gap) * step, 0, 'f', 2));
    }
  }
}

SliceStack stackByPosition(Slices slices, const Slices& strays, const Slices& sizeStrays) {
  SharedPlaces shared;
  const std::vector<double> distances = sortSlicesByPosition(slices, shared);
  const std::size_t images = slices.size() + shared.others.size();
  if (slices.size() < 3) {
    if (images >= 3) throwTooFewPlaces(images, slices.size());
    throwTooFewSlices(shared.copies.isEmpty() ? QString() : copiesNotice(shared.copies));
  }
  if (!shared.others.isEmpty()) throwImagesAtOnePlace(shared.others);
  const std::vector<std::int64_t> steps = stepsOnGrid(slices, distances);

  // Lone slices in front of the first two neighbours are no part of the volume.
  QStringList dropped;
  std::size_t first = 0;
  while (first + 2 < steps.size() && steps[first + 1] - steps[first] > 1) ++first;
  for (std::size_t i = 0; i < first; ++i) dropped << nameOf(slices[i]);
  const std::int64_t length = steps.back() - steps[first];
  const std::int64_t present = std::ssize(slices) - static_cast<std::int64_t>(first);
  const std::int64_t missing = length + 1 - present;
  // Any positions lie on a grid that is fine enough.
  if (missing > present) throwUnevenSpacing(unevenSpacingCause(slices, distances));

  SliceStack stack;
  stack.spacing[2] = (distances.back() - distances[first]) / static_cast<double>(length);
  checkOneStep(steps, first, stack.spacing[2]);
  stack.slices.resize(length + 1);
  for (std::size_t i = first; i < slices.size(); ++i)
    stack.slices[steps[i] - steps[first]] = slices[i];

  // A place may hold a stray of each kind: it is one place all the same.
  std::set<std::int64_t> leftOutPlaces =
      noteOrientationStrays(strays, stack, distances[first], stack.warnings);
  leftOutPlaces.merge(noteSizeStrays(sizeStrays, stack, distances[first], stack.warnings));
  const auto leftOut = std::ssize(leftOutPlaces);
  if (missing > leftOut) {
    stack.warnings << DicomData::tr("Inserted %1 missing (empty) slices ").arg(missing - leftOut);
  }
  if (!shared.copies.isEmpty()) stack.warnings << copiesNotice(shared.copies);
  if (!dropped.isEmpty()) {
    stack.warnings << (dropped.size() == 1
                           ? DicomData::tr("Left out 1 slice that lies apart from the rest.")
                           : DicomData::tr("Left out %1 slices that lie apart from the rest.")
                                 .arg(dropped.size())) +
                          "\n" + listed(dropped);
  }
  if (missing > 0 || first > 0) warnAboutSize(slices, stack.warnings);
  return stack;
}

/// For frames without positions, whose order can be trusted only in one file or a very few.
SliceStack stackInGivenOrder(Slices slices, std::size_t files, const Slices& sizeStrays) {
  if (files > 3) {
    throw DicomError(DicomData::tr(
        "The relative spacing of the images could be not found within the series. The reading "
        "process is canceled because of safety reasons."));
  }
  SliceStack stack;
  const double stated = statedSliceSpacing(*slices.front().file).value_or(0);
  if (stated < 0) std::ranges::reverse(slices);
  stack.spacing[2] = std::abs(stated);
  stack.slices = std::move(slices);
  noteSizeStrays(sizeStrays, stack, std::nullopt, stack.warnings);
  // Laid as head-first axial slices, such a volume looks as right as any other: where the patient's
  // sides lie is a guess, and the user must know it.
  const DicomImageLocation& first = stack.slices.front();
  if (!readSliceAxes(*first.file, first.frame)) {
    stack.warnings << DicomData::tr(
        "The DICOM data does not say how its slices lie in the patient. They were laid as axial "
        "slices, one above the other in the order stored, with the patient's left towards the "
        "right of each image and the back towards its bottom. The patient's left and right, front "
        "and back, or top and bottom may be exchanged: check them before planning.");
  }
  return stack;
}

/// This model leaves out its pixel spacing; its voxels are cubes.
bool hasCubicVoxels(const DicomDataSet& header) {
  return header.text(kManufacturer) == "Planmeca" && header.text(kModality) == "CT" &&
         header.text(kModelName) == "ProMax";
}

void completeSpacing(SliceStack& stack) {
  const DicomImageLocation& first = stack.slices.front();
  auto& [x, y, z] = stack.spacing;
  auto inPlane = readPixelSpacing(*first.file, first.frame);
  if (!inPlane && z > 0 && hasCubicVoxels(first.file->header)) inPlane = {z, z};
  if (!inPlane || z == 0) {
    stack.warnings << DicomData::tr(
        "The DICOM data does not state the size of its voxels. Lengths and angles in this volume "
        "are not true: do not plan on it.");
  }
  x = inPlane ? (*inPlane)[0] : 1;
  y = inPlane ? (*inPlane)[1] : 1;
  // So far off that nobody takes it for true.
  if (z == 0) z = 100 * std::max(x, y);
}

void listSlices(const Slices& slices) {
  for (const DicomImageLocation& slice : slices) {
    logfile::diagnostics() << "iloc.getImagePlaneNormal()=" << slice.getImagePlaneNormal()
                           << " upper left=" << slice.position << " image size="
                           << std::int64_t{slice.file->columns()} * slice.file->rows()
                           << " filename=" << slice.file->path << '\n';
  }
}

}  // namespace

QString sliceFileName(const DicomImageLocation& slice) { return nameOf(slice); }

QString listedNames(QStringList names) {
  constexpr int kNamed = 5;
  if (names.size() > kNamed) names = names.mid(0, kNamed) << "...";
  return names.join('\n');
}

Vector3 DicomImageLocation::getImagePlaneNormal() const {
  return cross(rowDirection, columnDirection).normalized();
}

std::optional<std::array<Vector3, 2>> readSliceAxes(const DicomFile& file, int frame) {
  const auto axes =
      file.header.functionalGroup(kPlaneOrientation, frame).numbers(kImageOrientation);
  if (axes.size() != 6) return std::nullopt;
  const Vector3 row(&axes[0]), column(&axes[3]);
  if (std::abs(dot(row, row) - 1) > 0.05 || std::abs(dot(column, column) - 1) > 0.05 ||
      std::abs(dot(row, column)) > 0.01) {
    return std::nullopt;
  }
  return std::array{row.normalized(), column.normalized()};
}

DicomImageLocation readDicomImageLocation(const DicomFile& file, int frame) {
  DicomImageLocation location;
  location.file = &file;
  location.frame = frame;

  const auto axes = readSliceAxes(file, frame);
  if (!axes) return location;
  location.rowDirection = (*axes)[0];
  location.columnDirection = (*axes)[1];

  const DicomDataSet& header = file.header;
  const DicomDataSet& plane = header.functionalGroup(kPlanePosition, frame);
  const auto position = plane.numbers(kImagePosition);
  if (position.size() != 3 ||
      std::ranges::any_of(position, [](double v) { return std::abs(v) > 1e6; })) {
    return location;
  }
  location.position = Vector3(position.data());

  const DicomDataSet* ownGroups = header.item(kPerFrameGroups, frame);
  if (file.frames() > 1 && !(ownGroups && ownGroups->item(kPlanePosition))) {
    // One position serves all frames.
    const auto spacing = statedSliceSpacing(file);
    if (!spacing) return location;
    location.position += location.getImagePlaneNormal() * (frame * *spacing);
  }
  location.valid = true;
  return location;
}

SliceStack selectSlices(std::span<const DicomFile> files, bool dropStrangers) {
  // A dose grid comes in frames like a CT, but its values are doses, not densities.
  if (std::ranges::any_of(
          files, [](const DicomFile& file) { return file.header.text(kModality) == "RTDOSE"; })) {
    throw DicomError(DicomData::tr(
        "The chosen DICOM files hold a radiation dose, not an image of the patient. Reading "
        "aborted."));
  }
  Slices slices;
  std::size_t imageFiles = 0;
  for (const DicomFile& file : files) {
    imageFiles += file.frames() > 0;
    for (int frame = 0; frame < file.frames(); ++frame) {
      slices.push_back(readDicomImageLocation(file, frame));
    }
  }
  // Plans, structure sets and reports come in series of their own.
  if (slices.empty()) {
    throw DicomError(DicomData::tr("The chosen DICOM files hold no image. Reading aborted."));
  }

  checkOnePatient(slices);

  const bool located = std::ranges::any_of(slices, &DicomImageLocation::valid);
  if (located) std::erase_if(slices, [](const DicomImageLocation& slice) { return !slice.valid; });
  QStringList notices;
  Slices strays, sizeStrays;
  if (dropStrangers) {
    keepOneFrameOfReference(slices, notices);
    slices =
        groupSlicesByMatrix(groupSlicesByOrientation(slices, notices, strays), notices, sizeStrays);
  }
  QStringList laid;
  std::vector<TurnedSlice> turned;
  if (located) layOnCommonAxes(slices, laid, turned);
  if (isDeveloperMode()) listSlices(slices);
  checkOneGrid(slices);
  if (located && dropStrangers) keepOneAcquisition(slices, notices);

  SliceStack stack = located ? stackByPosition(std::move(slices), strays, sizeStrays)
                             : stackInGivenOrder(std::move(slices), imageFiles, sizeStrays);
  if (stack.slices.size() < 3) throwTooFewSlices();
  // The notices end with the count of the slices that the volume is built from, which is known
  // only now that copies and strays are out.
  const auto built = std::ranges::count_if(
      stack.slices, [](const DicomImageLocation& slice) { return slice.file != nullptr; });
  for (QString& notice : notices) notice = notice.arg(built);
  stack.warnings = notices + laid + stack.warnings;
  stack.turnedAboutFirstPixel = std::move(turned);
  completeSpacing(stack);
  return stack;
}
