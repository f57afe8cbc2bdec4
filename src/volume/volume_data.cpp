/*
 * Holds a CT's voxels with their grey ranges and the stages of the 3-D view, and finds the volumes
 * of a document. Voxels enter through setImage, which checks them and shares their array with the
 * volume's own image object; assignment, mirroring and the placeholders all use it. It leaves the
 * grey ranges alone, so computeHistogram or computeGreyRanges has to follow where they should
 * match new voxels.
 */
#include "volume/volume_data.h"

#include <vtkDataArray.h>
#include <vtkExtractVOI.h>
#include <vtkImageData.h>
#include <vtkImageResample.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkSmartVolumeMapper.h>

#include <cmath>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/stopwatch.h"
#include "volume/cast_volume_mapper.h"
#include "volume/histogram.h"

ON_OBJECT_IMPLEMENT(oxaVolumeData, ON_Geometry, "488fa7ed-e184-4d09-b7d5-23c28ce2ae92");

namespace {

constexpr char kQuantileList[] = "ListOfQuantiles";
constexpr double kMebibyte = 1 << 20;

/// `valueAt` gets a voxel's place along each axis, from 0 to 1.
template <class ValueAt>
ImagePointer makePlaceholder(const ON_3dVector& extents, const ON_3dPoint& centre, double spacing,
                             const ValueAt& valueAt) {
  const auto count = [&](double extent) {
    // Rounds up and keeps at least one voxel: 101 mm at a spacing of 2 mm gives 51, an extent of
    // zero gives 1.
    return std::max(static_cast<int>(std::ceil(extent / spacing)), 1);
  };
  const ON_3dPoint corner = centre - extents / 2;
  const VoxelGrid grid{{count(extents.x), count(extents.y), count(extents.z)},
                       {spacing, spacing, spacing},
                       {corner.x, corner.y, corner.z}};
  const auto place = [&](int index, int axis) {
    // The first voxel gets 0 and the last 1, so index 25 of 51 gets 0.5. An axis of one voxel
    // divides by 1 instead of zero and gets 0.
    return static_cast<double>(index) / std::max(grid.size[axis] - 1, 1);
  };
  return makeImage(grid, [&](int i, int j, int k) {
    return toVoxel(valueAt(ON_3dVector{place(i, 0), place(j, 1), place(k, 2)}));
  });
}

}  // namespace

oxaVolumeData::oxaVolumeData() = default;
oxaVolumeData::~oxaVolumeData() = default;

oxaVolumeData::oxaVolumeData(const oxaVolumeData& source) : ON_Geometry(), CaseObject() {
  *this = source;
}

oxaVolumeData& oxaVolumeData::operator=(const oxaVolumeData& source) {
  ON_Geometry::operator=(source);
  // A source without an image is refused by setImage, so the old voxels have to be dropped here.
  // Otherwise both volumes share one array, each through an image object of its own.
  if (!setImage(source.m_image)) m_image = nullptr;
  m_name = source.m_name;
  setGreyRanges(source.m_fullRange, source.m_significantRange);
  return *this;
}

// The box spans one spacing less than the voxel count: 51 voxels of 2 mm from 0 end at 100.
ON_BoundingBox oxaVolumeData::GetBBox() const {
  if (!m_image) return {};
  const VoxelGrid grid = gridOf(*m_image);
  const auto last = [&](int axis) {
    return grid.origin[axis] + (grid.size[axis] - 1) * grid.spacing[axis];
  };
  return {{grid.origin[0], grid.origin[1], grid.origin[2]}, {last(0), last(1), last(2)}};
}

bool oxaVolumeData::setImage(vtkImageData* image) {
  vtkDataArray* voxels = image ? image->GetPointData()->GetScalars() : nullptr;
  if (!voxels || voxels->GetDataType() != VTK_SHORT || voxels->GetNumberOfComponents() != 1) {
    return false;
  }
  const VoxelGrid grid = gridOf(*image);
  if (grid.voxels() == 0 || std::cmp_not_equal(grid.voxels(), voxels->GetNumberOfTuples())) {
    return false;
  }
  if (!m_image) m_image = ImagePointer::New();
  setGrid(*m_image, grid);
  m_image->GetPointData()->SetScalars(voxels);
  // Makes pipelines that are connected to this lasting object run again at their next update.
  m_image->Modified();
  return true;
}

bool oxaVolumeData::invertZ() {
  if (!m_image) return false;
  const VoxelGrid grid = gridOf(*m_image);
  // The mirror image goes into a new array, since copies of this volume may still share the old
  // one.
  const ImagePointer mirrored = allocateImage(grid);
  const auto from = voxelsOf(*m_image), to = voxelsOf(*mirrored);
  const std::size_t slice = grid.sliceVoxels();
  const auto copySlice = [&](int k) {
    // Of four slices, 0 goes to 3 and 1 to 2. Each call writes a slice of its own, so the calls
    // can run in parallel without a lock.
    std::copy_n(&from[k * slice], slice, &to[(grid.size[2] - 1 - k) * slice]);
  };
  parallelFor(grid.size[2], copySlice, 16);
  if (!setImage(mirrored)) return false;
  // The mark flips each time, so a second inversion sets it back to "false".
  setAttribute(this, isMirroredAlongZ() ? "false" : "true", kMirroredAlongZ);
  return true;
}

bool oxaVolumeData::isMirroredAlongZ() const { return hasMark(this, kMirroredAlongZ); }

bool oxaVolumeData::holdsDifference() const { return hasMark(this, kDifference); }

ImagePointer oxaVolumeData::extractCentralBlock() const {
  if (!m_image) return nullptr;
  const auto [nx, ny, nz] = gridOf(*m_image).size;
  vtkNew<vtkExtractVOI> extract;
  extract->SetInputData(viewOf(*m_image));
  // Both ends are inclusive: 512 voxels give 128 to 384, which is 257 of them, and a single voxel
  // gives 0 to 0.
  extract->SetVOI(nx / 2 - nx / 4, nx / 2 + nx / 4, ny / 2 - ny / 4, ny / 2 + ny / 4,
                  nz / 2 - nz / 4, nz / 2 + nz / 4);
  extract->Update();
  return viewOf(*extract->GetOutput());
}

void oxaVolumeData::createLinearTestVolume(const ON_3dVector& extents, std::int16_t base,
                                           const ON_3dPoint& centre) {
  setImage(makePlaceholder(extents, centre, 2,
                           [&](const ON_3dVector& place) { return base + 1024 * place.z; }));
}

void oxaVolumeData::createGradientVolume(const ON_3dVector& extents, std::int16_t base,
                                         const ON_3dPoint& centre, double spacing) {
  setImage(makePlaceholder(extents, centre, spacing, [&](const ON_3dVector& place) {
    // The root is 0 in the first corner and 1 in the opposite one. With a base of -1000 the values
    // run from -1000 through 0 in the middle to 1000; a base that is not negative gives one value
    // throughout.
    return base + (std::abs(base) - base) * std::sqrt(ON_DotProduct(place, place) / 3);
  }));
}

void oxaVolumeData::setGreyRanges(const Interval& full, const Interval& significant) {
  m_fullRange = full;
  m_significantRange = significant;
}

void oxaVolumeData::setStatistics(const GreyStatistics& statistics) {
  setGreyRanges(statistics.fullRange, statistics.significantRange);
  setAttribute(this, statistics.quantileList, kQuantileList);
  logfile::diagnostics() << "sigRange in ComputeHistogram=[" << m_significantRange.start << ','
                         << m_significantRange.end << "]\n";
}

bool oxaVolumeData::computeHistogram() {
  if (!m_image) return false;
  const iTorv::CBenchmark watch("compute Histogramm");
  // A tenth along each axis leaves about a thousandth of the voxels to count.
  setStatistics(computeGreyStatistics(*resampled(*m_image, 0.1)));
  return true;
}

// Reads every voxel and leaves the quantile list as it was. Values from -1024 to 3071 give a
// significant range of 100 to 3071.
bool oxaVolumeData::computeGreyRanges() {
  if (!m_image) return false;
  const auto [lowest, highest] = std::ranges::minmax(voxelsOf(*m_image));
  setGreyRanges(Interval(lowest, highest),
                Interval(std::max<int>(lowest, 100), std::min<int>(highest, 5000)));
  return true;
}

double oxaVolumeData::getQuantile(int percent) const {
  return quantileFromList(attributeText(this, kQuantileList), percent);
}

vtkImageResample* oxaVolumeData::getResampleFilter() {
  if (!m_resampleFilter) m_resampleFilter = vtkSmartPointer<vtkImageResample>::New();
  return m_resampleFilter;
}

// The volume keeps the reference, so a caller's bare pointer holds only until releaseVolumeMapper
// or the volume's end.
vtkSmartVolumeMapper* oxaVolumeData::getVolumeMapper() {
  if (!m_volumeMapper) m_volumeMapper = vtkSmartPointer<CastVolumeMapper>::New();
  return m_volumeMapper;
}

void oxaVolumeData::releaseVolumeMapper() { m_volumeMapper = nullptr; }

int oxaVolumeData::getViewReduction(int videoMemory) {
  if (!m_image) return 100;
  // Makes the mapper if there is none yet, because its own memory limits count towards the budget.
  vtkSmartVolumeMapper* mapper = getVolumeMapper();
  const double allowance = static_cast<double>(mapper->GetMaxMemoryInBytes()) *
                           mapper->GetMaxMemoryFraction() / kMebibyte;
  // The larger of the two allowances counts, within 192 to 736 MiB. For 512 MiB of video memory
  // and a smaller mapper allowance that is 409, so a volume of 512 MiB gets 79 per cent.
  const double budget =
      std::clamp(std::floor(std::max(0.8 * videoMemory, allowance)), 192.0, 736.0);
  const double size = static_cast<double>(voxelsOf(*m_image).size_bytes()) / kMebibyte;
  return std::clamp(static_cast<int>(budget * 100 / std::max(size, 1.0)), 1, 100);
}

std::vector<oxaVolumeData*> getVolumes(const oxaDocument& document) {
  return document.objectsOf<oxaVolumeData>(Scope::AllVersions);
}

oxaVolumeData* getVolumeData(const oxaDocument& document, int index) {
  const auto volumes = getVolumes(document);
  // The index is checked against both ends, so a document without volumes gives null even for the
  // default index, which hasVolumes relies on.
  return index >= 0 && index < std::ssize(volumes) ? volumes[index] : nullptr;
}

bool hasVolumes(const oxaDocument& document) { return getVolumeData(document) != nullptr; }

bool hasDummyVolume(const oxaDocument& document) {
  const oxaVolumeData* volume = getVolumeData(document);
  // The name of a picture case's volume does not contain "dummy", hence the second test.
  return volume &&
         (volume->getName().find("dummy") != std::string::npos || hasPictureVolume(document));
}

bool hasPictureVolume(const oxaDocument& document) {
  const oxaVolumeData* volume = getVolumeData(document);
  return volume && volume->getName() == kPictureVolumeName;
}
