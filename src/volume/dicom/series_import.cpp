#include "volume/dicom/series_import.h"

#include <vtkImageData.h>

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>

#include "kernel/base/interval.h"
#include "kernel/base/parallel.h"
#include "volume/dicom/charset.h"
#include "volume/dicom/lossy_compression.h"
#include "volume/dicom/patient_axes.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/series_notices.h"
#include "volume/dicom/slice_rescale.h"
#include "volume/dicom/slice_selection.h"
#include "volume/dicom/tag_dump.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;
using Shift = std::array<double, 2>;

struct Cancelled {};

/// Grey values that lay beyond 16 bits and were held at their ends, of all slices.
using CutCount = std::atomic<std::size_t>;

/// The box that the stack fills, along its own axes: row, column and normal.
struct StackBox {
  std::array<Vector3, 3> axes;
  std::array<int, 3> size{};
  Vector3 corner;
  /// How many pixels each slice lies from the box's edge; empty when all lie above one another.
  std::vector<Shift> shifts;
};

/// How far the slices stray sideways, back and forth, from a straight line through the stack, in
/// millimetres: the width of the narrowest band about such a line that holds all their shifts,
/// along rows or along columns, whichever is the larger.
double sidewaysStray(const std::vector<Shift>& shifts, const SliceStack& stack) {
  double largest = 0;
  for (int axis = 0; axis < 2; ++axis) {
    const auto widthAlong = [&](double slope) {
      Interval strays;
      for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (stack.slices[i].valid) strays.include(shifts[i][axis] - slope * static_cast<double>(i));
      }
      return strays.length();
    };
    // The width is convex in the slope, and least at the slope between two slices, which is no
    // steeper than the shifts' whole spread.
    double high = widthAlong(0), low = -high;
    for (int step = 0; step < 100; ++step) {
      const double a = low + (high - low) / 3, b = high - (high - low) / 3;
      if (widthAlong(a) < widthAlong(b)) {
        high = b;
      } else {
        low = a;
      }
    }
    largest = std::max(largest, widthAlong((low + high) / 2) * stack.spacing[axis]);
  }
  return largest;
}

/// The middle of `values`, which it reorders; nothing for none.
std::optional<double> medianOf(std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  const auto half = values.begin() + std::ssize(values) / 2;
  std::nth_element(values.begin(), half, values.end());
  return *half;
}

/// The slices that lie off the line of most of the others by more than `tolerance` millimetres,
/// as one whose stated corner was kept while its directions were damaged. The line is the median
/// of the slopes between every two slices: the narrowest band about them all tilts towards one
/// moved slice at an end of the stack, and would find half the sound ones off it.
QStringList slicesOffTheLine(const std::vector<Shift>& shifts, const SliceStack& stack,
                             double tolerance) {
  std::vector<std::size_t> valid;
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    if (stack.slices[i].valid) valid.push_back(i);
  }
  Shift slopes{}, middle{};
  for (int axis = 0; axis < 2; ++axis) {
    std::vector<double> pairs;
    for (std::size_t a = 0; a < valid.size(); ++a) {
      for (std::size_t b = a + 1; b < valid.size(); ++b) {
        pairs.push_back((shifts[valid[b]][axis] - shifts[valid[a]][axis]) /
                        static_cast<double>(valid[b] - valid[a]));
      }
    }
    std::vector<double> residues;
    slopes[axis] = medianOf(pairs).value_or(0);
    for (const std::size_t i : valid) {
      residues.push_back(shifts[i][axis] - slopes[axis] * static_cast<double>(i));
    }
    const std::optional<double> median = medianOf(residues);
    if (!median) return {};
    middle[axis] = *median;
  }
  QStringList names;
  for (const std::size_t i : valid) {
    if (!stack.slices[i].file) continue;
    for (int axis = 0; axis < 2; ++axis) {
      const double residue = shifts[i][axis] - slopes[axis] * static_cast<double>(i);
      if (std::abs(residue - middle[axis]) * stack.spacing[axis] > tolerance) {
        names << sliceFileName(stack.slices[i]);
        break;
      }
    }
  }
  return names;
}

// A slice whose first pixel lies in line with the others' while its rows and columns are turned
// against theirs was laid on their axes about its middle, and so lies off their line. That is no
// second scan: the slice's stated orientation is damaged, and the refusal says so where such
// slices are all that lie off the line.
std::optional<QString> turnedRefusal(const std::vector<TurnedSlice>& turned,
                                     const QStringList& off) {
  QStringList named;
  double largest = 0;
  for (const TurnedSlice& slice : turned) {
    named << DicomData::tr("%1: %2 degrees").arg(slice.name).arg(slice.degrees, 0, 'f', 2);
    largest = std::max(largest, slice.degrees);
  }
  const bool allTurned = std::ranges::all_of(off, [&](const QString& name) {
    return std::ranges::any_of(turned,
                               [&](const TurnedSlice& slice) { return slice.name == name; });
  });
  if (turned.empty() || !allTurned) return std::nullopt;
  const QString reason =
      turned.size() == 1
          ? DicomData::tr(
                "1 slice of this series lies turned by %1 degrees against the others "
                "about its first pixel, which lies in line with theirs. No scanner "
                "turns one slice of a stack: its stated orientation is damaged, and "
                "where its pixels lie cannot be known. Reading aborted.")
                .arg(largest, 0, 'f', 2)
          : DicomData::tr(
                "%1 slices of this series lie turned by up to %2 degrees against the "
                "others about their first pixels, which lie in line with theirs. No "
                "scanner turns single slices of a stack: their stated orientations "
                "are damaged, and where their pixels lie cannot be known. Reading "
                "aborted.")
                .arg(turned.size())
                .arg(largest, 0, 'f', 2);
  return reason + '\n' + listedNames(named);
}

/// A tilted gantry moves every slice sideways against the one before, all by one amount. The box
/// then grows to take them all in their true places. Slices moved back and forth are not one scan.
void allowForShear(StackBox& box, SliceStack& stack) {
  std::vector<Shift> shifts(stack.slices.size());
  std::array<Interval, 2> ranges;
  for (std::size_t k = 0; k < shifts.size(); ++k) {
    for (int axis = 0; axis < 2 && stack.slices[k].valid; ++axis) {
      shifts[k][axis] =
          dot(stack.slices[k].position - box.corner, box.axes[axis]) / stack.spacing[axis];
      ranges[axis].include(shifts[k][axis]);
    }
  }
  const double drift =
      std::hypot(ranges[0].length() * stack.spacing[0], ranges[1].length() * stack.spacing[1]);
  if (drift < 0.05) return;

  const double height = (box.size[2] - 1) * stack.spacing[2];
  if (drift > height || std::max(ranges[0].length(), ranges[1].length()) > 65'535) {
    throw DicomError(DicomData::tr("The slices do not lie above one another. Reading aborted."));
  }
  // Beyond the rounding of the stored positions.
  constexpr double kStraightLine = 0.1;
  // The figure is the stray alone: the drift of a tilt beneath it is no part of it.
  if (const double stray = sidewaysStray(shifts, stack); stray > kStraightLine) {
    const QStringList off = slicesOffTheLine(shifts, stack, kStraightLine);
    if (const auto turned = turnedRefusal(stack.turnedAboutFirstPixel, off)) {
      throw DicomError(*turned);
    }
    QString reason = DicomData::tr(
                         "The slices of this series lie shifted sideways against one "
                         "another by up to %1 mm, back and forth, which no tilted "
                         "gantry does: the series may hold more than one scan, or "
                         "slices whose stated place or orientation is damaged. Reading "
                         "aborted.")
                         .arg(stray, 0, 'f', 2);
    if (!off.isEmpty() && off.size() * 2 < std::ssize(stack.slices)) {
      reason += '\n' + DicomData::tr("Off the line of the others:") + '\n' + listedNames(off);
    }
    throw DicomError(reason);
  }
  for (int axis = 0; axis < 2; ++axis) {
    const double start = std::floor(ranges[axis].start + 1e-3);
    box.size[axis] += static_cast<int>(std::ceil(ranges[axis].end - 1e-3) - start);
    box.corner += box.axes[axis] * (start * stack.spacing[axis]);
    for (Shift& shift : shifts) shift[axis] -= start;
  }
  box.shifts = std::move(shifts);
  stack.warnings << DicomData::tr(
                        "The series was taken with the gantry tilted by %1 degrees. Its slices "
                        "were shifted into their true places.")
                        .arg(std::atan2(drift, height) * 180 / std::numbers::pi, 0, 'f', 1);
}

StackBox boxOf(SliceStack& stack) {
  const DicomImageLocation& first = stack.slices.front();
  StackBox box{{first.rowDirection, first.columnDirection, first.getImagePlaneNormal()},
               {first.file->columns(), first.file->rows(), static_cast<int>(stack.slices.size())},
               first.position,
               {}};
  allowForShear(box, stack);
  return box;
}

/// Where the box's voxels go in the volume. Axes are only exchanged and reversed, as `turn` says,
/// and the box keeps its middle.
struct Placement {
  VoxelGrid grid;
  std::ptrdiff_t first = 0;
  std::array<std::ptrdiff_t, 3> strides{};  ///< By the box's axes.
};

Placement placementOf(const StackBox& box, const std::array<double, 3>& spacing,
                      const StackTurn& turn) {
  Placement placement;
  VoxelGrid& grid = placement.grid;
  for (int axis = 0; axis < 3; ++axis) {
    grid.size[turn.order[axis]] = box.size[axis];
    grid.spacing[turn.order[axis]] = spacing[axis];
  }
  const std::array<std::ptrdiff_t, 3> strides{1, grid.size[0],
                                              static_cast<std::ptrdiff_t>(grid.sliceVoxels())};
  Vector3 offCentre(0, 0, 0);
  for (int axis = 0; axis < 3; ++axis) {
    const int patient = turn.order[axis];
    placement.strides[axis] = turn.reversed[axis] ? -strides[patient] : strides[patient];
    if (turn.reversed[axis]) placement.first += (box.size[axis] - 1) * strides[patient];
    const double half = (box.size[axis] - 1) * spacing[axis] / 2;
    offCentre += box.axes[axis] * half;
    offCentre[patient] -= turn.reversed[axis] ? -half : half;
  }
  // The first voxel's place once the box lies along the patient's axes about its middle.
  Vector3 origin = box.corner + offCentre;
  for (int axis = 0; axis < 3; ++axis) {
    if (turn.reversed[axis]) origin[turn.order[axis]] -= (box.size[axis] - 1) * spacing[axis];
  }
  grid.origin = {origin[0], origin[1], origin[2]};
  return placement;
}

/// Runs `work` and puts the file's name to its complaint.
template <class Work>
void blaming(const DicomFile& file, const Work& work) {
  try {
    work();
  } catch (const DicomError& error) {
    throw DicomError(error.reason() + "\n" +
                     QFileInfo(QString::fromStdString(file.path)).fileName());
  }
}

std::vector<std::int16_t> shifted(const std::vector<std::int16_t>& pixels, const DicomFile& file,
                                  const StackBox& box, const Shift& shift) {
  const int columns = file.columns(), rows = file.rows();
  const auto at = [&](int i, int j) -> double {
    const bool inside = i >= 0 && i < columns && j >= 0 && j < rows;
    return inside ? pixels[static_cast<std::size_t>(j) * columns + i] : kAirGrey;
  };
  const int di = static_cast<int>(std::ceil(shift[0])), dj = static_cast<int>(std::ceil(shift[1]));
  const double u = di - shift[0], v = dj - shift[1];
  std::vector<std::int16_t> result;
  for (int j = -dj; j < box.size[1] - dj; ++j) {
    for (int i = -di; i < box.size[0] - di; ++i) {
      result.push_back(toVoxel(std::round(std::lerp(
          std::lerp(at(i, j), at(i + 1, j), u), std::lerp(at(i, j + 1), at(i + 1, j + 1), u), v))));
    }
  }
  return result;
}

std::vector<std::int16_t> readSlice(const DicomImageLocation& slice, const StackBox& box, int k,
                                    const RescaleDefaults& rescale, CutCount& cut) {
  if (!slice.file) {
    return std::vector(static_cast<std::size_t>(box.size[0]) * box.size[1], kAirGrey);
  }
  const DicomFile& file = *slice.file;
  std::vector<std::int16_t> pixels(static_cast<std::size_t>(file.columns()) * file.rows());
  blaming(file, [&] { cut += readDicomFrame(file, slice.frame, pixels, rescale); });
  if (box.shifts.empty()) return pixels;
  return shifted(pixels, file, box, box.shifts[k]);
}

/// For a stack that lies along the patient's axes, or nearly so: its voxels are only moved. Where
/// the slices are the volume's layers, `statistics` gets the grey values' statistics, sampled as
/// the slices are placed.
ImagePointer readStraight(SliceStack& stack, const StackTurn& turn, const RescaleDefaults& rescale,
                          const DicomImportListener& listener, CutCount& cut,
                          std::optional<GreyStatistics>& statistics) {
  const StackBox box = boxOf(stack);
  const Placement placement = placementOf(box, stack.spacing, turn);
  const ImagePointer image = allocateImage(placement.grid);
  std::int16_t* const first = voxelsOf(*image).data() + placement.first;
  const auto [alongRow, alongColumn, alongNormal] = placement.strides;
  const auto layerVoxels = static_cast<std::ptrdiff_t>(placement.grid.sliceVoxels());
  std::optional<LayeredHistogram> histogram;
  if (turn.order[2] == 2) histogram.emplace(*image);

  std::mutex reporting;
  int done = 0;
  const auto report = [&] {
    const std::scoped_lock lock(reporting);
    if (!listener.progress(qRound(100.0 * ++done / box.size[2]))) throw Cancelled();
  };
  const std::size_t sliceVoxels = static_cast<std::size_t>(box.size[0]) * box.size[1];
  // Rows that follow one another in the volume as in the file take the grey values directly.
  const bool inOrder = box.shifts.empty() && alongRow == 1 && alongColumn == box.size[0];
  const auto placed = [&](int k) {
    if (histogram)
      histogram->layerWritten(static_cast<int>((placement.first + k * alongNormal) / layerVoxels));
    report();
  };
  const auto readAndPlace = [&](int k) {
    const DicomImageLocation& slice = stack.slices[k];
    if (inOrder && slice.file) {
      blaming(*slice.file, [&] {
        cut += readDicomFrame(*slice.file, slice.frame, {first + k * alongNormal, sliceVoxels},
                              rescale, /*wide=*/true, FrameTarget::Volume);
      });
      return placed(k);
    }
    const std::vector<std::int16_t> pixels = readSlice(slice, box, k, rescale, cut);
    const std::int16_t* from = pixels.data();
    for (int j = 0; j < box.size[1]; ++j, from += box.size[0]) {
      std::int16_t* const to = first + k * alongNormal + j * alongColumn;
      if (alongRow == 1) {
        std::copy_n(from, box.size[0], to);
      } else {
        for (int i = 0; i < box.size[0]; ++i) to[i * alongRow] = from[i];
      }
    }
    placed(k);
  };
  // Two threads, each taking half of the slices in order: reading and placing slices is bound by
  // memory, and six threads took a third more CPU time than two for a third less wall time. A
  // slice that fails stops the thread of the slices after it at its next one, and a cancel stops
  // both; the first half reads on past a failure in the second, so that the slice named is the
  // first that fails, as on one core.
  std::atomic<int> stopAt = box.size[2];
  const auto stopFrom = [&](int k) {
    for (int at = stopAt.load(); k < at && !stopAt.compare_exchange_weak(at, k);) continue;
  };
  parallelForBlocks(box.size[2], std::max((box.size[2] + 1) / 2, 1), [&](int begin, int end) {
    for (int k = begin; k < end && k < stopAt.load(); ++k) {
      try {
        readAndPlace(k);
      } catch (const Cancelled&) {
        stopFrom(0);
        throw;
      } catch (...) {
        stopFrom(k);
        throw;
      }
    }
  });
  if (histogram) statistics = histogram->statistics();
  return image;
}

/// For a stack that is turned against the patient's axes: its voxels are sampled anew on the
/// patient's axes, so that each keeps its place in the patient.
ImagePointer readTurned(const SliceStack& stack, const StackTurn& turn,
                        const RescaleDefaults& rescale, const DicomImportListener& listener,
                        CutCount& cut, std::optional<GreyStatistics>& statistics) {
  const auto readSlice = [&](int k, std::span<std::int16_t> pixels) {
    const DicomImageLocation& slice = stack.slices[k];
    blaming(*slice.file, [&] { cut += readDicomFrame(*slice.file, slice.frame, pixels, rescale); });
  };
  const StoredSampleReader readStored{
      [&](int k, std::span<std::uint16_t> samples) {
        const DicomImageLocation& slice = stack.slices[k];
        std::optional<SampleLanes> lanes;
        blaming(*slice.file,
                [&] { lanes = readDicomSamples(*slice.file, slice.frame, samples, rescale); });
        return lanes;
      },
      [&](std::size_t count) { cut += count; }};
  return resampleOntoPatientAxes(
      stack, turn, readSlice,
      [&](int percent) {
        if (!listener.progress(percent)) throw Cancelled();
      },
      statistics, readStored);
}

/// Straight within the rounding of the stored directions: nothing worth a word.
constexpr double kUnnoticedShift = 0.01;

ImagePointer readStack(SliceStack& stack, const DicomImportListener& listener,
                       std::optional<GreyStatistics>& statistics) {
  const StackTurn turn = turnOf(stack);
  const StackRescale rescale = rescaleOfStack(stack);
  stack.warnings << rescale.warnings;
  CutCount cut = 0;
  ImagePointer image;
  if (!turn.isNearlyStraight(stack.spacing)) {
    image = readTurned(stack, turn, rescale.defaults, listener, cut, statistics);
    stack.warnings << turnNotice(turn, true);
  } else {
    if (turn.largestShift >= kUnnoticedShift) stack.warnings << turnNotice(turn, false);
    image = readStraight(stack, turn, rescale.defaults, listener, cut, statistics);
  }
  if (cut > 0) stack.warnings << cutNotice(cut);
  return image;
}

void centreOnOrigin(vtkImageData& image) {
  VoxelGrid grid = gridOf(image);
  for (int axis = 0; axis < 3; ++axis) {
    const int middle = grid.size[axis] / 2;
    grid.origin[axis] = -middle * grid.spacing[axis];
  }
  image.SetOrigin(grid.origin.data());
}

// The day of the scan: the study's, or where a file has none, as some exports leave it out, the
// series' or the acquisition's, which a scan takes on the same day.
std::optional<std::string> scanDateOf(const DicomDataSet& header) {
  const std::optional<std::string> study = header.text(kStudyDate);
  if (study && !study->empty()) return study;
  for (const DicomTag other : {kSeriesDate, kAcquisitionDate}) {
    if (auto date = header.text(other); date && !date->empty()) return date;
  }
  return study;
}

DicomPatient patientOf(const DicomDataSet& header) {
  const auto studyDate = scanDateOf(header);
  return {patientNameOf(header), decodeDicomElement(header, kPatientId).value_or(QString()),
          header.text(kPatientBirthDate).value_or(""), parseDicomDate(studyDate.value_or("")),
          studyDate};
}

}  // namespace

std::optional<DicomVolume> readDicomSeries(std::span<const DicomFile> files,
                                           const DicomImportOptions& options,
                                           const DicomImportListener& listener) {
  if (const auto damaged = damagedFilesNotice(files)) listener.message(*damaged);
  try {
    SliceStack stack = selectSlices(files, !options.wendelholmMode);
    if (auto notice = modalityNotice(stack.slices.front().file->header)) {
      stack.warnings.prepend(*notice);
    }
    for (const DicomImageLocation& slice : stack.slices) {
      if (slice.file) blaming(*slice.file, [&] { checkDicomPixels(*slice.file); });
    }
    warnOfMismatchedPixels(stack);
    const std::optional<LossyCompression> lossy = lossyCompressionOf(stack);
    if (lossy) stack.warnings << lossyNotice(*lossy);
    std::optional<GreyStatistics> statistics;
    const ImagePointer image = readStack(stack, listener, statistics);
    if (options.wendelholmMode) {
      centreOnOrigin(*image);
      // Sampled at the points of the volume as it was read.
      statistics.reset();
    }
    for (const QString& warning : stack.warnings) listener.message(warning);

    const DicomFile& first = *stack.slices.front().file;
    DicomReference reference = referenceOf(first.header);
    noteLossyCompression(lossy, reference);
    return DicomVolume{image, patientOf(first.header), dumpDicomTags(first, true),
                       std::move(reference), std::move(statistics)};
  } catch (const DicomError& error) {
    listener.message(error.reason());
  } catch (const std::bad_alloc&) {
    listener.message(DicomData::tr("There is not enough memory for this DICOM series."));
  } catch (const Cancelled&) {
  }
  return std::nullopt;
}
