#include "volume/histogram.h"

#include <itkHistogram.h>
#include <itkImage.h>
#include <itkResampleImageFilter.h>

#include <QStringList>

#include "volume/itk_view.h"
#include "volume/voxels.h"

namespace {

using Histogram = itk::Statistics::Histogram<double>;

Histogram::Pointer histogramOf(std::span<const std::int16_t> voxels) {
  constexpr unsigned kBins = 4096;
  const auto [lowest, highest] = std::ranges::minmax(voxels);
  Histogram::SizeType size(1);
  Histogram::MeasurementVectorType lower(1), upper(1);
  size[0] = kBins;
  lower[0] = lowest;
  upper[0] = highest;

  auto histogram = Histogram::New();
  histogram->SetMeasurementVectorSize(1);
  histogram->Initialize(size, lower, upper);
  for (const int value : voxels) {
    const unsigned bin = (value - lowest) * kBins / std::max(highest - lowest, 1);
    histogram->IncreaseFrequency(std::min(bin, kBins - 1), 1);
  }
  return histogram;
}

GreyStatistics statisticsOf(std::span<const std::int16_t> voxels) {
  const auto histogram = histogramOf(voxels);
  const auto quantile = [&](double percent) {
    // At the very ends ITK divides by the count of a bin that may be empty.
    if (percent == 0) return histogram->GetBinMin(0, 0);
    if (percent == 100) return histogram->GetBinMax(0, histogram->Size() - 1);
    return histogram->Quantile(0, percent / 100);
  };
  GreyStatistics result{{quantile(1), quantile(99.99)}, {quantile(2), quantile(99.9)}, {}};
  for (int percent = 0; percent <= 100; ++percent) {
    result.quantileList += QString("%1 %2\n").arg(percent).arg(quantile(percent));
  }
  return result;
}

}  // namespace

GreyStatistics computeImageHistogram(vtkImageData& image) {
  const VoxelGrid grid = gridOf(image);
  const int samples = std::max(std::ranges::max(grid.size) / 6, 5);
  std::array<double, 3> spacing{};
  for (int axis = 0; axis < 3; ++axis)
    spacing[axis] = grid.spacing[axis] * grid.size[axis] / samples;

  const auto resample = itk::ResampleImageFilter<ItkVolume, ItkVolume>::New();
  resample->SetInput(itkViewOf(image));
  resample->SetDefaultPixelValue(-4);
  resample->SetOutputOrigin(grid.origin.data());
  resample->SetOutputSpacing(spacing.data());
  resample->SetSize(ItkVolume::SizeType::Filled(samples));
  resample->Update();
  const ItkVolume* coarse = resample->GetOutput();
  return statisticsOf({coarse->GetBufferPointer(), coarse->GetPixelContainer()->Size()});
}

GreyStatistics computeGreyStatistics(vtkImageData& image) { return statisticsOf(voxelsOf(image)); }

double quantileFromList(const QString& quantileList, int percent) {
  if (percent < 0 || percent > 100) return kDefaultBoneLevel;
  bool isNumber = false;
  const double value =
      quantileList.simplified().split(' ').value(2 * percent + 1).toDouble(&isNumber);
  return isNumber ? value : kDefaultBoneLevel;
}
