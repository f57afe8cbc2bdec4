#pragma once

#include <memory>
#include <span>

#include "volume/dicom/data_set.h"

/// What one pass over a file learns: its header and where its pixels lie.
///
/// Headers are parsed here, and not by GDCM, because its reader ends the process on a file that is
/// cut short, and a search meets every kind of file.
struct DicomFile {
  struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };

  std::string path;  ///< UTF-8.
  /// The public elements in front of the pixel data. Of the sequences only the functional groups
  /// that place and scale a frame are kept.
  DicomDataSet header;
  bool bigEndian = false;
  bool hasPixelData = false;
  /// Whether each frame is a compressed stream.
  bool encapsulated = false;
  /// Whether bytes follow the pixel data that are no data elements, as where bytes were put into
  /// the pixel data without its length.
  bool damagedAfterPixels = false;
  /// Whether the header breaks off in front of the pixel data, damaged or cut short: only the
  /// elements before the damage are known, and the file holds no image.
  bool damagedHeader = false;
  /// The fragments of each stream, or else all pixels as one range. Empty when the file ends early.
  std::vector<std::vector<ByteRange>> pixelRanges;
  /// What the ranges refer to when the whole data set is deflated.
  std::shared_ptr<const std::string> inflated;

  int columns() const { return header.unsignedShort(dicom::kColumns, 0); }
  int rows() const { return header.unsignedShort(dicom::kRows, 0); }
  /// 0 for a file that is no image.
  int frames() const;

  /// Throws DicomError when the bytes are no longer there. Safe from several threads.
  void read(std::uint64_t offset, std::span<char> bytes) const;
};

/// Nothing for a file that is unreadable, no DICOM, or damaged within its header.
std::optional<DicomFile> readDicomFile(const std::string& path);

/// Those of the files that `readDicomFile` accepts, in their order, read on all cores; and, with
/// a damaged header, those whose header names their series before it breaks off, so that the
/// series can name them.
std::vector<DicomFile> readDicomFiles(std::span<const std::string> paths);
