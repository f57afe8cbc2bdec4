#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <utility>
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
  /// The rows [from, end) of the layer, along the image's second axis, are written: for an image
  /// written in pieces of layers, whose layers are not told written whole. The copy's rows of
  /// samples are taken as soon as the rows that they read are written, by the thread that wrote
  /// the last of them. May be called on any thread, once for each row.
  void rowsWritten(int layer, int from, int end);
  /// Takes the samples that nothing has taken yet; once all layers are written.
  GreyStatistics statistics();

 private:
  struct Sampling;
  void sampleLayer(int sampleLayer);
  void sampleRow(int sampleLayer, int sampleRow);

  std::unique_ptr<Sampling> m_sampling;
  /// For each layer of the image, the layers of samples that read it.
  std::vector<std::vector<int>> m_readers;
  /// For each layer of samples, how many of the layers that it reads are still to be written.
  std::unique_ptr<std::atomic<int>[]> m_waiting;
  /// Whether each row of samples, layer by layer, is taken.
  std::unique_ptr<std::atomic<bool>[]> m_taken;
  /// Whether every row of samples reads the same rows of the image's layers at every height, as
  /// along the image's own axes. Otherwise rows written count towards their layers.
  bool m_byRows = false;
  /// The rows of the image's layers that rows of samples read, and the samples' row, by row.
  std::vector<std::pair<int, int>> m_rowReaders;
  /// For each row of samples, layer by layer, how many of the image's rows that it reads, in
  /// the layers that it reads, are still to be written.
  std::unique_ptr<std::atomic<int>[]> m_rowsWaiting;
  /// Where rows of samples do not lie so, how many rows of each layer are still to be written.
  std::unique_ptr<std::atomic<int>[]> m_layerRowsWaiting;
};

/// Over every voxel of an image that is already small.
GreyStatistics computeGreyStatistics(vtkImageData& image);

inline constexpr double kDefaultBoneLevel = 800;

/// `kDefaultBoneLevel` when the list has no such line.
double quantileFromList(const QString& quantileList, int percent);
