#include <QStringList>
#include <algorithm>
#include <random>

#include "tests/support/python.h"
#include "tests/support/qt_printers.h"
#include "tests/volume/vector_bodies.h"
#include "tests/volume/volumes.h"
#include "volume/dicom/charset.h"
#include "volume/dicom/dicom_export.h"
#include "volume/dicom/jpeg_scan.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/single_image.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

/// The sample files that come with pydicom.
const fs::path& samples() {
  static const fs::path folder =
      runPython(".", "import pydicom.data as d; print(d.__path__[0], end='')");
  return folder;
}

ImagePointer readSample(const std::string& name) {
  return readSingleDicomImage((samples() / "test_files" / name).c_str());
}

/// An attempt that fails must say why.
void tryToImport(const fs::path& file) {
  QString message;
  const auto volume = readDicomSeries(readDicomFiles(std::array{file.string()}), {},
                                      {.message = [&](const QString& text) { message = text; }});
  EXPECT_TRUE(volume || !message.isEmpty()) << file;
  readSingleDicomImage(file.c_str());
}

TEST(DicomFile, NamesDecodeAsPydicomDecodesThem) {
  const QStringList lines = QString::fromStdString(runPython(samples() / "charset_files", R"(
import glob, pydicom
for file in glob.glob("*.dcm"):
    if "PatientName" in (data := pydicom.dcmread(file)): print(file, data.PatientName, sep="\t")
)"))
                                .split('\n', Qt::SkipEmptyParts);
  EXPECT_GE(lines.size(), 15);
  for (const QString& line : lines) {
    const auto file =
        readDicomFile(samples() / "charset_files" / line.section('\t', 0, 0).toStdString());
    ASSERT_TRUE(file) << qPrintable(line);
    QString name = patientNameOf(file->header);
    if (name.endsWith('=')) name.chop(1);
    EXPECT_EQ(name, line.section('\t', 1));
  }
  EXPECT_EQ(decodeDicomText("Zo\xeb"), "Zoë");
  EXPECT_EQ(decodeDicomText("Zoë"), "Zoë");
}

TEST(DicomFile, EveryEncodingGivesThePixelsThatPydicomReads) {
  for (const std::string name : {"CT_small.dcm", "MR_small.dcm", "image_dfl.dcm"}) {
    const ImagePointer image = readSample(name);
    ASSERT_TRUE(image) << name;
    const auto voxels = std::as_bytes(voxelsOf(*image));
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(voxels.data()), voxels.size()) ==
                runPython(samples() / "test_files",
                          "import pydicom, sys\nd = pydicom.dcmread('" + name + R"(')
sys.stdout.buffer.write((d.pixel_array + float(d.get("RescaleIntercept", 0))).astype("<i2").tobytes())
)")) << name;
  }
  for (const std::string encoding :
       {"RLE", "bigendian", "expb", "implicit", "jp2klossless", "jpeg_ls_lossless", "padded"}) {
    EXPECT_TRUE(sameImage(readSample("MR_small_" + encoding + ".dcm"), readSample("MR_small.dcm")))
        << encoding;
  }
  // Read as stored, a big-endian file's samples and their steps are the little-endian one's.
  const auto stored = [](const std::string& name) {
    const auto file = readDicomFile(samples() / "test_files" / name);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(file->columns()) * file->rows());
    const std::optional<SampleLanes> lanes = readDicomSamples(*file, 0, samples);
    EXPECT_TRUE(lanes) << name;
    return std::pair{lanes, samples};
  };
  EXPECT_EQ(stored("MR_small_bigendian.dcm"), stored("MR_small.dcm"));
  // Read into a buffer, where 16-bit samples are read in place, a big-endian frame and a
  // compressed one give the grey values of the plain one.
  const auto intoBuffer = [](const std::string& name) {
    const auto file = readDicomFile(samples() / "test_files" / name);
    std::vector<std::int16_t> grey(static_cast<std::size_t>(file->columns()) * file->rows());
    readDicomFrame(*file, 0, grey);
    return grey;
  };
  EXPECT_EQ(intoBuffer("MR_small_bigendian.dcm"), intoBuffer("MR_small.dcm"));
  EXPECT_EQ(intoBuffer("MR_small_RLE.dcm"), intoBuffer("MR_small.dcm"));
  EXPECT_FALSE(readSample("MR_truncated.dcm"));
  EXPECT_TRUE(isSingleSliceImage((samples() / "test_files/CT_small.dcm").c_str()));
  EXPECT_FALSE(isSingleSliceImage((samples() / "test_files/rtdose.dcm").c_str()));
}

// The JPEG decoder ends the process on a warning from a stream's header, so such a slice once took
// the program with it.
TEST(DicomFile, AJpegHeaderThatWarnsIsRefusedAsDamaged) {
  struct Damage {
    const char* file;
    std::string_view find;  ///< The first bytes of the segment to change.
    std::size_t at;         ///< The byte within it.
    char becomes;
  };
  const Damage damages[] = {// Bytes where the second table's marker belongs.
                            {"SC_rgb_jpeg_dcmtk.dcm", "\xff\xc4\x00\x28", 0, '\xe1'},
                            {"SC_rgb_jpeg_dcmtk.dcm", "\xff\xe0\x00\x10JFIF", 9, '\x02'},
                            {"SC_rgb_jpeg_app14_dcmd.dcm",
                             "\xff\xee\x00\x0e"
                             "Adobe",
                             15, '\x05'}};
  const ScratchFolder folder;
  for (const auto& [name, find, at, becomes] : damages) {
    std::string bytes = readBytes(samples() / "test_files" / name);
    const std::size_t segment = bytes.find(find);
    ASSERT_NE(segment, std::string::npos) << name;
    bytes[segment + at] = becomes;
    writeBytes(folder / name, bytes);
    QString whyNot;
    EXPECT_FALSE(readSingleDicomImage((folder / name).c_str(), &whyNot)) << name;
    EXPECT_TRUE(whyNot.contains("damaged")) << qPrintable(whyNot);
    tryToImport(folder / name);
  }
}

// GDCM's decoders of lossless and sequential JPEG fill a scan that ends early and let it pass, so
// a slice cut short but closed was imported with the rest of it made up.
TEST(DicomFile, AJpegSliceWhoseScanEndsEarlyIsRefused) {
  const ScratchFolder folder;
  ASSERT_TRUE(writeDicomVolume(*patternedImage({24, 20, 3}), (folder / "lossless.dcm").c_str(), {},
                               DicomCompression::Jpeg));
  fs::copy_file(samples() / "test_files/JPGExtended.dcm", folder / "extended.dcm");
  // Three frames of the first, and the middle one cut to half its scan and closed.
  runPython(folder.path(), R"(
import pydicom
from pydicom.encaps import generate_pixel_data_frame, encapsulate
for name in ("lossless", "extended"):
    d = pydicom.dcmread(name + ".dcm")
    frame = next(generate_pixel_data_frame(d.PixelData, int(d.get("NumberOfFrames", 1))))
    if name == "extended":
        d.NumberOfFrames, d.SpacingBetweenSlices, d.Modality = 3, 1, "CT"
    for kind, middle in (("whole", frame), ("cut", frame[:len(frame) // 2] + b"\xff\xd9")):
        d.PixelData = encapsulate([frame, middle, frame])
        d.save_as(name + "-" + kind + ".dcm")
)");
  const auto import = [&](const std::string& name) {
    QString message;
    const auto volume = readDicomSeries(readDicomFiles(std::array{(folder / name).string()}), {},
                                        {.message = [&](const QString& text) { message = text; }});
    return volume ? QString() : message;
  };
  for (const std::string kind : {"lossless", "extended"}) {
    EXPECT_EQ(import(kind + "-whole.dcm"), "") << kind;
    const QString cut = import(kind + "-cut.dcm");
    EXPECT_TRUE(cut.startsWith("The compressed image is damaged.")) << qPrintable(cut);
  }
}

// The files are read through a buffer of their own: kept values that run across the buffer's end,
// a long private value between them that is passed over by seeking and the frames read at their
// offsets after them give the header's texts whole and the pixels as written.
TEST(DicomFile, LongValuesBeforeThePixelsAreReadWholeOrPassedOver) {
  const ScratchFolder folder;
  const ImagePointer image = patternedImage({24, 20, 3});
  ASSERT_TRUE(
      writeDicomVolume(*image, (folder / "plain.dcm").c_str(), {}, DicomCompression::RunLength));
  runPython(folder.path(), R"(
import pydicom, random
d = pydicom.dcmread("plain.dcm")
text = "".join(chr(65 + n % 26) for n in range(10000))
d.ImageComments = d.StudyComments = d.CommentsOnThePerformedProcedureStep = text
d.add_new(0x00291010, "OB", bytes(n % 251 for n in range(70000)))
d.save_as("long.dcm")
# Deflated, the body is read whole in one read much longer than the buffer.
d.decompress()
d[0x00291010].value = random.Random(5).randbytes(70000)
d.file_meta.TransferSyntaxUID = pydicom.uid.DeflatedExplicitVRLittleEndian
d.save_as("deflated.dcm")
)");
  for (const char* name : {"long.dcm", "deflated.dcm"}) {
    const auto file = readDicomFile(folder / name);
    ASSERT_TRUE(file) << name;
    for (const DicomTag tag : {0x00204000u, 0x00324000u, 0x00400280u}) {
      const std::string comments = file->header.text(tag).value_or("");
      ASSERT_EQ(comments.size(), 10000u) << name << std::hex << tag;
      for (std::size_t n = 0; n < comments.size(); ++n) {
        ASSERT_EQ(comments[n], static_cast<char>('A' + n % 26))
            << name << std::hex << tag << " at " << n;
      }
    }
    const auto volume = readDicomSeries(std::array{*file});
    ASSERT_TRUE(volume) << name;
    EXPECT_TRUE(std::ranges::equal(voxelsOf(*volume->image), voxelsOf(*image))) << name;
  }
}

/// Writes `name` into `folder`: a CT of one frame of `columns` x `rows` unsigned 16-bit samples
/// that hold all their bits, the samples the numpy expression `samples` of `columns` and `rows`.
void writeSixteenBitCt(const fs::path& folder, const std::string& name, int columns, int rows,
                       const std::string& samples) {
  const std::string values = "columns, rows = " + std::to_string(columns) + ", " +
                             std::to_string(rows) + "\nsamples = " + samples + "\nname = '" + name +
                             "'\n";
  runPython(folder, "from dicom_series import *\n" + values + R"(
save_dataset(dict(SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(),
                  Modality="CT", Columns=columns, Rows=rows, SamplesPerPixel=1,
                  PhotometricInterpretation="MONOCHROME2", BitsAllocated=16, BitsStored=16,
                  HighBit=15, PixelRepresentation=0,
                  PixelData=numpy.asarray(samples).astype("<u2").tobytes()),
             {}, name)
)");
}

// Every 16-bit sample, in an order that mixes values held at an end, padding and the rest within
// each group of eight, gives the grey value of the stored bits that the header describes: bits
// stored below those allocated, a high bit above them, signed or not, inverted, padding values
// and ranges, and intercepts up to and beyond what 16-bit lanes reach. The vector lanes and the
// portable blocks give these values and count the values held at the ends alike, read in place into
// a buffer or turned into a volume.
TEST(DicomFile, SixteenBitSamplesGiveTheirGreyValuesInEveryLayout) {
  constexpr int kColumns = 259, kRows = 254;  // every value, and two pixels past the last eight
  const ScratchFolder folder;
  writeSixteenBitCt(folder.path(), "all.dcm", kColumns, kRows,
                    "numpy.arange(columns * rows) * 40503 % 65536");
  const auto read = readDicomFile(folder / "all.dcm");
  ASSERT_TRUE(read);
  struct Layout {
    int stored, highBit;
    bool isSigned, inverted;
    int intercept;
    std::optional<int> padding, limit;
  };
  const Layout layouts[] = {
      {16, 15, false, false, -1000, {}, {}},   {16, 15, true, false, 0, -2000, {}},
      {12, 11, false, false, -1024, 0, 10},    {12, 11, true, false, -1024, {}, {}},
      {12, 15, false, false, -1024, {}, {}},   {10, 13, true, false, 0, -3, -300},
      {12, 11, false, true, 0, {}, {}},        {16, 15, true, true, -1000, -32768, {}},
      {12, 11, true, false, 0, -5, 5},         {12, 11, false, false, 0, 60000, {}},
      {16, 15, false, false, 0, 65535, 63000}, {8, 11, false, false, -100, {}, {}},
      {1, 0, false, false, 0, {}, {}},         {16, 15, false, false, 32767, {}, {}},
      {16, 15, false, false, 32768, {}, {}},   {16, 15, false, false, -98303, {}, {}},
      {16, 15, false, false, -98304, 7, {}},   {16, 15, true, false, 65535, {}, {}},
      {16, 15, true, false, 65536, {}, {}},    {16, 15, true, false, -65535, {}, {}},
      {16, 15, true, false, -65536, {}, {}},
  };
  for (const Layout& layout : layouts) {
    DicomFile file = *read;
    const auto setShort = [&](DicomTag tag, int value) {
      file.header.elements[tag].bytes = {static_cast<char>(value & 0xff),
                                         static_cast<char>(value >> 8 & 0xff)};
    };
    setShort(dicom::kBitsStored, layout.stored);
    setShort(dicom::kHighBit, layout.highBit);
    setShort(dicom::kPixelRepresentation, layout.isSigned);
    file.header.elements[dicom::kPhotometricInterpretation].bytes =
        layout.inverted ? "MONOCHROME1" : "MONOCHROME2";
    file.header.elements[dicom::kRescaleIntercept].bytes = std::to_string(layout.intercept);
    if (layout.padding) setShort(dicom::kPixelPaddingValue, *layout.padding);
    if (layout.limit) setShort(dicom::kPixelPaddingRangeLimit, *layout.limit);

    const std::int64_t mask = (std::int64_t{1} << layout.stored) - 1;
    const int shift = layout.highBit >= layout.stored ? layout.highBit + 1 - layout.stored : 0;
    const auto signedValue = [&](std::int64_t bits) {
      const std::int64_t sign = layout.isSigned ? (mask + 1) / 2 : 0;
      return (bits ^ sign) - sign;
    };
    const auto greyOf = [&](std::int64_t bits) {
      return signedValue(layout.inverted ? mask - bits : bits) + layout.intercept;
    };
    const auto held = [](std::int64_t grey) {
      return std::clamp<std::int64_t>(grey, -32768, 32767);
    };
    const int padding = layout.padding.value_or(0);
    const int low = std::min(padding, layout.limit.value_or(padding));
    const int high = std::max(padding, layout.limit.value_or(padding));
    const std::int64_t paddingGrey =
        held(std::min({greyOf(low & mask), greyOf(high & mask), std::int64_t{kAirGrey}}));
    std::vector<std::int16_t> expected(kColumns * kRows);
    std::size_t expectedCut = 0;
    for (std::size_t n = 0; n < expected.size(); ++n) {
      const std::int64_t bits = (n * 40503 % 65536) >> shift & mask;
      const std::int64_t raw = signedValue(bits);
      const bool isPadding = layout.padding && raw >= low && raw <= high;
      const std::int64_t grey = isPadding ? paddingGrey : greyOf(bits);
      expectedCut += !isPadding && held(grey) != grey;
      expected[n] = static_cast<std::int16_t>(held(grey));
    }
    const auto check = [&](bool wide, const std::string& body) {
      for (const FrameTarget target : {FrameTarget::Buffer, FrameTarget::Volume}) {
        // Six bytes past a line of the caches, so that the vectors' stores straddle the lines. The
        // room on either side, as a neighbouring slice's, stays as it was.
        constexpr std::int16_t kUntouched = 0x5a5a;
        std::vector<std::int16_t> room(expected.size() + 35 + 32, kUntouched);
        const auto misaligned = reinterpret_cast<std::uintptr_t>(room.data()) % 64;
        const std::size_t before = ((64 - misaligned) % 64 + 6) / 2;
        const std::span grey = std::span(room).subspan(before, expected.size());
        EXPECT_EQ(readDicomFrame(file, 0, grey, {}, wide, target), expectedCut)
            << layout.stored << " bits to " << layout.highBit << ", " << layout.intercept;
        const std::string where =
            ", " + body + (target == FrameTarget::Volume ? ", into a volume" : "");
        EXPECT_TRUE(std::ranges::equal(grey, expected))
            << layout.stored << " bits to " << layout.highBit << ", " << layout.intercept << where;
        const auto untouched = [](std::int16_t value) { return value == kUntouched; };
        EXPECT_TRUE(std::ranges::all_of(std::span(room).first(before), untouched) &&
                    std::ranges::all_of(std::span(room).subspan(before + grey.size()), untouched))
            << layout.stored << " bits to " << layout.highBit << where;
      }
    };
    inEachVectorBody([&](const std::string& body) { check(true, body); });
    check(false, "portable");
    // Read as stored, where a whole offset keeps within what the lanes reach, and turned into the
    // same grey values one by one.
    const std::int64_t sign = layout.isSigned ? (mask + 1) / 2 : 0;
    std::vector<std::uint16_t> samples(expected.size());
    const std::optional<SampleLanes> lanes = readDicomSamples(file, 0, samples);
    ASSERT_EQ(lanes.has_value(), std::abs(layout.intercept - sign + 32768) <= 65535)
        << layout.stored << " bits to " << layout.highBit << ", " << layout.intercept;
    if (!lanes) continue;
    std::vector<std::int16_t> grey(expected.size());
    std::size_t cut = 0;
    for (std::size_t n = 0; n < grey.size(); ++n) grey[n] = lanes->greyValue(samples[n], cut);
    EXPECT_EQ(cut, expectedCut) << layout.stored << " bits to " << layout.highBit;
    EXPECT_EQ(grey, expected) << layout.stored << " bits to " << layout.highBit << ", "
                              << layout.intercept << ", stored samples";
  }
  skipWhereNoWidestVectors();
}

// Every value of a frame larger than the vector lanes count at a time is held at an end, up or
// down: each lane's count of them is added up before it overflows, so none is lost to the notice
// of values held at their ends.
TEST(DicomFile, AFrameWhoseEveryValueIsHeldCountsThemAll) {
  constexpr int kColumns = 1031, kRows = 1019;  // two blocks of the widest counts, and a tail
  const ScratchFolder folder;
  writeSixteenBitCt(folder.path(), "held.dcm", kColumns, kRows,
                    "numpy.full(columns * rows, 32768)");
  const auto read = readDicomFile(folder / "held.dcm");
  ASSERT_TRUE(read);
  for (const auto& [intercept, held] : {std::pair{32767, 32767}, std::pair{-65537, -32768}}) {
    DicomFile file = *read;
    file.header.elements[dicom::kRescaleIntercept].bytes = std::to_string(intercept);
    const auto check = [&](bool wide, const std::string& body) {
      for (const FrameTarget target : {FrameTarget::Buffer, FrameTarget::Volume}) {
        std::vector<std::int16_t> grey(std::size_t{kColumns} * kRows);
        EXPECT_EQ(readDicomFrame(file, 0, grey, {}, wide, target), grey.size())
            << intercept << ", " << body;
        EXPECT_EQ(std::ranges::count(grey, held), std::ssize(grey)) << intercept << ", " << body;
      }
    };
    inEachVectorBody([&](const std::string& body) { check(true, body); });
    check(false, "portable");
  }
  skipWhereNoWidestVectors();
}

// A file cut short after its header was read, as by a share that drops or a copy still being
// written, is no image: its frame is not read past the new end, and the import says so.
TEST(DicomFile, AFileCutShortAfterItsHeaderWasReadIsReadNoFurther) {
  const ScratchFolder folder;
  runPython(folder.path(), R"(
from dicom_series import *
save_dataset(dict(SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(),
                  Modality="CT", Columns=24, Rows=20, SamplesPerPixel=1,
                  PhotometricInterpretation="MONOCHROME2", BitsAllocated=16, BitsStored=16,
                  HighBit=15, PixelRepresentation=0, ImagePositionPatient=[0, 0, 0],
                  ImageOrientationPatient=[1, 0, 0, 0, 1, 0], PixelSpacing=[0.5, 0.5],
                  PixelData=numpy.arange(24 * 20).astype("<u2").tobytes()),
             {}, "slice.dcm")
)");
  const fs::path path = folder / "slice.dcm";
  const auto file = readDicomFile(path);
  ASSERT_TRUE(file);
  const auto size = fs::file_size(path);
  for (const std::uintmax_t cut : {std::uintmax_t{1}, std::uintmax_t{24 * 20}}) {
    fs::resize_file(path, size - cut);
    std::vector<std::int16_t> grey(24 * 20);
    EXPECT_THROW(readDicomFrame(*file, 0, grey), DicomError) << cut;
    QString message;
    EXPECT_FALSE(readDicomSeries(std::array{*file}, {},
                                 {.message = [&](const QString& text) { message += text; }}))
        << cut;
    EXPECT_FALSE(message.isEmpty()) << cut;
  }
}

// A stream too short for its frame is damaged before the volume is made for it: a file of a few
// kilobytes once claimed frames of 30000 x 30000.
TEST(DicomFile, AJpegStreamTooShortForItsFrameIsDamagedAtOnce) {
  const ScratchFolder folder;
  ASSERT_TRUE(writeDicomVolume(*patternedImage({24, 20, 3}), (folder / "whole.dcm").c_str(), {},
                               DicomCompression::Jpeg));
  runPython(folder.path(), R"(
import pydicom
d = pydicom.dcmread("whole.dcm")
d.Rows = d.Columns = 30000
d.save_as("claims.dcm")
)");
  for (const auto& [name, damaged] : {std::pair{"whole.dcm", false}, {"claims.dcm", true}}) {
    const auto file = readDicomFile(folder / name);
    ASSERT_TRUE(file) << name;
    if (damaged) {
      EXPECT_THROW(checkDicomPixels(*file), DicomError) << name;
    } else {
      EXPECT_NO_THROW(checkDicomPixels(*file)) << name;
    }
  }
}

// A table of 200 codes of one bit once filled the lookup of short codes far beyond its end. As
// libjpeg has it, no code may be all ones either: two codes of one bit are damaged, one is sound.
TEST(DicomFile, AHuffmanTableOfMoreCodesThanItsLengthsHoldIsDamaged) {
  for (const auto& [codes, sound] :
       {std::pair{200, false}, std::pair{2, false}, std::pair{1, true}}) {
    dicom::JpegHuffmanTable table;
    table.counts[0] = static_cast<std::uint8_t>(codes);
    table.values.assign(codes, 0);
    EXPECT_EQ(dicom::holdsEverySample(std::string(64, '\0'), table, 10), sound) << codes;
    EXPECT_EQ(dicom::holdsEveryBlock(std::string(64, '\0'), table, table, 10), sound) << codes;
  }
}

TEST(DicomFile, OddAndBrokenFilesGiveAMessageAndNoCrash) {
  for (const auto& entry : fs::recursive_directory_iterator(samples() / "test_files")) {
    if (entry.is_regular_file()) tryToImport(entry);
  }

  const ScratchFolder folder;
  std::mt19937 random(1);
  for (const char* name : {"MR_small_implicit.dcm", "MR_small_RLE.dcm", "MR_small_jp2klossless.dcm",
                           "MR_small_jpeg_ls_lossless.dcm", "JPGExtended.dcm", "rtdose.dcm"}) {
    const std::string sound = readBytes(samples() / "test_files" / name);
    for (int trial = 0; trial < 200; ++trial) {
      std::string bytes = sound;
      for (int i = 0; i < 6; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
      if (trial % 4 == 0) bytes.resize(random() % bytes.size());
      writeBytes(folder / name, bytes);
      tryToImport(folder / name);
    }
  }
}

}  // namespace
