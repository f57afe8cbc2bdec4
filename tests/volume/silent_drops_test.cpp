// A slice whose pixel data holds more bytes than its rows, columns and bits take, or is followed by
// bytes that are no DICOM, is named: bytes put into the pixel data shift the image after them.

#include <gmock/gmock.h>

#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "tools/phantom/phantom.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;

class SilentDrops : public testing::Test {
 protected:
  SilentDrops() { phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "ct"); }

  fs::path slice(int k) const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "ct")) files.push_back(entry.path());
    std::ranges::sort(files);
    return files.at(k);
  }

  bool import() {
    messages.clear();
    const DicomSeries series = findDicomSeries(folder / "ct")->series.at(0);
    oxaVolumeData volume;
    return volume
        .importDicomSeries(
            series.uid, series.files, {},
            {.message = [this](const QString& text) { messages += text.toStdString(); }})
        .has_value();
  }

  ScratchFolder folder;
  std::string messages;
};

TEST_F(SilentDrops, BytesPutIntoTheSlicesPixelDataAreNamed) {
  ASSERT_TRUE(import());
  EXPECT_EQ(messages, "");

  // Into the pixel data as its element, with the length that fits them.
  const fs::path lengthened = slice(3);
  runPython(folder.path(), "import pydicom\nd = pydicom.dcmread('" + lengthened.string() +
                               "')\nd.PixelData = d.PixelData[:100] + b'xyzw' + d.PixelData[100:]"
                               "\nd.save_as('" +
                               lengthened.string() + "')\n");
  EXPECT_TRUE(import());
  EXPECT_THAT(messages, HasSubstr("does not match their rows, columns and bits"));
  EXPECT_THAT(messages, HasSubstr(lengthened.filename().string() + ": it holds"));

  // Into the file, the length left as it was: what follows the pixel data is no element.
  const fs::path shifted = slice(5);
  std::string bytes = readBytes(shifted);
  const std::size_t pixels = bytes.rfind(std::string("\xe0\x7f\x10\x00", 4));
  ASSERT_NE(pixels, std::string::npos);
  writeBytes(shifted, bytes.insert(pixels + 300, "\x41\x42\x43"));
  EXPECT_TRUE(import());
  EXPECT_THAT(messages, HasSubstr("2 slices"));
  EXPECT_THAT(messages, HasSubstr(shifted.filename().string() + ": bytes follow its pixel data"));
}

}  // namespace
