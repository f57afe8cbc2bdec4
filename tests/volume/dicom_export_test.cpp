// The volume's DICOM export as an archive and a viewer take it: dicom3tools' validator finds no
// error in it, and pydicom reads back the patient, the study and the frame of reference of the
// series that the volume was imported from, with a series of its own.

#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "support/texts/text_cipher.h"
#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace {

using namespace test;
using testing::AllOf;
using testing::HasSubstr;

/// What pydicom reads of an exported file's modality and the kind of its values.
std::string modalityAndValues(const std::filesystem::path& folder, const std::string& exported) {
  return runPython(folder, "exported = '" + exported + "'\n" + R"(
import pydicom
e = pydicom.dcmread(exported)
shared = e.SharedFunctionalGroupsSequence[0]
print(e.Modality, e.SOPClassUID.name, shared.PixelValueTransformationSequence[0].RescaleType)
)");
}

/// The validator's errors, one a line; its warnings are about optional attributes.
std::string validatorErrors(const std::filesystem::path& file) {
  return runCommand("dciodvfy '" + file.string() + "' 2>&1 | grep '^Error' || true").output;
}

class DicomExportConformance : public testing::Test {
 protected:
  DicomExportConformance() {
    runPython(folder.path(), R"(
from dicom_series import *
write_series("source", steps(12), series="1.2.826.0.1.3680043.9.7.3", PatientID="4711-08",
             PatientSex="F", StudyInstanceUID="1.2.826.0.1.3680043.9.7.1",
             FrameOfReferenceUID="1.2.826.0.1.3680043.9.7.2", StudyTime="101500", StudyID="S7",
             AccessionNumber="A-99", ReferringPhysicianName="Dr^Wer", PatientPosition="HFS",
             SeriesNumber=3)
)");
    const DicomSeries series = findDicomSeries(folder / "source")->series.at(0);
    EXPECT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
  }

  std::string exportAs(const char* subFolder, const QString& identification) {
    QString error;
    EXPECT_TRUE(volume.exportDicom((folder / subFolder).c_str(), identification, &error))
        << error.toStdString();
    return (folder / subFolder / "singleFileDicom.dcm").string();
  }

  /// Of each attribute that the export takes over, whether pydicom reads the same in both.
  std::string differencesFromTheSource(const std::string& exported) const {
    return runPython(folder.path(), "exported = '" + exported + "'\n" + R"(
import glob, pydicom
s, e = pydicom.dcmread(sorted(glob.glob("source/*"))[0]), pydicom.dcmread(exported)
for key in ("PatientName", "PatientID", "PatientBirthDate", "PatientSex", "StudyInstanceUID",
            "StudyDate", "StudyTime", "StudyID", "AccessionNumber", "ReferringPhysicianName",
            "FrameOfReferenceUID", "PatientPosition"):
    if str(s.get(key)) != str(e.get(key)):
        print(key, "was", s.get(key), "is", e.get(key))
)");
  }

  ScratchFolder folder;
  oxaVolumeData volume;
};

TEST_F(DicomExportConformance, ANewSeriesOfThePatientsStudyThatTheValidatorPasses) {
  const std::string first = exportAs("first", "Planning 17"), second = exportAs("second", "Zoë");
  EXPECT_EQ(validatorErrors(first), "");
  EXPECT_EQ(differencesFromTheSource(first), "");

  const Interval window = volume.getSignificantRange();
  const VoxelGrid grid = gridOf(*volume.getImageData());
  EXPECT_EQ(runPython(folder.path(), "first, second = '" + first + "', '" + second + "'\n" + R"(
import glob, pydicom
s = pydicom.dcmread(sorted(glob.glob("source/*"))[0])
a, b = pydicom.dcmread(first), pydicom.dcmread(second)
print(a.SOPClassUID.name, a.SeriesNumber, a.SeriesDescription, a.InstanceNumber, a.Modality)
print(a.SeriesInstanceUID not in (s.SeriesInstanceUID, b.SeriesInstanceUID),
      a.SOPInstanceUID != b.SOPInstanceUID)
shared = a.SharedFunctionalGroupsSequence[0]
voi = shared.FrameVOILUTSequence[0]
print("%.2f %.2f" % (voi.WindowCenter, voi.WindowWidth))
print(*shared.PlaneOrientationSequence[0].ImageOrientationPatient)
print(shared.PixelMeasuresSequence[0].SliceThickness)
frames = a.PerFrameFunctionalGroupsSequence
for frame in (frames[0], frames[-1]):
    print(len(frames), *("%.4f" % v for v in frame.PlanePositionSequence[0].ImagePositionPatient))
)"),
            QString("Enhanced CT Image Storage 1003 Planning 17 1 CT\nTrue True\n%1 %2\n"
                    "1 0 0 0 1 0\n0.3\n12 -1.0000 2.0000 -3.0000\n12 -1.0000 2.0000 0.3000\n")
                .arg((window.start + window.end) / 2, 0, 'f', 2)
                .arg(window.length(), 0, 'f', 2)
                .toStdString());
  EXPECT_EQ(grid.size[2], 12);

  // Read back by the import, it is the same volume in the same place.
  const auto back = readDicomSeries(readDicomFiles(std::array{first}));
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::ranges::equal(voxelsOf(*back->image), voxelsOf(*volume.getImageData())));
  const VoxelGrid backGrid = gridOf(*back->image);
  EXPECT_EQ(backGrid.size, grid.size);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(backGrid.origin[axis], grid.origin[axis], 1e-6);
    EXPECT_NEAR(backGrid.spacing[axis], grid.spacing[axis], 1e-6);
  }
}

// Every voxel of the file lies where the file says: its grey value in HU is the one that the
// source series has at that place in the patient, on every frame and whatever way the rows and
// the slices of the source ran.
TEST_F(DicomExportConformance, EachVoxelHoldsTheSourcesValueAtItsPlaceInThePatient) {
  struct Source {
    const char* name;
    const char* series;
  };
  for (const Source& source : {
           Source{"along", R"(write_series("turned", steps(9), series="1.2.3.1", size=(7, 5)))"},
           Source{"reversed", R"(write_series("turned", [-0.3 * k for k in range(9)],
                                               series="1.2.3.2", size=(7, 5)))"},
           Source{"mirrored", R"(write_series("turned", steps(9), series="1.2.3.3", size=(7, 5),
                                               axes=(-1, 0, 0, 0, -1, 0)))"},
       }) {
    SCOPED_TRACE(source.name);
    const ScratchFolder scratch;
    runPython(scratch.path(), std::string("from dicom_series import *\n") + source.series + "\n");
    const DicomSeries series = findDicomSeries(scratch / "turned")->series.at(0);
    oxaVolumeData turned;
    ASSERT_TRUE(turned.importDicomSeries(series.uid, series.files, {}, {}));
    QString error;
    ASSERT_TRUE(turned.exportDicom((scratch / "out").c_str(), "Turned", &error))
        << error.toStdString();
    EXPECT_EQ(validatorErrors(scratch / "out/singleFileDicom.dcm"), "");
    EXPECT_EQ(runPython(scratch.path(), R"(
import numpy, pydicom
e = pydicom.dcmread("out/singleFileDicom.dcm")
shared = e.SharedFunctionalGroupsSequence[0]
row, column = numpy.array(shared.PlaneOrientationSequence[0].ImageOrientationPatient,
                          float).reshape(2, 3)
between_rows, between_columns = map(float, shared.PixelMeasuresSequence[0].PixelSpacing)
pixels = e.pixel_array * float(e.RescaleSlope if "RescaleSlope" in e else
    shared.PixelValueTransformationSequence[0].RescaleSlope) + float(
    e.RescaleIntercept if "RescaleIntercept" in e else
    shared.PixelValueTransformationSequence[0].RescaleIntercept)
j, i = numpy.mgrid[:e.Rows, :e.Columns]
wrong = 0
for k, frame in enumerate(e.PerFrameFunctionalGroupsSequence):
    corner = numpy.array(frame.PlanePositionSequence[0].ImagePositionPatient, float)
    points = corner + i[..., None] * between_columns * row + j[..., None] * between_rows * column
    wrong += int((abs(pixels[k] - points @ (10, 100, 1000)) > 1.5).sum())
print(e.NumberOfFrames, e.Rows, e.Columns, wrong)
)"),
              "9 5 7 0\n");
  }
}

// A case imported before the export took the series' elements over keeps the study, the frame of
// reference and the patient's position in its header dump, and the patient's name and ID beside
// it; what it lacks are the patient's birth date and sex and the free texts.
TEST_F(DicomExportConformance, AnOlderCaseStillFilesWithItsStudy) {
  volume.SetUserString(u"dicomReference", u"");
  const std::string exported = exportAs("older", "Planning 17");
  EXPECT_EQ(validatorErrors(exported), "");
  EXPECT_EQ(differencesFromTheSource(exported),
            "PatientBirthDate was 19700131 is \nPatientSex was F is \n"
            "ReferringPhysicianName was Dr^Wer is \n");
}

// A case stored before the series' reference held its modality: the header dump beside it still
// tells, and a CT exports as it always did.
TEST_F(DicomExportConformance, AnOlderReferenceTakesItsModalityFromTheHeaderDump) {
  runPython(folder.path(), R"(
from dicom_series import *
write_series("mr", steps(5), series="1.2.3.9", Modality="MR", SOPClassUID=uid.MRImageStorage)
)");
  const DicomSeries series = findDicomSeries(folder / "mr")->series.at(0);
  oxaVolumeData mr;
  ASSERT_TRUE(mr.importDicomSeries(series.uid, series.files, {}, {}));
  for (oxaVolumeData* stored : {&volume, &mr}) {
    std::string text = attributeText(stored, "dicomReference").toStdString();
    ASSERT_TRUE(TextScrambler::decipherInPlace(text));
    const std::size_t line = text.find("00080060\t");
    ASSERT_NE(line, std::string::npos);
    text.erase(line, text.find('\n', line) + 1 - line);
    TextScrambler::encipherInPlace(text);
    setAttribute(stored, text.c_str(), "dicomReference");
  }
  const std::string exported = exportAs("older", "Planning 17");
  EXPECT_EQ(validatorErrors(exported), "");
  EXPECT_EQ(differencesFromTheSource(exported), "");
  EXPECT_EQ(modalityAndValues(folder.path(), exported), "CT Enhanced CT Image Storage HU\n");

  QString error;
  EXPECT_FALSE(mr.exportDicom((folder / "older-mr").c_str(), "Planning 17", &error));
  EXPECT_THAT(error.toStdString(), HasSubstr("modality MR"));
  EXPECT_FALSE(std::filesystem::exists(folder / "older-mr"));
}

// A difference of two scans lies on the series' grid and keeps its frame, but says what it holds.
TEST_F(DicomExportConformance, ADifferenceKeepsTheFrameAndSaysWhatItIs) {
  const oxaVolumeData pre = volumeOf(patternedImage({7, 5, 4}));
  const auto ask = [](const QString&) { return QString("0 1000"); };
  ASSERT_TRUE(volume.computeDifferenceVolume(pre, ON_Xform::Identity(), ask,
                                             (folder / "difference").c_str()));
  EXPECT_EQ(
      runPython(folder.path(), "exported = '" + exportAs("difference", "Planning 17") + "'\n" + R"(
import glob, pydicom
s, e = pydicom.dcmread(sorted(glob.glob("source/*"))[0]), pydicom.dcmread(exported)
print(e.FrameOfReferenceUID == s.FrameOfReferenceUID, e.FrameOfReferenceUID.is_valid,
      e.StudyInstanceUID == s.StudyInstanceUID, e.PatientID, e.SeriesDescription, sep=" | ")
)"),
      "True | True | True | 4711-08 | Difference of two scans: Planning 17\n");
}

// A volume that no series stands behind, as the placeholders are, gets a study and a frame of
// reference of its own and the identification as its patient's name. A backslash, which would
// split a name or a description into two values, is written as a slash.
TEST_F(DicomExportConformance, AVolumeWithoutASeriesNamesThePatientByTheIdentification) {
  const oxaVolumeData placeholder = volumeOf(patternedImage({7, 5, 4}));
  QString error;
  ASSERT_TRUE(placeholder.exportDicom((folder / "placeholder").c_str(), "Zoë 山田 2\\3", &error));
  const std::string exported = (folder / "placeholder/singleFileDicom.dcm").string();
  EXPECT_EQ(validatorErrors(exported), "");
  EXPECT_EQ(runPython(folder.path(), "exported = '" + exported + "'\n" + R"(
import pydicom
e = pydicom.dcmread(exported)
print(e.PatientName, "|", e.SeriesDescription, e.StudyInstanceUID.is_valid,
      e.FrameOfReferenceUID.is_valid, e.SeriesNumber)
)"),
            "Zoë 山田 2/3 | Zoë 山田 2/3 True True 1000\n");
}

// The export is a CT whose values are Hounsfield units. Those of a magnetic resonance, ultrasound,
// positron emission or nuclear medicine image are no densities: such a volume is refused before
// anything is written, with its modality and why. An image whose modality says nothing of its
// values goes out as a CT does.
TEST(DicomExportOfOtherModalities, AnImageOfNoDensitiesIsRefusedAndNothingIsWritten) {
  const ScratchFolder folder;
  runPython(folder.path(), R"(
from dicom_series import *
write_series("MR", steps(5), Modality="MR", SOPClassUID=uid.MRImageStorage)
write_series("US", steps(5), Modality="US")
write_series("PT", steps(5), Modality="PT")
write_series("OT", steps(5), Modality="OT")
write_series("CT", steps(5))
)");
  for (const auto& [modality, refused] :
       {std::pair{"MR", true}, {"US", true}, {"PT", true}, {"OT", false}, {"CT", false}}) {
    SCOPED_TRACE(modality);
    const DicomSeries series = findDicomSeries(folder / modality)->series.at(0);
    oxaVolumeData volume;
    ASSERT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
    const std::filesystem::path out = folder / (modality + std::string("-export"));
    QString error;
    EXPECT_EQ(volume.exportDicom(out.c_str(), "Planning", &error), !refused);
    if (refused) {
      EXPECT_THAT(error.toStdString(),
                  AllOf(HasSubstr(std::string("(modality ") + modality + ")"),
                        HasSubstr("no densities"), HasSubstr("Hounsfield units")));
      EXPECT_FALSE(std::filesystem::exists(out));
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(modalityAndValues(folder.path(), (out / "singleFileDicom.dcm").string()),
                "CT Enhanced CT Image Storage HU\n");
    }
  }
}

}  // namespace
