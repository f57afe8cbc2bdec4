#pragma once

#include <QString>

#include "kernel/base/interval.h"

class vtkImageData;

/// Cone-beam grey values differ from device to device, so windows and the bone level come from
/// each volume's own histogram.
struct GreyStatistics {
  Interval fullRange;         ///< From the 1 % to the 99.99 % quantile.
  Interval significantRange;  ///< From the 2 % to the 99.9 % quantile.
  QString quantileList;       ///< 101 lines "percent value".
};

/// Over a copy with a sixth of the largest dimension, but at least 5 voxels, along every axis.
GreyStatistics computeImageHistogram(vtkImageData& image);

/// Over every voxel of an image that is already small.
GreyStatistics computeGreyStatistics(vtkImageData& image);

inline constexpr double kDefaultBoneLevel = 800;

/// `kDefaultBoneLevel` when the list has no such line.
double quantileFromList(const QString& quantileList, int percent);
