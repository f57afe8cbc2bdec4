// A series compressed with loss whose header leaves out the ratio was told, and exported, with the
// first slice's ratio: 25.72 where the series' was 15.67. The phantom's slices, compressed by
// GDCM's own converter, differ as a patient's do: air below the chin compresses far better than
// the jaw. The ratio the user is told, and the export says, is that of the series' bytes, as
// pydicom sums them.

#include <gmock/gmock.h>

#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "tools/phantom/phantom.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace {

using namespace test;
using testing::HasSubstr;

TEST(ToldRight, ALossySeriesWithoutItsRatioIsToldTheSeriesRatio) {
  const ScratchFolder folder;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "plain");
  // Lossy JPEG holds at most 12 bits, which hold the phantom's stored values.
  const std::string ratios = runPython(folder.path(), R"(
import glob, os, subprocess, pydicom, pydicom.encaps
os.makedirs("lossy")
for name in sorted(glob.glob("plain/*.dcm")):
    d = pydicom.dcmread(name)
    d.BitsStored, d.HighBit = 12, 11
    d.save_as(name)
    out = "lossy/" + os.path.basename(name)
    subprocess.run(["gdcmconv", "--jpeg", "--lossy", "-q", "40", name, out], check=True,
                   capture_output=True)
    d = pydicom.dcmread(out)
    assert d.LossyImageCompression == "01"
    del d.LossyImageCompressionRatio
    d.save_as(out)
original = compressed = 0
first = None
for name in sorted(glob.glob("lossy/*.dcm")):
    d = pydicom.dcmread(name)
    size = sum(len(f) for f in pydicom.encaps.generate_pixel_data_frame(d.PixelData))
    first = first or d.Rows * d.Columns * 2 / size
    original, compressed = original + d.Rows * d.Columns * 2, compressed + size
print("%.2f %.2f" % (original / compressed, first), end="")
)");
  const std::string series = ratios.substr(0, ratios.find(' '));
  const std::string firstSlice = ratios.substr(ratios.find(' ') + 1);
  // The fixture shows the fault only where the slices differ.
  ASSERT_GT(std::abs(std::stod(series) - std::stod(firstSlice)), 1) << ratios;

  const DicomSeries found = findDicomSeries(folder / "lossy")->series.at(0);
  oxaVolumeData volume;
  std::string messages;
  ASSERT_TRUE(volume.importDicomSeries(
      found.uid, found.files, {},
      {.message = [&](const QString& text) { messages += text.toStdString() + '\n'; }}));
  EXPECT_THAT(messages,
              HasSubstr("compressed with loss (JPEG, ratio " +
                        QString::number(std::stod(series), 'g', 4).toStdString() + ":1)"));
  QString error;
  ASSERT_TRUE(volume.exportDicom((folder / "export").c_str(), "Lossy", &error))
      << error.toStdString();
  EXPECT_EQ(runPython(folder.path(), R"(
import pydicom
e = pydicom.dcmread("export/singleFileDicom.dcm")
print(e.LossyImageCompression, e.LossyImageCompressionRatio, e.LossyImageCompressionMethod, end="")
)"),
            "01 " + series + " ISO_10918_1");
}

}  // namespace
