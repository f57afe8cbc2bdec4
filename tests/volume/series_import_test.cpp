#include "volume/dicom/series_import.h"

#include <itkHistogram.h>
#include <itkResampleImageFilter.h>

#include <algorithm>
#include <mutex>
#include <numbers>
#include <random>

#include "casefile/texts/protected_text.h"
#include "support/texts/text_cipher.h"
#include "tests/support/python.h"
#include "tests/support/qt_printers.h"
#include "tests/volume/volumes.h"
#include "tools/phantom/phantom.h"
#include "volume/dicom/series_search.h"
#include "volume/histogram.h"
#include "volume/itk_view.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using namespace testing;

constexpr int kFiller = -1023;

/// The grey statistics as they were taken before they were sampled while a volume is written: the
/// volume resampled by ITK to a sixth, every voxel of the copy.
std::string resampledStatistics(vtkImageData& image) {
  const VoxelGrid grid = gridOf(image);
  const int samples = std::max(std::ranges::max(grid.size) / 6, 5);
  std::array<double, 3> spacing{};
  for (int axis = 0; axis < 3; ++axis)
    spacing[axis] = grid.spacing[axis] * grid.size[axis] / samples;
  const auto resample = itk::ResampleImageFilter<ItkVolume, ItkVolume>::New();
  resample->SetInput(itkViewOf(image));
  resample->SetDefaultPixelValue(-4);
  resample->SetOutputOrigin(grid.origin.data());
  resample->SetOutputSpacing(spacing.data());
  resample->SetSize(ItkVolume::SizeType::Filled(samples));
  resample->Update();
  const ItkVolume& coarse = *resample->GetOutput();
  const ImagePointer copy = allocateImage({{samples, samples, samples}, {1, 1, 1}, {}});
  std::copy_n(coarse.GetBufferPointer(), voxelsOf(*copy).size(), voxelsOf(*copy).data());
  return computeGreyStatistics(*copy).quantileList.toStdString();
}

class SeriesImport : public Test {
 protected:
  /// Lets pydicom write each series into the sub-folder that the script names.
  void write(const std::string& script) {
    runPython(folder.path(), "from dicom_series import *\n" + script);
  }

  std::optional<DicomPatient> import(const char* subFolder,
                                     const DicomImportOptions& options = {}) {
    messages.clear();
    volume = {};
    const DicomSeries series = findDicomSeries(folder / subFolder)->series.at(0);
    listener.message = [this](const QString& text) { messages += text.toStdString(); };
    return volume.importDicomSeries(series.uid, series.files, options, listener);
  }

  VoxelGrid grid() const { return gridOf(*volume.getImageData()); }

  /// How many voxels have the value that belongs to their place in the patient.
  std::size_t voxelsInPlace() const {
    vtkImageData* image = volume.getImageData();
    std::size_t count = 0;
    for (vtkIdType id = 0; const int value : voxelsOf(*image)) {
      const double* p = image->GetPoint(id++);
      count += std::abs(10 * p[0] + 100 * p[1] + 1000 * p[2] - value) < 1.01;
    }
    return count;
  }

  std::string userString(std::u16string_view key) const {
    ON_wString text;
    volume.GetUserString(key, text);
    return QString::fromStdU16String(text).toStdString();
  }

  ScratchFolder folder;
  oxaVolumeData volume;
  DicomImportListener listener;
  std::string messages;
};

TEST_F(SeriesImport, PutsEveryVoxelInItsPlaceHoweverThePatientLay) {
  write(R"(
write_series("Zähne 🦷", steps(10))
write_series("Zähne 🦷", [1], axes=(0, 1, 0, 0, 0, -1))
write_series("Zähne 🦷", [0.45], size=(16, 16))
write_series("feet first", steps(10), axes=(-1, 0, 0, 0, 1, 0))
write_series("prone", steps(10), axes=(-1, 0, 0, 0, -1, 0))
write_series("coronal", steps(10), axes=(1, 0, 0, 0, 0, -1))
write_series("sagittal", steps(10), axes=(0, 1, 0, 0, 0, -1))
)");
  for (const char* name : {"feet first", "prone", "coronal", "sagittal", "Zähne 🦷"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(import(name)) << messages;
    // A slice of another size between two of the stack's is named; one of another orientation
    // goes without a word.
    EXPECT_EQ(messages, name == std::string("Zähne 🦷")
                            ? "Left out 1 slice of another size than the other 8 x 6 pixels.\n"
                              "137-1.2.3-16-1.dcm: 16 x 16 pixels"
                            : "");
    EXPECT_EQ(grid().voxels(), 8u * 6 * 10);
    EXPECT_EQ(voxelsInPlace(), grid().voxels());
  }
  EXPECT_THAT(grid().spacing, Pointwise(DoubleNear(1e-9), {0.2, 0.4, 0.3}));

  ASSERT_TRUE(import("prone", {.wendelholmMode = true}));
  EXPECT_THAT(grid().origin, Pointwise(DoubleNear(1e-9), {-0.8, -1.2, -1.5}));
}

// Frames that do not say how they lie are stacked as head-first axial slices, which looks as right
// as any other volume: the user is told that the patient's sides are a guess, and only then.
TEST_F(SeriesImport, FramesThatDoNotSayHowTheyLieAreReadWithTheirSidesInDoubt) {
  write(R"(
write_frames("unplaced", 10)
write_frames("placed", 10, ImageOrientationPatient=[0, 1, 0, 0, 0, -1])
)");
  const auto valueAt = [&](int i, int j, int k) {
    return static_cast<int>(
        voxelsOf(*volume.getImageData())[i + grid().size[0] * (j + grid().size[1] * k)]);
  };
  ASSERT_TRUE(import("unplaced")) << messages;
  EXPECT_THAT(messages, HasSubstr("does not say how its slices lie in the patient"));
  EXPECT_THAT(messages, HasSubstr("left and right"));
  EXPECT_THAT(grid().size, ElementsAre(8, 6, 10));
  EXPECT_EQ(valueAt(7, 0, 9), 907);
  ASSERT_TRUE(import("placed")) << messages;
  EXPECT_EQ(messages, "");
  // Rows run to the patient's back and columns down, so the frames follow one another towards
  // his right.
  EXPECT_THAT(grid().size, ElementsAre(10, 8, 6));
  EXPECT_EQ(valueAt(0, 7, 0), 907);
  EXPECT_EQ(valueAt(9, 7, 5), 7);
}

// A tilted gantry's slices turned in their plane each lie a little sideways of the one below.
// Every layer of the grid lies in a slice, and several are sampled at once: each must take the
// places in its own slice, which the grey value of its place in the patient shows.
TEST_F(SeriesImport, ATurnedSeriesFromATiltedGantryKeepsEachSlicesPlace) {
  write(R"(
import math
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
write_series("turned tilted", steps(20), axes=(c, s, 0, -s, c, 0), shear=0.25, size=(40, 30))
)");
  ASSERT_TRUE(import("turned tilted")) << messages;
  EXPECT_THAT(messages, HasSubstr("turned by 15.0 degrees"));
  const double c = std::cos(15 * std::numbers::pi / 180), s = std::sin(15 * std::numbers::pi / 180);
  vtkImageData* image = volume.getImageData();
  std::size_t inside = 0, inPlace = 0;
  for (vtkIdType id = 0; const int value : voxelsOf(*image)) {
    const double* p = image->GetPoint(id++);
    // The point in the slice at its height, whose first pixel lies at (-1, 2 + h / 4, h - 3).
    const double height = p[2] + 3, x = p[0] + 1, y = p[1] - 2 - 0.25 * height;
    const double u = (c * x + s * y) / 0.2, v = (c * y - s * x) / 0.4;
    if (height < -1e-6 || height > 5.7 + 1e-6 || u < 1 || u > 38 || v < 1 || v > 28) continue;
    ++inside;
    inPlace += std::abs(10 * p[0] + 100 * p[1] + 1000 * p[2] - value) < 1.5;
  }
  EXPECT_GT(inside, 10000u);
  EXPECT_EQ(inPlace, inside);
}

// Values beyond 16 bits are held at their ends and counted for the user: a series of unsigned
// samples in all 16 bits would otherwise show its densest parts alike without a word. 16 pixels
// a slice of 65535 lie beyond; a slice of 48 pixels takes the fast blocks and the rest after them.
// An intercept far below holds the low values at the bottom instead, and large slices of nothing
// but values beyond are counted whole, however many a block counts before it adds them up.
TEST_F(SeriesImport, RescalesWithoutWrappingRoundAndSaysWhatWasCut) {
  write(R"(
pixels = numpy.array([0, 1001, 65535] * 16, "<u2").tobytes()
write_series("shifted", steps(3), PixelData=pixels, RescaleIntercept=-1000)
write_series("scaled", steps(3), PixelData=pixels, RescaleIntercept=-1000, RescaleSlope=0.75)
write_series("at the end", steps(3), PixelData=numpy.array([0, 1001, 33767] * 16, "<u2").tobytes(),
             RescaleIntercept=-1000)
write_series("lowered", steps(3), PixelData=pixels, RescaleIntercept=-40000)
write_series("large", steps(3), size=(1024, 640),
             PixelData=numpy.full(1024 * 640, 65535, "<u2").tobytes(), RescaleIntercept=-1000)
)");
  using Values = std::array<int, 3>;
  for (const auto& [name, first, cut] :
       {std::tuple{"shifted", Values{-1000, 1, 32767}, "48 voxels"},
        {"scaled", Values{-1000, -249, 32767}, "48 voxels"},
        {"at the end", Values{-1000, 1, 32767}, ""},
        {"lowered", Values{-32768, -32768, 25535}, "96 voxels"},
        {"large", Values{32767, 32767, 32767}, "1966080 voxels"}}) {
    ASSERT_TRUE(import(name));
    EXPECT_TRUE(std::ranges::equal(voxelsOf(*volume.getImageData()).first(3), first)) << name;
    if (*cut) {
      EXPECT_THAT(messages, HasSubstr(std::string("The grey values of ") + cut)) << name;
    } else {
      EXPECT_EQ(messages, "") << name;
    }
  }
}

// Padding is no matter: a scanner that fills the corners outside its field of view with 65535 must
// not get them counted as cut dense matter, nor as the densest voxels of the volume. It becomes
// air, or keeps its own value where that lies lower. pydicom gives the stored values and the
// rescale; the padding is the header's, before inversion and rescale, a range where it has a
// limit. 48 pixels a slice take the fast blocks and the rest after them, a slope the slow path.
TEST_F(SeriesImport, PaddingIsAirAndNeverCountedAsCut) {
  const std::string expected = runPython(folder.path(), R"(from dicom_series import *
import glob, sys, pydicom
from pydicom.pixel_data_handlers.util import apply_modality_lut
def pixels(values, kind="<u2"):
    return numpy.array(values * 16, kind).tobytes()
series = {
    "corners": dict(PixelData=pixels([0, 1001, 65535]), RescaleIntercept=-1000,
                    PixelPaddingValue=65535),
    "scaled": dict(PixelData=pixels([0, 1001, 65535]), RescaleIntercept=-1000, RescaleSlope=0.75,
                   PixelPaddingValue=65535),
    "range": dict(PixelData=pixels([-2000, -1700, -1499], "<i2"), PixelRepresentation=1,
                  RescaleIntercept=0, PixelPaddingValue=-2000, PixelPaddingRangeLimit=-1500),
    "inverted": dict(PixelData=pixels([4095, 4094, 1000]), BitsStored=12, HighBit=11,
                     PhotometricInterpretation="MONOCHROME1", RescaleIntercept=-1000,
                     PixelPaddingValue=4095),
}
for name, elements in series.items():
    write_series(name, steps(3), **elements)
    for file in sorted(glob.glob(f"{name}/*.dcm"))[:1]:
        d = pydicom.dcmread(file)
        raw = d.pixel_array.astype(numpy.int64)
        limits = numpy.array(sorted((d.PixelPaddingValue,
                                     d.get("PixelPaddingRangeLimit", d.PixelPaddingValue))))
        padding = (raw >= limits[0]) & (raw <= limits[1])
        if d.PhotometricInterpretation == "MONOCHROME1":
            raw, limits = (1 << d.BitsStored) - 1 - raw, (1 << d.BitsStored) - 1 - limits
        air = min(apply_modality_lut(limits, d).min(), -1023)
        grey = numpy.where(padding, air, apply_modality_lut(raw, d))
        sys.stdout.buffer.write(numpy.round(grey).astype("<i2").tobytes())
)");
  ASSERT_EQ(expected.size(), 4 * 48 * sizeof(std::int16_t));
  for (int row = 0; const char* name : {"corners", "scaled", "range", "inverted"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(import(name)) << messages;
    EXPECT_EQ(messages, "");
    const auto slice = std::as_bytes(voxelsOf(*volume.getImageData()).first(48));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slice.data()), slice.size()),
              expected.substr(row++ * slice.size(), slice.size()));
  }
  EXPECT_TRUE(
      std::ranges::equal(voxelsOf(*volume.getImageData()).first(3), std::array{-1023, -999, 2095}));
}

// Stored bits below the allocated ones, a high bit above them and single bytes: the grey values
// are those of the stored bits, whatever the other bits hold. Rows of 37 pixels leave a remainder
// after whole blocks of the fast conversion.
TEST_F(SeriesImport, TakesOnlyTheStoredBitsOfEverySample) {
  const std::string expected = runPython(folder.path(), R"(from dicom_series import *
import sys
stored = numpy.random.default_rng(5).integers(-2048, 2048, 37 * 3)
layouts = {
    "signed": (stored, dict(BitsStored=12, HighBit=11, PixelRepresentation=1, RescaleIntercept=0,
                            PixelData=((stored & 0xfff) | 0xa000).astype("<u2").tobytes())),
    "high": (stored, dict(BitsStored=12, HighBit=15, PixelRepresentation=0, RescaleIntercept=-2048,
                          PixelData=(((stored + 2048) << 4) | 5).astype("<u2").tobytes())),
    "bytes": (stored // 16 - 100, dict(BitsAllocated=8, BitsStored=8, HighBit=7,
                                       PixelRepresentation=1, RescaleIntercept=-100,
                                       PixelData=(stored // 16).astype("i1").tobytes())),
}
for name, (grey, elements) in layouts.items():
    write_series(name, steps(3), size=(37, 3), **elements)
    sys.stdout.buffer.write(numpy.tile(grey, 3).astype("<i2").tobytes())
)");
  ASSERT_EQ(expected.size(), 3 * 3 * 37 * 3 * sizeof(std::int16_t));
  for (int layout = 0; const char* name : {"signed", "high", "bytes"}) {
    ASSERT_TRUE(import(name)) << name << messages;
    const auto voxels = std::as_bytes(voxelsOf(*volume.getImageData()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(voxels.data()), voxels.size()),
              expected.substr(layout++ * voxels.size(), voxels.size()))
        << name;
  }
}

TEST_F(SeriesImport, KeepsThePatientEncipheredAndSurvivesAShortDate) {
  write(
      "write_series('a', steps(4))\nwrite_series('b', steps(4), StudyDate='2018', "
      "PatientName=None)");
  const auto patient = import("a");
  ASSERT_TRUE(patient);
  EXPECT_EQ(patient->birthDate, "19700131");
  EXPECT_EQ(patient->studyDate, QDate(2018, 3, 12));
  EXPECT_EQ(volume.getName(), "1.2.3");
  EXPECT_EQ(getDicomPatientName(&volume), "Müller^Jörg");
  for (const auto& entry : volume.UserStrings()) {
    EXPECT_THAT(userString(entry.m_key), Not(HasSubstr("ller^J")));
  }
  std::string dump = userString(u"dicomTags_obfuscate2");
  TextScrambler::decipherInPlace(dump);
  EXPECT_THAT(dump, AllOf(HasSubstr("(0008|0060) Modality = CT\n"), Not(HasSubstr("(0010|"))));

  ASSERT_TRUE(import("b"));
  EXPECT_EQ(userString(u"DicomDate"), "2018");
  EXPECT_EQ(getDicomPatientName(&volume), "Anon Patient");
}

// The plans print the day of the scan: where the study's date is missing or empty, the series' or
// else the acquisition's stands in; a file of none of them has none, and an empty study date says
// that it is unknown.
TEST_F(SeriesImport, TheScanDateFallsBackToTheSeriesAndTheAcquisition) {
  write(R"(
write_series("series", steps(4), StudyDate=None, SeriesDate="20190402", AcquisitionDate="20190403")
write_series("empty", steps(4), StudyDate="", AcquisitionDate="20190403")
write_series("blank", steps(4), StudyDate="")
write_series("none", steps(4), StudyDate=None)
)");
  const struct {
    const char* series;
    const char* stored;
  } cases[] = {
      {"series", "20190402"}, {"empty", "20190403"}, {"blank", "Unknown Study Date"}, {"none", ""}};
  for (const auto& [series, stored] : cases) {
    SCOPED_TRACE(series);
    const auto patient = import(series);
    ASSERT_TRUE(patient) << messages;
    EXPECT_EQ(userString(u"DicomDate"), stored);
  }
  EXPECT_EQ(import("series")->studyDate, QDate(2019, 4, 2));
}

// As pydicom reads it back, in the series' character set; kept enciphered like the name.
TEST_F(SeriesImport, ReadsThePatientIdAsPydicomDoes) {
  write(
      "write_series('id', steps(4), PatientID='Zoë-4711 ')\n"
      "write_series('none', steps(4), series='1.2.4', PatientID=None)");
  const std::string read = runPython(folder.path(), R"(
import glob, pydicom
print(pydicom.dcmread(sorted(glob.glob("id/*"))[0]).PatientID, end="")
)");
  ASSERT_EQ(read, "Zoë-4711");
  const auto patient = import("id");
  ASSERT_TRUE(patient);
  EXPECT_EQ(patient->id.toStdString(), read);
  EXPECT_EQ(getDicomPatientId(&volume).toStdString(), read);
  for (const auto& entry : volume.UserStrings()) {
    EXPECT_THAT(userString(entry.m_key), Not(HasSubstr("4711")));
  }

  ASSERT_TRUE(import("none"));
  EXPECT_EQ(getDicomPatientId(&volume), "");
}

TEST_F(SeriesImport, RepairsAreTrueToPlaceAndReported) {
  write(R"(
write_series("gaps", steps(20, without=(5, 6, 15)))
write_series("stray", [-3.9] + steps(10))
write_series("twice", steps(10) + [0.6])
write_series("copied", steps(10))
import glob, shutil
shutil.copy(sorted(glob.glob("copied/*.dcm"))[3], "copied/copy.dcm")
write_series("copied aside", steps(10))
os.makedirs("copied aside/again")
shutil.copy(sorted(glob.glob("copied aside/*.dcm"))[3], "copied aside/again")
write_series("tilted", steps(10), shear=0.25)
write_series("no size", steps(10), PixelSpacing=None)
write_series("cubes", steps(10), PixelSpacing=None, Manufacturer="Planmeca", ManufacturerModelName="ProMax")
write_series("rounded", [round(k / 3, 2) for k in range(31)])
)");
  ASSERT_TRUE(import("gaps"));
  EXPECT_EQ(messages, "Inserted 3 missing (empty) slices ");
  EXPECT_EQ(grid().size[2], 20);
  EXPECT_EQ(voxelsInPlace(), 8u * 6 * 17);
  EXPECT_EQ(voxelAt(volume.getImageData(), 3, 3, 15), kFiller);

  // The stray is named, and so is a file that holds the image of another at its place, whether
  // a copy of its file or the same image under another UID.
  ASSERT_TRUE(import("stray"));
  EXPECT_THAT(
      messages,
      ContainsRegex("^Left out 1 slice that lies apart from the rest.\n[0-9]+-1.2.3-8-1.dcm$"));
  EXPECT_EQ(voxelsInPlace(), 8u * 6 * 10);
  for (const char* name : {"twice", "copied"}) {
    ASSERT_TRUE(import(name));
    EXPECT_THAT(messages, ContainsRegex("^Left out 1 file that holds the same slice as another.\n"
                                        "\\S+\\.dcm, the same as \\S+\\.dcm$"));
    EXPECT_EQ(voxelsInPlace(), 8u * 6 * 10);
  }
  EXPECT_THAT(messages, HasSubstr("copy.dcm"));
  // A copy of one name in another folder is named by its path, not as the same as itself.
  ASSERT_TRUE(import("copied aside"));
  const std::string copy =
      fs::directory_iterator(folder / "copied aside" / "again")->path().filename();
  EXPECT_THAT(messages, AnyOf(EndsWith("\nagain/" + copy + ", the same as " + copy),
                              EndsWith("\n" + copy + ", the same as again/" + copy)));
  EXPECT_EQ(voxelsInPlace(), 8u * 6 * 10);

  ASSERT_TRUE(import("tilted"));
  EXPECT_THAT(messages, HasSubstr("tilted by 14.0 degrees"));
  EXPECT_GE(voxelsInPlace(), 8u * 5 * 10) << "all but the rows that blend into air";

  ASSERT_TRUE(import("no size"));
  EXPECT_THAT(messages, HasSubstr("do not plan on it"));
  EXPECT_THAT(grid().spacing, ElementsAre(1, 1, DoubleNear(0.3, 1e-9)));

  ASSERT_TRUE(import("cubes"));
  EXPECT_EQ(messages, "");
  EXPECT_THAT(grid().spacing, Each(DoubleNear(0.3, 1e-9)));

  ASSERT_TRUE(import("rounded"));
  EXPECT_EQ(messages, "");
  EXPECT_NEAR(grid().spacing[2], 1.0 / 3, 1e-9);
}

// Two scans under one series UID do not make one stack, and the user must learn that from their
// cause, not as a tilted gantry or as missing slices. Numbered acquisitions whose slices lie among
// one another are scans of their own, and the largest is read; acquisitions side by side, as a
// scanner numbers its table steps, are one volume. Without numbers, slices at two steps, or moved
// sideways back and forth, are refused. Slices of another orientation or size are left out with a
// word, and a few scouts without.
TEST_F(SeriesImport, TwoScansInOneSeriesAreNamedAsSuch) {
  write(R"(
write_series("numbered", steps(10), AcquisitionNumber=1)
write_series("numbered/second", [0.15 + 0.3 * k for k in range(6)], AcquisitionNumber=2)
for turn in range(5):
    write_series(f"turns/{turn}", steps(10)[2 * turn:2 * turn + 2], AcquisitionNumber=turn + 1)
write_series("two steps", steps(10))
write_series("two steps/second", [0.15 + 0.3 * k for k in range(4)])
write_series("sideways", steps(10))
write_series("sideways/second", [0.15 + 0.3 * k for k in range(10)])
move_sideways("sideways/second", 0.3)
write_series("tilted sideways", steps(10), shear=0.25)
write_series("tilted sideways/second", [0.15 + 0.3 * k for k in range(10)], shear=0.25)
move_sideways("tilted sideways/second", 0.3)
write_series("one sideways", steps(10, without=[4]))
write_series("one sideways/moved", [steps(10)[4]])
move_sideways("one sideways/moved", 0.3)
write_series("two orientations", steps(10))
write_series("two orientations/coronal", steps(5), axes=(1, 0, 0, 0, 0, -1))
write_series("two orientations, copied", steps(10))
write_series("two orientations, copied/coronal", steps(5), axes=(1, 0, 0, 0, 0, -1))
import glob, shutil
os.makedirs("two orientations, copied/again")
for name in sorted(glob.glob("two orientations, copied/*.dcm"))[:2]:
    shutil.copy(name, "two orientations, copied/again")
write_series("two sizes", steps(10))
write_series("two sizes/small", steps(4), size=(16, 16))
write_series("one slice of another size", steps(10, without=[4]))
write_series("one slice of another size/small", [steps(10)[4]], size=(16, 16))
write_series("last slice of another size", steps(9))
write_series("last slice of another size/small", [steps(10)[9]], size=(16, 16))
write_series("slice of another size between", steps(10))
write_series("slice of another size between/small", [steps(10)[4] + 0.15], size=(16, 16))
write_frames("frame of another size", 10)
write_frames("frame of another size/small", 1, size=(16, 16))
write_series("scouts", steps(10))
write_series("scouts/coronal", steps(3), axes=(1, 0, 0, 0, 0, -1),
             ImageType=["ORIGINAL", "PRIMARY", "LOCALIZER"])
)");
  const struct {
    const char* series;
    int slices;  ///< 0 where it is refused.
    const char* message;
  } cases[] = {
      {"numbered", 10,
       "The series holds 2 acquisitions whose slices lie among one another, as scans of their "
       "own. The volume was built from acquisition 1 alone, of 10 slices; the 6 slices of the "
       "others were left out."},
      {"turns", 10, ""},
      {"two steps", 0,
       "The z-spacing of the DICOM series is not homogen, and can not be repaired automatically. "
       "Import Aborted\nIts slices lie 0.15 mm apart in one part and 0.30 mm apart in another, as "
       "where the slices of two scans lie among one another."},
      {"sideways", 0,
       "The slices of this series lie shifted sideways against one another by up to 0.30 mm, back "
       "and forth, which no tilted gantry does: the series may hold more than one scan, or "
       "slices whose stated place or orientation is damaged. Reading aborted."},
      // The gantry's tilt moves both scans alike, and is no part of the figure.
      {"tilted sideways", 0,
       "The slices of this series lie shifted sideways against one another by up to 0.30 mm, back "
       "and forth, which no tilted gantry does: the series may hold more than one scan, or "
       "slices whose stated place or orientation is damaged. Reading aborted."},
      {"two orientations", 10,
       "The series also holds 5 slices of another orientation, as of a further scan. They were "
       "left out: the volume is built from the other 10 slices."},
      {"two sizes", 10,
       "The series also holds 4 slices of another size, as of a further scan. They were left "
       "out: the volume is built from the other 10 slices."},
      {"scouts", 10, ""},
  };
  for (const auto& [series, slices, message] : cases) {
    SCOPED_TRACE(series);
    EXPECT_EQ(import(series).has_value(), slices > 0);
    EXPECT_EQ(messages, message);
    if (slices == 0) continue;
    EXPECT_EQ(grid().size[2], slices);
    EXPECT_EQ(voxelsInPlace(), grid().voxels());
  }
  // One slice off the others' line is named, as where a damage moved it.
  EXPECT_FALSE(import("one sideways"));
  const std::string moved =
      fs::directory_iterator(folder / "one sideways" / "moved")->path().filename();
  EXPECT_THAT(messages, HasSubstr("up to 0.30 mm"));
  EXPECT_THAT(messages, EndsWith("Reading aborted.\nOff the line of the others:\n" + moved));
  // Copies left out afterwards are not among the slices that the volume is built from.
  ASSERT_TRUE(import("two orientations, copied"));
  EXPECT_THAT(messages, StartsWith("The series also holds 5 slices of another orientation, as of a "
                                   "further scan. They were left out: the volume is built from the "
                                   "other 10 slices.Left out 2 files"));
  EXPECT_EQ(grid().size[2], 10);
  // One slice of another size is no further scan: it is named, and its place not called missing.
  ASSERT_TRUE(import("one slice of another size"));
  EXPECT_THAT(messages, StartsWith("Left out 1 slice of another size than the other 8 x 6 pixels. "
                                   "The volume holds air in its place.\n"));
  EXPECT_THAT(messages, HasSubstr(": 16 x 16 pixels"));
  EXPECT_THAT(messages, Not(HasSubstr("missing")));
  EXPECT_EQ(grid().size[2], 10);
  ASSERT_TRUE(import("last slice of another size"));
  EXPECT_THAT(messages, StartsWith("Left out 1 slice of another size than the other 8 x 6 "
                                   "pixels.\n"));
  EXPECT_EQ(grid().size[2], 9);
  // Between the stack's places, or in a series that gives no places, it is named all the same.
  for (const char* series : {"slice of another size between", "frame of another size"}) {
    SCOPED_TRACE(series);
    ASSERT_TRUE(import(series));
    EXPECT_THAT(messages, HasSubstr("Left out 1 slice of another size than the other 8 x 6 "
                                    "pixels.\n"));
    EXPECT_THAT(messages, HasSubstr(": 16 x 16 pixels"));
    EXPECT_THAT(messages, Not(HasSubstr("air in its place")));
    EXPECT_EQ(grid().size[2], 10);
  }
}

// A place that both a slice of another orientation and one of another size leave empty is one
// place: the other empty place is a missing slice all the same.
TEST_F(SeriesImport, APlaceLeftEmptyByTwoStraysIsCountedOnce) {
  write(R"(
import math
c, s = math.cos(math.radians(2)), math.sin(math.radians(2))
write_series("strays", steps(12, without=[4, 7]))
write_series("strays/turned", [steps(12)[4]], axes=(c, 0, -s, 0, 1, 0))
write_series("strays/small", [steps(12)[4]], size=(16, 16))
)");
  ASSERT_TRUE(import("strays")) << messages;
  EXPECT_THAT(messages, HasSubstr("Left out 1 slice of another orientation"));
  EXPECT_THAT(messages, HasSubstr("Left out 1 slice of another size"));
  EXPECT_THAT(messages, HasSubstr("Inserted 1 missing (empty) slices"));
  EXPECT_EQ(grid().size[2], 12);
}

// An image whose grey values are no densities is read, but the user learns that bone cannot be
// told in it as in a CT.
TEST_F(SeriesImport, AnImageOfNoDensitiesIsReadWithANotice) {
  write(R"(
write_series("mr", steps(5), Modality="MR", SOPClassUID=uid.MRImageStorage)
write_series("us", steps(5), Modality="US")
write_series("other", steps(5), Modality="OT")
)");
  for (const auto& [name, notice] :
       {std::pair{"mr", "modality MR"}, {"us", "modality US"}, {"other", ""}}) {
    ASSERT_TRUE(import(name)) << name;
    EXPECT_EQ(grid().voxels(), 8u * 6 * 5);
    if (*notice) {
      EXPECT_THAT(messages, AllOf(HasSubstr(notice), HasSubstr("not a CT"))) << name;
    } else {
      EXPECT_EQ(messages, "") << name;
    }
  }
}

TEST_F(SeriesImport, WhatIsNoRegularVolumeIsRefusedWithItsReason) {
  write(R"(
write_series("uneven", [0, 0.3, 0.5, 0.9, 1.2])
write_series("two steps", steps(10) + [2.7 + 0.33 * k for k in range(1, 10)])
write_series("three uneven", [0, 0.3, 0.7])
write_series("even, then not", steps(5) + [1.45, 1.9])
write_series("two", steps(2))
write_series("one place", [0.6] * 5)
write_series("two places", [0, 0.3] * 3)
write_series("other image", steps(10) + [0.6])
for folder in ("one place", "two places", "other image"):
    vary_images(folder)
write_series("copy of one", steps(2))
import glob, shutil
shutil.copy(glob.glob("copy of one/*.dcm")[0], "copy of one/copy.dcm")
write_series("nowhere", steps(5), ImagePositionPatient=None)
write_series("zoomed", steps(5))
write_series("zoomed", [1.5], size=(8, 6), axes=(1.0, 0, 0, 0, 1, 0), PixelSpacing=[0.5, 0.5])
write_series("cut", steps(5), PixelData=b"xx")
write_series("no image", steps(5), PixelData=None, Rows=None, Columns=None)
write_series("dose", steps(5), Modality="RTDOSE", SOPClassUID=uid.RTDoseStorage)
write_series("mpeg", steps(5))
import glob, pydicom
from pydicom.encaps import encapsulate
for name in glob.glob("mpeg/*.dcm"):
    d = pydicom.dcmread(name)
    d.file_meta.TransferSyntaxUID = uid.MPEG2MPML
    d.PixelData = encapsulate([bytes(96)])
    d.save_as(name)
)");
  for (const auto& [name, reason] : {std::pair{"uneven", "not homogen"},
                                     {"two steps", "not homogen"},
                                     {"three uneven", "not homogen"},
                                     {"two", "not enough slices"},
                                     {"one place", "The 5 slices of this series all lie at"},
                                     {"two places", "The 6 slices of this series lie at only 2"},
                                     {"other image",
                                      "1 slice of this series lies at the place "
                                      "of another, but holds another image"},
                                     {"copy of one",
                                      "not enough slices to constitute a volume. "
                                      "Reading aborted.\nLeft out 1 file that "
                                      "holds the same slice"},
                                     {"nowhere", "relative spacing"},
                                     {"zoomed", "xy resolution"},
                                     {"cut", "DICOM data is corrupt"},
                                     {"no image", "hold no image"},
                                     {"dose", "radiation dose"},
                                     {"mpeg", "(transfer syntax 1.2.840.10008.1.2.4.100)"}}) {
    EXPECT_FALSE(import(name)) << name;
    EXPECT_THAT(messages, HasSubstr(reason)) << name;
    EXPECT_FALSE(volume.getImageData());
  }
  // The spacings are named, and the slices that would make a volume alone.
  ASSERT_FALSE(import("uneven"));
  EXPECT_THAT(messages, HasSubstr("\nIts slices lie 0.20, 0.30 and 0.40 mm apart. No three slices "
                                  "in a row lie evenly."));
  ASSERT_FALSE(import("even, then not"));
  EXPECT_THAT(messages, ContainsRegex("\nIts slices lie 0.25, 0.30 and 0.45 mm apart. The 5 "
                                      "slices from [^ ]+.dcm to [^ ]+.dcm lie evenly, 0.30 mm "
                                      "apart: copied into a folder of their own, they import as "
                                      "a volume.$"));
  // Both images at one place are named.
  ASSERT_FALSE(import("other image"));
  EXPECT_THAT(messages, ContainsRegex("aborted.\n[0-9]+-1.2.3-8-1.dcm, at the place of "
                                      "[0-9]+-1.2.3-8-1.dcm$"));
  // The slice that does not fit is named, and the others are not.
  ASSERT_FALSE(import("zoomed"));
  EXPECT_THAT(messages, ContainsRegex("reasons\n[0-9]+-1.2.3-8-1.0.dcm$"));
}

TEST_F(SeriesImport, ReadsThePhantomOrStopsWhenAsked) {
  const phantom::Volume ct = phantom::makeVolume({.voxelSize = 2});
  phantom::writeDicomSeries(ct, folder / "ct");
  std::vector<int> progress;
  listener.progress = [&](int percent) { return progress.push_back(percent), true; };
  ASSERT_TRUE(import("ct"));
  EXPECT_TRUE(std::ranges::equal(voxelsOf(*volume.getImageData()), ct.voxels));
  EXPECT_TRUE(std::ranges::is_sorted(progress) && progress.back() == 100);
  EXPECT_NEAR(volume.getSignificantRange().start, phantom::hounsfield::kAir, 100);

  listener.progress = [](int percent) { return percent < 30; };
  EXPECT_FALSE(import("ct"));
  EXPECT_EQ(messages, "");
  EXPECT_FALSE(volume.getImageData());
}

// A turned series' groups of layers are sampled on two threads at once, and either may be the
// one that is told to stop: the import stops all the same, the grid half written is let go, and
// the progress never says that it is done.
TEST_F(SeriesImport, ATurnedSeriesStopsWhenAsked) {
  write(R"(
import math
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
write_series("turned", steps(40), axes=(c, s, 0, -s, c, 0), size=(30, 20))
)");
  for (const int stopAt : {10, 30, 50}) {
    SCOPED_TRACE(stopAt);
    std::mutex noting;
    std::vector<int> progress;
    listener.progress = [&](int percent) {
      const std::scoped_lock lock(noting);
      progress.push_back(percent);
      return percent < stopAt;
    };
    EXPECT_FALSE(import("turned"));
    EXPECT_EQ(messages, "");
    EXPECT_FALSE(volume.getImageData());
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    EXPECT_TRUE(std::ranges::find(progress, 100) == progress.end()) << PrintToString(progress);
  }
}

// The grey values' statistics, which set the windows and the bone level, are sampled while the
// slices are placed where they are the volume's layers: they must be those of ITK's linear
// resampling of the whole volume to a sixth, as computed after the import, for every way the
// slices lie, and where samples fall between the last layer and the volume's edge. A turned
// series' are sampled as its grid is filled.
TEST_F(SeriesImport, TheGreyStatisticsAreThoseOfTheResampledVolume) {
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "ct");
  write(R"(
write_series("feet first", steps(40), axes=(-1, 0, 0, 0, 1, 0), size=(30, 20))
write_series("sagittal", steps(40), axes=(0, 1, 0, 0, 0, -1), size=(30, 20))
write_series("thin", steps(4), size=(60, 40))
import math
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
write_series("turned", steps(40), axes=(c, s, 0, -s, c, 0), size=(30, 20))
write_series("tipped", steps(40), axes=(1, 0, 0, 0, c, s), size=(30, 20))
)");
  for (const auto& [name, wendelholm] : {std::pair{"ct", false},
                                         {"ct", true},
                                         {"feet first", false},
                                         {"sagittal", false},
                                         {"thin", false},
                                         {"turned", false},
                                         {"tipped", false}}) {
    SCOPED_TRACE(std::string(name) + (wendelholm ? ", centred" : ""));
    ASSERT_TRUE(import(name, {.wendelholmMode = wendelholm})) << messages;
    const bool turned = std::string_view(name) == "turned" || std::string_view(name) == "tipped";
    EXPECT_EQ(messages.find("sampled anew") != std::string::npos, turned) << messages;
    vtkImageData& image = *volume.getImageData();
    const std::string expected = resampledStatistics(image);
    EXPECT_EQ(computeImageHistogram(image).quantileList.toStdString(), expected);
    // What the import kept.
    for (int percent = 0; percent <= 100; ++percent) {
      EXPECT_EQ(volume.getQuantile(percent),
                quantileFromList(QString::fromStdString(expected), percent))
          << percent;
    }
  }
}

// Random grey values in a range narrower than the bins, so that each value has a bin of its own and
// a sample one grey value off moves a quantile: in volumes whose copy's points fall between voxels
// along every axis, on them along some, and up to the last voxel of a row.
TEST(GreyStatistics, AreThoseOfItksResamplingSampleForSample) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grey(-60, 60);
  for (const auto& size : {std::array{61, 37, 29}, std::array{48, 48, 12}, std::array{7, 5, 3},
                           std::array{301, 9, 40}}) {
    SCOPED_TRACE(testing::PrintToString(size));
    // Drawn before the image is made: its slices are filled on all cores.
    std::vector<std::int16_t> greys(static_cast<std::size_t>(size[0]) * size[1] * size[2]);
    for (std::int16_t& value : greys) value = static_cast<std::int16_t>(grey(random));
    const ImagePointer image =
        makeImage({size, {0.3, 0.45, 0.7}, {-4, 2.5, 10}}, [&](int i, int j, int k) {
          return greys[(static_cast<std::size_t>(k) * size[1] + j) * size[0] + i];
        });
    EXPECT_EQ(computeImageHistogram(*image).quantileList.toStdString(),
              resampledStatistics(*image));
  }
}

// Rows of one value, as the air about a tipped stack, give their samples without the sums; beside
// them, rows whose layers hold different values, a row with one other voxel away from its ends
// and middle, and rows that leave air part of the way, as a turned grid's rows do, take the sums.
TEST(GreyStatistics, RowsOfOneValueGiveTheSamplesOfTheSums) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> grey(-60, 60);
  const std::array size{48, 96, 36};
  std::vector<std::int16_t> greys(static_cast<std::size_t>(size[0]) * size[1] * size[2]);
  for (std::int16_t& value : greys) value = static_cast<std::int16_t>(grey(random));
  const ImagePointer image =
      makeImage({size, {0.3, 0.45, 0.7}, {-4, 2.5, 10}}, [&](int i, int j, int k) -> std::int16_t {
        if (j < 20 + k) return -50;
        if (j > 80 - k / 2) return k % 2 == 0 ? -49 : -47;
        if (j >= 60 && j < 66) return 25;
        if (j == 50) return i == 13 ? 41 : 40;
        if (j >= 40 && j < 45 && (i < 10 + k || i > 30)) return -50;
        return greys[(static_cast<std::size_t>(k) * size[1] + j) * size[0] + i];
      });
  EXPECT_EQ(computeImageHistogram(*image).quantileList.toStdString(), resampledStatistics(*image));
}

// An image written in pieces of rows, in any order, as a tipped series' grid is: each row of
// samples is taken once the rows that it reads are written, never before. Unwritten voxels hold
// a value far beyond the others', which an early sample would carry into the quantiles.
TEST(GreyStatistics, TakenAsRowsAreWrittenAreThoseOfTheWrittenImage) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> grey(-60, 60);
  for (const auto& size : {std::array{61, 37, 29}, std::array{7, 5, 3}, std::array{40, 64, 9}}) {
    SCOPED_TRACE(testing::PrintToString(size));
    const ImagePointer image =
        makeImage({size, {0.3, 0.45, 0.7}, {-4, 2.5, 10}}, [](int, int, int) { return 30000; });
    const auto voxels = voxelsOf(*image);
    LayeredHistogram histogram(*image);
    std::vector<std::array<int, 3>> pieces;  // layer, first row, end
    for (int k = 0; k < size[2]; ++k) {
      for (int j = 0; j < size[1];) {
        const int end = std::min(size[1], j + std::uniform_int_distribution<int>(1, 6)(random));
        pieces.push_back({k, j, end});
        j = end;
      }
    }
    std::ranges::shuffle(pieces, random);
    for (const auto& [k, from, end] : pieces) {
      for (int j = from; j < end; ++j) {
        for (int i = 0; i < size[0]; ++i) {
          voxels[(static_cast<std::size_t>(k) * size[1] + j) * size[0] + i] =
              static_cast<std::int16_t>(grey(random));
        }
      }
      histogram.rowsWritten(k, from, end);
    }
    EXPECT_EQ(histogram.statistics().quantileList.toStdString(), resampledStatistics(*image));
  }
}

// Grey values spread evenly from -1000 to 3000 put each quantile where its percentage says,
// within a bin, whether the volume is large or a few voxels: a value counted in another's bin would
// move them.
TEST(GreyStatistics, EvenlySpreadValuesGiveTheirQuantiles) {
  for (const int step : {1, 4}) {
    SCOPED_TRACE(step);
    const int count = 4001 / step;
    const ImagePointer image = makeImage({{count, step == 1 ? 16 : 1, 1}, {1, 1, 1}, {}},
                                         [&](int i, int, int) { return toVoxel(i * step - 1000); });
    const QString quantiles = computeGreyStatistics(*image).quantileList;
    for (int percent = 1; percent < 100; ++percent) {
      EXPECT_NEAR(quantileFromList(quantiles, percent), -1000 + 40 * percent, step + 1) << percent;
    }
  }
}

// The quantiles are ITK's histogram's, bit for bit, below a half and from it on: in a CT's spread
// with a peak of air, where one value fills the histogram but a few voxels, in a few voxels whose
// bins lie mostly empty, and in one grey value alone.
TEST(GreyStatistics, AreItksHistogramsQuantiles) {
  // Drawn before the image is made: its slices are filled on all cores.
  std::mt19937 random(11);
  std::normal_distribution<double> tissue(300, 400);
  std::vector<double> tissues(120 * 90 * 40);
  for (double& value : tissues) value = std::clamp(tissue(random), -1000.0, 3000.0);
  const auto ct = [&](int i, int j, int k) {
    return toVoxel(i % 3 == 0 ? -1000 : tissues[(k * 90 + j) * 120 + i]);
  };
  const auto peak = [](int i, int j, int) { return toVoxel(i + j == 0 ? 2000 : i == 1 ? -7 : 40); };
  const auto few = [](int i, int j, int k) { return toVoxel(97 * i - 31 * j + 1000 * k); };
  const auto one = [](int, int, int) { return std::int16_t{-1023}; };
  const std::function<std::int16_t(int, int, int)> kinds[] = {ct, peak, few, one};
  const std::array<int, 3> sizes[] = {{120, 90, 40}, {60, 50, 8}, {3, 2, 2}, {4, 4, 4}};
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    const ImagePointer image = makeImage({sizes[kind], {1, 1, 1}, {}}, kinds[kind]);
    const auto voxels = voxelsOf(*image);
    const auto [lowest, highest] = std::ranges::minmax(voxels);
    using Histogram = itk::Statistics::Histogram<double>;
    auto histogram = Histogram::New();
    Histogram::SizeType size(1);
    Histogram::MeasurementVectorType lower(1), upper(1);
    size[0] = 4096;
    lower[0] = lowest;
    upper[0] = highest;
    histogram->SetMeasurementVectorSize(1);
    histogram->Initialize(size, lower, upper);
    std::vector<std::uint64_t> counts(4096);
    for (const int value : voxels)
      ++counts[std::min((value - lowest) * 4096 / std::max(highest - lowest, 1), 4095)];
    for (unsigned bin = 0; bin < 4096; ++bin) histogram->SetFrequency(bin, counts[bin]);
    const auto quantile = [&](double percent) {
      if (percent == 0) return histogram->GetBinMin(0, 0);
      if (percent == 100) return histogram->GetBinMax(0, 4095);
      return histogram->Quantile(0, percent / 100);
    };
    QString list;
    for (int percent = 0; percent <= 100; ++percent)
      list += QString("%1 %2\n").arg(percent).arg(quantile(percent));

    const GreyStatistics statistics = computeGreyStatistics(*image);
    EXPECT_EQ(statistics.fullRange.start, quantile(1));
    EXPECT_EQ(statistics.fullRange.end, quantile(99.99));
    EXPECT_EQ(statistics.significantRange.start, quantile(2));
    EXPECT_EQ(statistics.significantRange.end, quantile(99.9));
    EXPECT_EQ(statistics.quantileList, list);
  }
}

TEST_F(SeriesImport, TheSearchSkipsHiddenFoldersAndLeavesLinkCycles) {
  write(R"(
write_series("top/a", steps(3), series="1.9")
write_series("top/a/b", steps(2), series="1.10")
write_series("top/.git", steps(1), series="1.11")
open("top/.note", "w").write("no DICOM")
os.symlink("..", "top/a/up")
os.mkfifo("top/pipe")
)");
  const auto found = findDicomSeries(folder / "top");
  EXPECT_EQ(found->numberOfFiles, 6);
  EXPECT_THAT(found->series, ElementsAre(Field(&DicomSeries::files, SizeIs(2)),
                                         Field(&DicomSeries::files, SizeIs(3))));
  EXPECT_FALSE(
      findDicomSeries(folder / "top", [](const std::string& at) { return !at.ends_with("/b"); }));
  EXPECT_EQ(findDicomSeries(folder / "absent")->numberOfFiles, 0);
}

// One slice moved sideways, as where a damage changed its stated place, is named as the one off
// the others' line wherever it lies and however the gantry was tilted: at an end of the stack it
// tilts the narrowest band about the slices, whose line then misses half the sound ones.
TEST_F(SeriesImport, OneSliceOffTheLineIsNamedAtAnEndAndInATiltedStack) {
  write(R"(
for name, moved, shear in [("last", 9, 0), ("last, tilted", 9, 0.25), ("first, tilted", 0, 0.25),
                           ("middle, tilted", 4, 0.25)]:
    write_series(name, steps(10, without=[moved]), shear=shear)
    write_series(name + "/moved", [steps(10)[moved]], shear=shear)
    move_sideways(name + "/moved", 1.0)
)");
  for (const char* series : {"last", "last, tilted", "first, tilted", "middle, tilted"}) {
    SCOPED_TRACE(series);
    EXPECT_FALSE(import(series));
    const std::string moved = fs::directory_iterator(folder / series / "moved")->path().filename();
    EXPECT_THAT(messages, EndsWith("Reading aborted.\nOff the line of the others:\n" + moved));
  }
}

// Of two slices that cannot be read, the first in the stack is named, as on one core, though the
// slices are read on several threads and the later one is reached long before the first.
TEST_F(SeriesImport, OfTwoUnreadableSlicesTheFirstIsNamed) {
  write(R"(
import glob, math, os, pydicom
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
for name, axes in (("straight", (1, 0, 0, 0, 1, 0)), ("turned", (c, s, 0, -s, c, 0)),
                   ("tipped", (1, 0, 0, 0, c, s)), ("tipped back", (1, 0, 0, 0, c, -s))):
    write_series(name, steps(200), axes=axes, size=(128, 128))
    by_height = sorted(glob.glob(name + "/*.dcm"),
                       key=lambda path: pydicom.dcmread(path).ImagePositionPatient[2])
    with open(name + ".damaged", "w") as damaged:
        damaged.write("\n".join(os.path.basename(path) for path in by_height[99:101]))
)");
  for (const std::string name : {"straight", "turned", "tipped", "tipped back"}) {
    SCOPED_TRACE(name);
    const DicomSeries series = findDicomSeries(folder / name)->series.at(0);
    std::ifstream damaged(folder / (name + ".damaged"));
    std::string first, second;
    ASSERT_TRUE(std::getline(damaged, first) && std::getline(damaged, second));
    // Cut short after their headers were read: the first loses its last rows alone.
    fs::resize_file(folder / name / first, fs::file_size(folder / name / first) - 2000);
    fs::resize_file(folder / name / second, 1000);
    messages.clear();
    listener.message = [this](const QString& text) { messages += text.toStdString(); };
    EXPECT_FALSE(volume.importDicomSeries(series.uid, series.files, {}, listener));
    EXPECT_EQ(messages, "The file cannot be read.\n" + first);
  }
}

}  // namespace
