#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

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

/// The copy of `computeImageHistogram`, taken while the image is being written layer by layer
/// along its third axis: the copy's samples between two layers are taken as soon as both are
/// written, while they are still in the caches, by the thread that wrote the second. The statistics
/// are those of `computeImageHistogram` of the written image, value for value.
class LayeredHistogram {
 public:
  /// For `image`, allocated on its final grid and not yet written.
  explicit LayeredHistogram(vtkImageData& image);
  ~LayeredHistogram();
  /// The layer is written. May be called on any thread, once for each layer.
  void layerWritten(int layer);
  /// Takes the samples that no layer has taken yet; once all layers are written.
  GreyStatistics statistics();

 private:
  struct Sampling;
  void sampleLayer(int sampleLayer);

  std::unique_ptr<Sampling> m_sampling;
  /// For each layer of the image, the layers of samples that read it.
  std::vector<std::vector<int>> m_readers;
  /// For each layer of samples, how many of the layers that it reads are still to be written.
  std::unique_ptr<std::atomic<int>[]> m_waiting;
  std::unique_ptr<std::atomic<bool>[]> m_taken;
};

/// Over every voxel of an image that is already small.
GreyStatistics computeGreyStatistics(vtkImageData& image);

inline constexpr double kDefaultBoneLevel = 800;

/// `kDefaultBoneLevel` when the list has no such line.
double quantileFromList(const QString& quantileList, int percent);
