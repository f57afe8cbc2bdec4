// Written by hand and not through GDCM, so that the import is tested on files of another origin.
#include <charconv>
#include <cmath>

#include "tools/phantom/bytes.h"
#include "tools/phantom/phantom.h"

namespace phantom {
namespace {

/// A UID root made from a UUID, which needs no registration.
constexpr std::string_view kUidRoot = "2.25.81342967105522341870935512760443";
constexpr std::string_view kCtImageStorage = "1.2.840.10008.5.1.4.1.1.2";
// The value that a stored 0 stands for. It is subtracted from the voxels and written as the
// rescale intercept, so the two agree: -1024 is stored as 0, 3071 as 4095.
constexpr int kIntercept = -1024;

// The point is a point in any locale, and nine digits keep ordinary lengths within the 16
// characters of a DS value.
std::string decimal(double value) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr};
}

/// Data elements in explicit little-endian form. They must be added in ascending order.
class Elements {
 public:
  void add(std::uint32_t tag, std::string_view representation, std::string_view value) {
    // DICOM wants values of even length; the padding counts as part of the length.
    const std::size_t length = value.size() + value.size() % 2;
    appendBytes(m_bytes, static_cast<std::uint16_t>(tag >> 16));
    appendBytes(m_bytes, static_cast<std::uint16_t>(tag));
    m_bytes += representation;
    // The `O` kinds have two reserved bytes and a 32-bit length. The others have 16 bits, so their
    // values must stay below 65536 bytes.
    if (representation.starts_with('O')) {
      appendBytes(m_bytes, std::uint16_t{0});
      appendBytes(m_bytes, static_cast<std::uint32_t>(length));
    } else {
      appendBytes(m_bytes, static_cast<std::uint16_t>(length));
    }
    m_bytes += value;
    // A UID is padded with a zero byte and text with a space: "1" is written as "1 " with length
    // 2.
    m_bytes.append(length - value.size(), representation == "UI" ? '\0' : ' ');
  }

  template <class Number>
  void addNumber(std::uint32_t tag, Number value) {
    std::string bytes;
    appendBytes(bytes, value);
    // The type's size picks the representation, which is why callers name `std::uint16_t` for a US
    // element rather than pass a plain int.
    add(tag, sizeof value == 2 ? "US" : "UL", bytes);
  }

  const std::string& bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

std::string fileHeader(std::string_view instanceUid) {
  Elements meta;
  // The length is given because the value begins with a zero byte, where a plain literal would
  // end.
  meta.add(0x0002'0001, "OB", {"\0\1", 2});
  meta.add(0x0002'0002, "UI", kCtImageStorage);
  meta.add(0x0002'0003, "UI", instanceUid);
  // Explicit little-endian, the form that Elements writes.
  meta.add(0x0002'0010, "UI", "1.2.840.10008.1.2.1");
  meta.add(0x0002'0012, "UI", kUidRoot);
  // The group's length comes first but counts the bytes after it, so the rest is built before it.
  Elements length;
  length.addNumber(0x0002'0000, static_cast<std::uint32_t>(meta.bytes().size()));
  return std::string(128, '\0') + "DICM" + length.bytes() + meta.bytes();
}

// A slice's voxels lie together in the volume, `slice * count` from its start. They are copied out
// in the machine's byte order, which has to be little-endian.
std::string slicePixels(const Volume& volume, int slice) {
  const std::size_t count = static_cast<std::size_t>(volume.size[0]) * volume.size[1];
  std::vector<std::uint16_t> stored(count);
  for (std::size_t i = 0; i < count; ++i) {
    stored[i] = static_cast<std::uint16_t>(volume.voxels[slice * count + i] - kIntercept);
  }
  return {reinterpret_cast<const char*>(stored.data()), 2 * count};
}

std::string sliceFile(const Volume& volume, int slice) {
  const std::string root(kUidRoot);
  // The voxel size in micrometres tells the series apart: 0.3 mm gives `.3.300`, and its first
  // slice `.3.300.1`. Volumes of equal voxel size share these UIDs.
  const std::string series = root + ".3." + std::to_string(std::lround(volume.voxelSize * 1000));
  const std::string instance = series + '.' + std::to_string(slice + 1);
  const std::string step = decimal(volume.voxelSize);
  const auto [x, y, z] = volume.origin;

  Elements data;
  // UTF-8, which the non-ASCII letter in the patient's name needs.
  data.add(0x0008'0005, "CS", "ISO_IR 192");
  data.add(0x0008'0008, "CS", R"(ORIGINAL\PRIMARY\AXIAL)");
  data.add(0x0008'0016, "UI", kCtImageStorage);
  data.add(0x0008'0018, "UI", instance);
  data.add(0x0008'0020, "DA", "20240312");
  data.add(0x0008'0060, "CS", "CT");
  data.add(0x0008'0070, "LO", "Tarvelune");
  data.add(0x0008'0080, "LO", "Synthetic data");
  data.add(0x0010'0010, "PN", "Phantom^Zoë");
  data.add(0x0010'0020, "LO", "PHANTOM-1");
  data.add(0x0010'0030, "DA", "19700401");
  data.add(0x0010'0040, "CS", "O");
  data.add(0x0018'0050, "DS", step);
  data.add(0x0020'000d, "UI", root + ".1");
  data.add(0x0020'000e, "UI", series);
  data.add(0x0020'0011, "IS", "1");
  data.add(0x0020'0013, "IS", std::to_string(slice + 1));
  // The centre of the slice's first voxel: from z -44 at 0.3 mm, slice 10 lies at -41.
  data.add(0x0020'0032, "DS",
           decimal(x) + '\\' + decimal(y) + '\\' + decimal(z + slice * volume.voxelSize));
  data.add(0x0020'0037, "DS", R"(1\0\0\0\1\0)");
  data.add(0x0020'0052, "UI", root + ".2");
  data.addNumber<std::uint16_t>(0x0028'0002, 1);
  data.add(0x0028'0004, "CS", "MONOCHROME2");
  // Rows are counted along y and columns along x.
  data.addNumber<std::uint16_t>(0x0028'0010, volume.size[1]);
  data.addNumber<std::uint16_t>(0x0028'0011, volume.size[0]);
  data.add(0x0028'0030, "DS", step + '\\' + step);
  // 16 bits allocated and stored, the highest being bit 15, and unsigned: this has to match the
  // type that slicePixels writes.
  data.addNumber<std::uint16_t>(0x0028'0100, 16);
  data.addNumber<std::uint16_t>(0x0028'0101, 16);
  data.addNumber<std::uint16_t>(0x0028'0102, 15);
  data.addNumber<std::uint16_t>(0x0028'0103, 0);
  data.add(0x0028'1052, "DS", decimal(kIntercept));
  data.add(0x0028'1053, "DS", "1");
  data.add(0x7fe0'0010, "OW", slicePixels(volume, slice));
  return fileHeader(instance) + data.bytes();
}

}  // namespace

std::vector<std::filesystem::path> writeDicomSeries(const Volume& volume,
                                                    const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> files;
  for (int slice = 0; slice < volume.size[2]; ++slice) {
    // Adding 10001 and dropping the first digit pads with zeros: slice 0 becomes `slice0001.dcm`.
    // The names sort in slice order up to 9999 slices.
    files.push_back(folder / ("slice" + std::to_string(10001 + slice).substr(1) + ".dcm"));
    writeFile(files.back(), sliceFile(volume, slice));
  }
  return files;
}

}  // namespace phantom
