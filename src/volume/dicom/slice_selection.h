#pragma once

#include <QStringList>
#include <array>
#include <optional>

#include "kernel/base/vector.h"
#include "volume/dicom/dicom_file.h"

namespace dicom {
/// Devices round positions to as little as two decimals.
inline constexpr double kPositionRounding = 0.0101;
}  // namespace dicom

/// Where one frame of a file lies in the patient.
struct DicomImageLocation {
  const DicomFile* file = nullptr;
  int frame = 0;
  /// Unit vectors: the way a row runs, and the way a column runs.
  CVector<double, 3> rowDirection{1, 0, 0};
  CVector<double, 3> columnDirection{0, 1, 0};
  CVector<double, 3> position;  ///< Of the first pixel.
  /// Whether the header gave all three.
  bool valid = false;

  CVector<double, 3> getImagePlaneNormal() const;
};

DicomImageLocation readDicomImageLocation(const DicomFile& file, int frame);
/// The unit directions of a frame's rows and columns; nothing when the header gives none that are.
std::optional<std::array<CVector<double, 3>, 2>> readSliceAxes(const DicomFile& file, int frame);

/// A slice turned against the others about its first pixel, which lies in line with theirs.
struct TurnedSlice {
  QString name;
  double degrees = 0;
};

/// Evenly spaced slices of one orientation and one size, in the order of their common normal.
struct SliceStack {
  /// One without a file stands for a missing slice; the first and the last have one.
  std::vector<DicomImageLocation> slices;
  /// Between columns, between rows and between slices.
  std::array<double, 3> spacing{};
  /// What the user has to know about repairs and guesses.
  QStringList warnings;
  /// Laid on the others' axes about their middles, these lie off the others' line.
  std::vector<TurnedSlice> turnedAboutFirstPixel;
};

/// The file's name, with the frame where the file holds more than one.
QString sliceFileName(const DicomImageLocation& slice);
/// The first five of `names`, one a line, so that a message stays on the screen.
QString listedNames(QStringList names);

/// Decides which frames of a series make up the volume. `dropStrangers` keeps only the largest
/// group of one orientation and one size, which removes scouts; without it they are an error.
/// Throws DicomError when no regular stack results. The stack points into `files`.
SliceStack selectSlices(std::span<const DicomFile> files, bool dropStrangers);
