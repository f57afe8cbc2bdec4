/*
 * Saves a volume to an archive and reads it back. Write first resamples a volume that would be too
 * large when packed, then stores it as a MetaImage file cut into packed pieces; Read takes the
 * same fields in the same order and either skips the image or rebuilds it. Packing, unpacking and
 * reading the cache run in parallel, batch by batch, while the archive itself is used from the
 * calling thread alone, so the pieces keep their order. A cached copy of the unpacked file can
 * spare the unpacking, but each piece of it is checked against the archive first.
 */
#include "volume/volume_record.h"

#include <vtkNew.h>
#include <vtkShortArray.h>

#include <QRegularExpression>
#include <atomic>
#include <fstream>

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/packed_buffer.h"
#include "kernel/base/stopwatch.h"
#include "support/files/files.h"
#include "volume/meta_image.h"
#include "volume/volume_data.h"

// The record: version, name, whether it is packed, the size of a MetaImage file, that file in
// pieces, and both grey ranges.

namespace {

namespace fs = std::filesystem;

// Read still takes older records: version 2 has the ranges but no packed flag, version 1 has
// neither.
constexpr std::int32_t kVersion = 5;
constexpr std::int32_t kFirstVersionWithRanges = 2;
constexpr std::int32_t kFirstPackedVersion = 3;

// Part of the format: a reader cuts the file at the same offsets, so another size would make saved
// records unreadable.
constexpr std::size_t kPieceSize = 4 << 20;
/// Enough to keep all cores busy without holding the whole volume packed.
constexpr std::size_t kPiecesAtOnce = 16;
constexpr std::uint64_t kBestPackingRatio = 1032;

constexpr char kDamaged[] = "the CT volume is damaged";
constexpr char kNoMemory[] = "there is not enough memory for the CT volume";

// Rounds up without a sum that could overflow: 9 MB make 3 pieces, 0 bytes make none.
std::size_t piecesIn(std::uint64_t size) { return size / kPieceSize + (size % kPieceSize > 0); }

// The last piece may be shorter: offset 8 MB in a file of 9 MB gives 1 MB. The offset must not lie
// beyond the end.
template <class Byte>
std::span<Byte> pieceAt(std::span<Byte> bytes, std::size_t offset) {
  return bytes.subspan(offset, std::min(kPieceSize, bytes.size() - offset));
}

// Without a context the defaults hold: no cache folder, voxels are read, and the limit for saving
// is the least one.
VolumeRecordOptions optionsOf(const ON_BinaryArchive& archive) {
  const auto* options = archive.Context<VolumeRecordOptions>();
  return options ? *options : VolumeRecordOptions{};
}

bool writeImage(ON_BinaryArchive& archive, vtkImageData& image) {
  const auto voxels = voxelsOf(image);
  const std::span bytes(reinterpret_cast<const char*>(voxels.data()), voxels.size_bytes());
  // Only the first piece is copied, since it joins the header to the first voxels; the others are
  // views of the image. The header must be shorter than a piece.
  std::string firstPiece = metaImageHeader(gridOf(image));
  const std::size_t headerSize = firstPiece.size();
  firstPiece.append(bytes.data(), std::min(bytes.size(), kPieceSize - headerSize));
  const auto piece = [&](std::size_t index) {
    // Voxel bytes lie behind the header in the file. With a header of 300 bytes, piece 1 starts at
    // voxel byte 4194304 - 300 = 4194004, just where the first piece ended.
    return index == 0 ? std::span<const char>(firstPiece)
                      : pieceAt(bytes, index * kPieceSize - headerSize);
  };

  // The unpacked size, from which a reader knows how much memory to take and how many pieces
  // follow.
  const std::uint64_t size = headerSize + bytes.size();
  if (!archive.WriteBool(true) || !archive.WriteFields(size)) return false;
  for (std::size_t first = 0; first < piecesIn(size); first += kPiecesAtOnce) {
    // At most 16 pieces, 64 MB before packing, are held at once. They are packed in any order but
    // written in that of the file.
    std::vector<ON_PackedBuffer> packed(std::min(kPiecesAtOnce, piecesIn(size) - first));
    const auto pack = [&](int i) { packed[i] = ON_PackedBuffer(piece(first + i)); };
    parallelFor(static_cast<int>(packed.size()), pack, 1);
    for (const ON_PackedBuffer& buffer : packed) {
      if (!buffer.Write(archive)) return false;
    }
  }
  return true;
}

/// The name comes from a file, so only a harmless one is used as it stands.
fs::path cachePath(const fs::path& folder, const std::string& name) {
  if (folder.empty()) return {};
  const QString text = QString::fromStdString(name);
  // The name must start with a letter, digit or underscore and can hold no separator, so the file
  // stays in the folder: "scan-1.2" is kept, "../x" is replaced. Unlike $, \z does not let a line
  // break at the end through.
  const bool harmless = text.contains(QRegularExpression(R"(\A\w[\w.-]{0,199}\z)"));
  return folder / ((harmless ? text : md5OfText(text)).toStdString() + ".mha");
}

// False for a missing or too short file as well, because a short read sets the stream's fail bit.
// Each call opens its own stream, so threads share no file position.
bool readCached(const fs::path& cache, std::size_t offset, std::span<char> bytes) {
  std::ifstream in(cache, std::ios::binary);
  return in.seekg(static_cast<std::streamoff>(offset)).read(bytes.data(), std::ssize(bytes)).good();
}

/// A piece of the cache counts only if it has the checksum of the piece in the archive. So a cache
/// that is stale, half written or cannot be written at all costs time and nothing else.
bool readPieces(ON_BinaryArchive& archive, std::span<char> file, const fs::path& cache) {
  // Atomic because the tasks of a batch set them from several threads.
  std::atomic<bool> damaged = false, cacheIsStale = false;
  for (std::size_t first = 0; first < piecesIn(file.size()); first += kPiecesAtOnce) {
    std::vector<ON_PackedBuffer> packed(std::min(kPiecesAtOnce, piecesIn(file.size()) - first));
    for (ON_PackedBuffer& buffer : packed) {
      if (!buffer.Read(archive)) return false;
    }
    const auto unpack = [&](int i) {
      const std::size_t offset = (first + i) * kPieceSize;
      const auto piece = pieceAt(file, offset);
      // A stale cache has by now put wrong bytes into the piece; unpacking below replaces them.
      if (readCached(cache, offset, piece) && packed[i].Matches(piece)) return;
      cacheIsStale = true;
      if (!packed[i].Unpack(piece)) damaged = true;
    };
    parallelFor(static_cast<int>(packed.size()), unpack, 1);
    // Tested after the batch, since a task cannot end the loop, and before the cache is written,
    // so damaged data never reaches it.
    if (damaged) return archive.Fail(kDamaged);
  }
  // One stale piece is enough to write the whole file anew. By now all of it is in memory, checked
  // or unpacked.
  if (cacheIsStale && !cache.empty()) {
    std::error_code ignored;
    fs::remove(cache, ignored);  // A link of that name must not be followed.
    std::ofstream out(cache, std::ios::binary);
    if (!out.write(file.data(), std::ssize(file))) fs::remove(cache, ignored);
  }
  return true;
}

// Leaves the archive just behind the image, where the next field starts, without unpacking
// anything.
bool skipImage(ON_BinaryArchive& archive, bool packed, std::uint64_t size) {
  if (!packed) return archive.IgnoreBytes(size);
  for (std::size_t i = 0; i < piecesIn(size); ++i) {
    if (!archive.SkipCompressedBuffer()) return false;
  }
  return true;
}

/// Null, with the reason on the archive, after a failure.
ImagePointer readImage(ON_BinaryArchive& archive, bool packed, std::uint64_t size,
                       const fs::path& cache) {
  const auto fail = [&](const char* reason) {
    archive.Fail(reason);
    return nullptr;
  };
  if (size == 0) return fail("the case was saved without its CT volume");
  // Refuses a size that the rest of the archive cannot hold, before memory is taken for it. With
  // 1000 bytes left, a packed volume may claim up to 1033031 bytes, an unpacked one 1000.
  if (size / (packed ? kBestPackingRatio : 1) > archive.BytesLeft()) return fail(kDamaged);

  vtkNew<vtkShortArray> storage;
  // Sized in 16-bit values, with one to spare so that an odd byte count fits: 7 bytes get 4
  // values.
  if (!storage->SetNumberOfValues(static_cast<vtkIdType>(size / 2 + 1))) return fail(kNoMemory);
  const std::span file(reinterpret_cast<char*>(storage->GetPointer(0)), size);
  if (!(packed ? readPieces(archive, file, cache) : archive.ReadBytes(file.data(), size))) {
    return nullptr;
  }
  const ImagePointer image = parseMetaImage(*storage, size);
  return image ? image : fail(kDamaged);
}

}  // namespace

int savedResolution(const VoxelGrid& grid, int maxMBOnSave) {
  constexpr double kUsualPackingRatio = 3.5;
  // Two bytes a voxel, in MB. A grid of 2048 x 2048 x 1024 has 8192 MB, about 2341 packed; with
  // the least limit of 750 that gives 32 per cent. One of 1024 x 1024 x 1024 comes to 585 and
  // keeps 100.
  const double packedSize =
      2.0 * static_cast<double>(grid.voxels()) / (1 << 20) / kUsualPackingRatio;
  const double percent = 100.0 * std::max(maxMBOnSave, 750) / std::max(packedSize, 1.0);
  return static_cast<int>(std::clamp(percent, 1.0, 100.0));
}

// The order of the fields is the format and must match Read. Only the saved copy loses voxels;
// m_image keeps its own.
bool oxaVolumeData::Write(ON_BinaryArchive& archive) const try {
  if (!m_image) return archive.Fail("the CT volume has no image");
  const int percent = savedResolution(gridOf(*m_image), optionsOf(archive).maxMBOnSave);
  const ImagePointer saved = percent < 100 ? resampled(*m_image, percent / 100.0) : m_image;
  return archive.WriteFields(kVersion, m_name) && writeImage(archive, *saved) &&
         archive.WriteFields(m_fullRange.start, m_fullRange.end, m_significantRange.start,
                             m_significantRange.end);
} catch (const std::bad_alloc&) {
  return archive.Fail(kNoMemory);
}

// After a failure the volume may already carry the name from the record.
bool oxaVolumeData::Read(ON_BinaryArchive& archive) try {
  const iTorv::CBenchmark watch("oxaVolumeData::Read");
  const VolumeRecordOptions options = optionsOf(archive);
  std::int32_t version = 0;
  if (!archive.ReadFields(version, m_name)) return false;
  if (version > kVersion) return refuseNewerRecord(archive);
  // A made-up name would leave another cache file at every read.
  const fs::path cache = m_name.empty() ? fs::path() : cachePath(options.cacheFolder, m_name);
  // Comes after the cache path is chosen, so that the new name does not get into it.
  if (m_name.empty()) m_name = ON_UuidToString(ON_CreateUuid());

  bool packed = false;
  std::uint64_t size = 0;
  if (version >= kFirstPackedVersion && !archive.ReadBool(packed)) return false;
  if (version > 0 && !archive.ReadFields(size)) return false;
  // The ranges follow the image in the archive, so it must be read or skipped before them.
  if (!(options.headerOnly ? skipImage(archive, packed, size)
                           : setImage(readImage(archive, packed, size, cache)))) {
    return false;
  }

  // Old records leave the ranges to be computed from the voxels, which a header-only read does not
  // have.
  if (version < kFirstVersionWithRanges) return options.headerOnly || computeGreyRanges();
  std::array<double, 4> ends{};
  if (!archive.ReadFields(ends)) return false;
  setGreyRanges({ends[0], ends[1]}, {ends[2], ends[3]});
  return true;
} catch (const std::bad_alloc&) {
  return archive.Fail(kNoMemory);
}
