#include "volume/dicom/series_import.h"

#include <vtkImageData.h>

#include <QFileInfo>
#include <cmath>
#include <mutex>
#include <numbers>

#include "kernel/base/interval.h"
#include "kernel/base/parallel.h"
#include "volume/dicom/charset.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_selection.h"
#include "volume/dicom/tag_dump.h"

namespace {

using namespace dicom;
using Vector3 = CVector<double, 3>;
using Shift = std::array<double, 2>;

constexpr std::int16_t kAir = -1023;

struct Cancelled {};

/// The box that the stack fills, along its own axes: row, column and normal.
struct StackBox {
  std::array<Vector3, 3> axes;
  std::array<int, 3> size{};
  Vector3 corner;
  /// How many pixels each slice lies from the box's edge; empty when all lie above one another.
  std::vector<Shift> shifts;
};

/// A tilted gantry moves every slice sideways against the one before. The box then grows to take
/// them all in their true places.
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

/// Where the box's voxels go in the volume. Axes are only exchanged and reversed, and the result is
/// always a rotation of the box, never its mirror image.
struct Placement {
  VoxelGrid grid;
  std::ptrdiff_t first = 0;
  std::array<std::ptrdiff_t, 3> strides{};  ///< By the box's axes.
};

Placement placementOf(const StackBox& box, const std::array<double, 3>& spacing) {
  const auto agreement = [&](const std::array<int, 3>& order) {
    return std::abs(box.axes[0][order[0]]) + std::abs(box.axes[1][order[1]]) +
           std::abs(box.axes[2][order[2]]);
  };
  std::array order{0, 1, 2};
  for (auto other = order; std::ranges::next_permutation(other).found;) {
    if (agreement(other) > agreement(order)) order = other;
  }

  Placement placement;
  VoxelGrid& grid = placement.grid;
  for (int axis = 0; axis < 3; ++axis) {
    grid.size[order[axis]] = box.size[axis];
    grid.spacing[order[axis]] = spacing[axis];
  }
  const std::array<std::ptrdiff_t, 3> strides{1, grid.size[0],
                                              static_cast<std::ptrdiff_t>(grid.sliceVoxels())};
  Vector3 origin = box.corner;
  for (int axis = 0; axis < 3; ++axis) {
    const bool reversed = box.axes[axis][order[axis]] < 0;
    placement.strides[axis] = reversed ? -strides[order[axis]] : strides[order[axis]];
    if (!reversed) continue;
    placement.first += (box.size[axis] - 1) * strides[order[axis]];
    origin += box.axes[axis] * ((box.size[axis] - 1) * spacing[axis]);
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
    return inside ? pixels[static_cast<std::size_t>(j) * columns + i] : kAir;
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

std::vector<std::int16_t> readSlice(const DicomImageLocation& slice, const StackBox& box, int k) {
  if (!slice.file) return std::vector(static_cast<std::size_t>(box.size[0]) * box.size[1], kAir);
  const DicomFile& file = *slice.file;
  std::vector<std::int16_t> pixels(static_cast<std::size_t>(file.columns()) * file.rows());
  blaming(file, [&] { readDicomFrame(file, slice.frame, pixels); });
  if (box.shifts.empty()) return pixels;
  return shifted(pixels, file, box, box.shifts[k]);
}

ImagePointer readVoxels(const SliceStack& stack, const StackBox& box,
                        const DicomImportListener& listener) {
  const Placement placement = placementOf(box, stack.spacing);
  const ImagePointer image = allocateImage(placement.grid);
  std::int16_t* const first = voxelsOf(*image).data() + placement.first;
  const auto [alongRow, alongColumn, alongNormal] = placement.strides;

  std::mutex reporting;
  int done = 0;
  const auto readAndPlace = [&](int k) {
    const std::vector<std::int16_t> pixels = readSlice(stack.slices[k], box, k);
    const std::int16_t* from = pixels.data();
    for (int j = 0; j < box.size[1]; ++j, from += box.size[0]) {
      std::int16_t* const to = first + k * alongNormal + j * alongColumn;
      if (alongRow == 1) {
        std::copy_n(from, box.size[0], to);
      } else {
        for (int i = 0; i < box.size[0]; ++i) to[i * alongRow] = from[i];
      }
    }
    const std::scoped_lock lock(reporting);
    if (!listener.progress(qRound(100.0 * ++done / box.size[2]))) throw Cancelled();
  };
  parallelFor(box.size[2], readAndPlace, 4);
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
  try {
    SliceStack stack = selectSlices(files, !options.wendelholmMode);
    for (const DicomImageLocation& slice : stack.slices) {
      if (slice.file) blaming(*slice.file, [&] { checkDicomPixels(*slice.file); });
    }
    const StackBox box = boxOf(stack);
    const ImagePointer image = readVoxels(stack, box, listener);
    if (options.wendelholmMode) centreOnOrigin(*image);
    for (const QString& warning : stack.warnings) listener.message(warning);

    const DicomFile& first = *stack.slices.front().file;
    return DicomVolume{image, patientOf(first.header), dumpDicomTags(first, true)};
  } catch (const DicomError& error) {
    listener.message(error.reason());
  } catch (const std::bad_alloc&) {
    listener.message(DicomData::tr("There is not enough memory for this DICOM series."));
  } catch (const Cancelled&) {
  }
  return std::nullopt;
}
