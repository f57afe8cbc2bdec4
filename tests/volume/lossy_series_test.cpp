// A CT compressed with loss has lost fine detail for good: the import tells the user, and the
// DICOM export says Lossy Image Compression "01" with the source's ratio and method, where it once
// said "00" of every volume. pydicom writes the series and reads the export; where the source's
// header leaves the ratio out, pydicom's own fragments give it. A file that says "01" must name
// both, and nothing does where the series says neither: that volume is not exported, where it
// once went out as a file that the validator fails.

#include "casefile/texts/user_strings.h"
#include "support/texts/text_cipher.h"
#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace {

using namespace test;
using testing::HasSubstr;

/// The validator's errors, one a line; its warnings are about optional attributes.
std::string validatorErrors(const std::filesystem::path& file) {
  return runCommand("dciodvfy '" + file.string() + "' 2>&1 | grep '^Error' || true").output;
}

TEST(LossySeries, IsToldOnImportAndCarriedIntoTheExport) {
  const ScratchFolder folder;
  // Two of pydicom's samples as series of three: a CT in JPEG 2000 whose header says that it was
  // compressed with loss and names the ratio but not the method, and a JPEG of the discrete
  // cosine transform whose header was stripped of all three.
  const std::string ratio = runPython(folder.path(), R"(
from dicom_series import *
import pydicom, pydicom.data, pydicom.encaps
write_series("lossless", steps(6))
write_series("once compressed", steps(6), LossyImageCompression="01",
             LossyImageCompressionRatio="12.5", LossyImageCompressionMethod="ISO_10918_1")
write_series("flagged alone", steps(6), LossyImageCompression="01")
write_series("ratio alone", steps(6), LossyImageCompression="01", LossyImageCompressionRatio="8")
for name, sample, syntax in (("j2k as it comes", "693_J2KI.dcm", None),
                             ("jpeg unsaid", "JPEG-lossy.dcm", None),
                             ("reversible j2k", "MR_small_jp2klossless.dcm", None),
                             ("reversible j2k, may lose", "MR_small_jp2klossless.dcm",
                              "1.2.840.10008.1.2.4.91")):
    os.makedirs(name)
    for k in range(3):
        d = pydicom.dcmread(pydicom.data.get_testdata_file(sample))
        d.SeriesInstanceUID = "1.2.826.0.1.3680043.9.7.66." + str(len(name))
        d.SOPInstanceUID = uid.generate_uid()
        d.Modality = "CT"
        # As a CT states it; the MR sample has none.
        if "RescaleIntercept" not in d:
            d.RescaleIntercept, d.RescaleSlope = 0, 1
        d.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
        d.ImagePositionPatient = [-122.5, -112.4, 47 + k]
        if name == "jpeg unsaid":
            del d.LossyImageCompression, d.LossyImageCompressionRatio
        if syntax:
            d.file_meta.TransferSyntaxUID = syntax
        d.save_as(f"{name}/{k}.dcm")
d = pydicom.dcmread(pydicom.data.get_testdata_file("JPEG-lossy.dcm"))
compressed = sum(len(f) for f in pydicom.encaps.generate_pixel_data_frame(d.PixelData))
print("%.2f" % (d.Rows * d.Columns * 2 / compressed), end="")
)");
  const struct {
    const char* name;
    std::string told;
    std::string exported;  ///< What pydicom reads of the export's three elements, or its refusal.
  } cases[] = {
      {"lossless", "", "00 None None"},
      {"once compressed", "compressed with loss (JPEG, ratio 12.5:1)", "01 12.5 ISO_10918_1"},
      {"j2k as it comes", "compressed with loss (JPEG 2000, ratio 338.7:1)",
       "01 338.687338501292 ISO_15444_1"},
      {"jpeg unsaid", "compressed with loss (JPEG, ratio " + ratio + ":1)",
       "01 " + ratio + " ISO_10918_1"},
      // Nothing tells the method, or the ratio: the export would have to make them up.
      {"flagged alone",
       "compressed with loss: fine detail, such as thin bone, the canal of the nerve and the edges "
       "of roots, may be blurred or altered. Plan on an uncompressed series where there is one. "
       "The series does not say how or how much its images were compressed, and a DICOM file "
       "that says they lost detail must say both: the volume cannot be exported as DICOM.",
       "The series that the volume was read from says that it was compressed with loss, but not "
       "how or how much. A DICOM file that says so must name both the method and the ratio of the "
       "compression, and made-up values would mislead whoever reads it, so the volume is not "
       "exported."},
      {"ratio alone",
       "(ratio 8:1): fine detail, such as thin bone, the canal of the nerve and the edges of "
       "roots, "
       "may be blurred or altered. Plan on an uncompressed series where there is one. The series "
       "does not say how its images were compressed, and a DICOM file",
       "compressed with loss, but not how. A DICOM file"},
      // A stream of the reversible wavelet is whole where the transfer syntax admits no loss.
      {"reversible j2k", "", "00 None None"},
      {"reversible j2k, may lose", "neither the images nor their headers say whether it was",
       "00 None None"},
  };
  for (const auto& [name, told, exported] : cases) {
    SCOPED_TRACE(name);
    std::string messages;
    const DicomSeries series = findDicomSeries(folder / name)->series.at(0);
    oxaVolumeData volume;
    ASSERT_TRUE(volume.importDicomSeries(
        series.uid, series.files, {},
        {.message = [&](const QString& text) { messages += text.toStdString(); }}));
    if (!told.empty()) {
      EXPECT_THAT(messages, HasSubstr(told));
    } else {
      EXPECT_EQ(messages, "");
    }
    const auto exportedFile = [&](const std::string& subFolder) {
      QString error;
      const std::filesystem::path into = folder / "export" / subFolder;
      EXPECT_TRUE(volume.exportDicom(into.c_str(), "Lossy", &error)) << error.toStdString();
      return into / "singleFileDicom.dcm";
    };
    const auto lossOf = [&](const std::filesystem::path& file) {
      return runPython(folder.path(), "import pydicom\ne = pydicom.dcmread('" + file.string() +
                                          "')\nprint(e.get('LossyImageCompression'), "
                                          "e.get('LossyImageCompressionRatio'), "
                                          "e.get('LossyImageCompressionMethod'), end='')");
    };
    if (!exported.starts_with("0")) {
      const std::filesystem::path into = folder / "export" / name;
      QString error;
      EXPECT_FALSE(volume.exportDicom(into.c_str(), "Lossy", &error));
      EXPECT_THAT(error.toStdString(), HasSubstr(exported));
      EXPECT_EQ(volume.dicomExportRefusal().value_or("").toStdString(), error.toStdString());
      EXPECT_FALSE(std::filesystem::exists(into / "singleFileDicom.dcm"));
      continue;
    }
    const std::filesystem::path file = exportedFile(name);
    EXPECT_EQ(lossOf(file), exported);
    EXPECT_EQ(validatorErrors(file), "");
    if (std::string_view(name) == "once compressed") {
      // Stored before the reference held the compression, a case has it in its header dump.
      std::string text = attributeText(&volume, "dicomReference").toStdString();
      ASSERT_TRUE(TextScrambler::decipherInPlace(text));
      for (const char* tag : {"00282110\t", "00282112\t", "00282114\t"}) {
        const std::size_t line = text.find(tag);
        ASSERT_NE(line, std::string::npos);
        text.erase(line, text.find('\n', line) + 1 - line);
      }
      TextScrambler::encipherInPlace(text);
      setAttribute(&volume, text.c_str(), "dicomReference");
      EXPECT_EQ(lossOf(exportedFile("older")), exported);
    }
    if (std::string_view(name) == "jpeg unsaid") keepOutput(file, "LossySeries/export.dcm");
  }
}

// A difference of two scans holds what both lost: its own file and the DICOM export say "01" with
// the ratio and the method of each scan that was compressed with loss, where the difference's
// file once said "00" of every volume and the export only what the later scan lost. Where one of
// them says that it lost but not how or how much, the difference's file is not written.
TEST(LossySeries, ADifferenceHoldsWhatEitherScanLost) {
  const ScratchFolder folder;
  runPython(folder.path(), R"(
from dicom_series import *
write_series("lossless", steps(4))
write_series("jpeg", steps(4), LossyImageCompression="01", LossyImageCompressionRatio="12.5",
             LossyImageCompressionMethod="ISO_10918_1")
write_series("j2k", steps(4), LossyImageCompression="01", LossyImageCompressionRatio="8",
             LossyImageCompressionMethod="ISO_15444_1")
write_series("flagged alone", steps(4), LossyImageCompression="01")
)");
  const auto volumeOfSeries = [&](const char* name) {
    const DicomSeries series = findDicomSeries(folder / name)->series.at(0);
    oxaVolumeData volume;
    EXPECT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
    return volume;
  };
  const auto lossOf = [&](const std::filesystem::path& file) {
    return runPython(folder.path(), "import pydicom\ne = pydicom.dcmread('" + file.string() +
                                        "')\nprint(e.get('LossyImageCompression'), "
                                        "e.get('LossyImageCompressionRatio'), "
                                        "e.get('LossyImageCompressionMethod'), end='')");
  };
  const auto ask = [](const QString&) { return QString("0 1000"); };
  const struct {
    const char* later;
    const char* earlier;
    const char* loss;  ///< What pydicom reads of both files, or the start of the refusal.
  } cases[] = {
      {"lossless", "lossless", "00 None None"},
      {"lossless", "jpeg", "01 12.5 ISO_10918_1"},
      {"jpeg", "lossless", "01 12.5 ISO_10918_1"},
      {"jpeg", "jpeg", "01 12.5 ISO_10918_1"},
      {"jpeg", "j2k", "01 [12.5, 8] ['ISO_10918_1', 'ISO_15444_1']"},
      {"lossless", "flagged alone",
       "A scan that the volume was made of says that it was "
       "compressed with loss, but not how or how much."},
  };
  for (const auto& [later, earlier, loss] : cases) {
    SCOPED_TRACE(std::string(later) + " after " + earlier);
    oxaVolumeData post = volumeOfSeries(later);
    const oxaVolumeData pre = volumeOfSeries(earlier);
    const std::filesystem::path into = folder / "difference" / later / earlier;
    QString error;
    const bool written =
        post.computeDifferenceVolume(pre, ON_Xform::Identity(), ask, into.c_str(), &error);
    const std::filesystem::path file = into / "differenceValues.dcm";
    if (std::string_view(loss).starts_with("A scan")) {
      EXPECT_FALSE(written);
      EXPECT_THAT(error.toStdString(), HasSubstr(loss));
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_THAT(post.dicomExportRefusal().value_or("").toStdString(),
                  HasSubstr("but not how or how much"));
      continue;
    }
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(lossOf(file), loss);
    EXPECT_EQ(validatorErrors(file), "");
    if (std::string_view(earlier) == "j2k") keepOutput(file, "LossySeries/difference.dcm");
    // Once more with the same earlier scan: each of its steps is said once.
    ASSERT_TRUE(post.computeDifferenceVolume(pre, ON_Xform::Identity(), ask, into.c_str()));
    EXPECT_EQ(lossOf(file), loss);
    ASSERT_TRUE(post.exportDicom((into / "export").c_str(), "Difference", &error))
        << error.toStdString();
    EXPECT_EQ(lossOf(into / "export" / "singleFileDicom.dcm"), loss);
  }
}

}  // namespace
