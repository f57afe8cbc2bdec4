// The DICOM export of a mirrored CT once held the mirrored voxels at the series' positions under
// the patient's axes, with a frame of reference of its own and "Mirrored" in its description
// alone: a viewer showed the mirror image as the patient, left and right told wrong. A file shows
// the patient as the series holds them, or is not written. pydicom reads the files: every frame
// must hold, at each place in the patient, the grey value that the source series holds there.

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

class MirroredDicom : public testing::Test {
 protected:
  MirroredDicom() {
    // Its gap at 35 and 36 and none across tells the patient's left from the right.
    phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "source");
    const DicomSeries series = findDicomSeries(folder / "source")->series.at(0);
    EXPECT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
  }

  /// Of the exported frames, how many hold another grey value than the source's slice at their
  /// place, in the same frame of reference; and how many have no source slice there.
  std::string framesOffTheSource(const fs::path& exported) const {
    return runPython(folder.path(), "exported = '" + exported.string() + "'\n" + R"(
import glob, numpy, pydicom
def grey(d, scale):
    return d.pixel_array * float(scale.RescaleSlope) + float(scale.RescaleIntercept)
source = {}
for name in glob.glob("source/*.dcm"):
    s = pydicom.dcmread(name)
    source[round(float(s.ImagePositionPatient[2]), 3)] = (s, grey(s, s))
e = pydicom.dcmread(exported)
shared = e.SharedFunctionalGroupsSequence[0]
assert list(map(float, shared.PlaneOrientationSequence[0].ImageOrientationPatient)) == [1, 0, 0, 0, 1, 0]
pixels = grey(e, shared.PixelValueTransformationSequence[0])
other, unplaced = 0, 0
for k, frame in enumerate(e.PerFrameFunctionalGroupsSequence):
    corner = frame.PlanePositionSequence[0].ImagePositionPatient
    found = source.get(round(float(corner[2]), 3))
    if found is None:
        unplaced += 1
        continue
    s, values = found
    same_place = [round(float(v), 3) for v in corner[:2]] == [round(float(v), 3) for v in s.ImagePositionPatient[:2]]
    other += int(not same_place or numpy.abs(pixels[k] - values).max() > 0.5)
print(e.FrameOfReferenceUID == s.FrameOfReferenceUID, len(e.PerFrameFunctionalGroupsSequence), other, unplaced)
)");
  }

  ScratchFolder folder;
  oxaVolumeData volume;
};

TEST_F(MirroredDicom, IsRefusedWithItsReasonAndMirroredBackIsTheSeries) {
  const int slices = gridOf(*volume.getImageData()).size[2];
  const std::string whole = "True " + std::to_string(slices) + " 0 0\n";
  ASSERT_TRUE(volume.invertZ());
  // Before a folder is chosen, and by the export itself.
  EXPECT_TRUE(volume.dicomExportRefusal());
  QString error;
  EXPECT_FALSE(volume.exportDicom((folder / "mirrored").c_str(), "Planning 17", &error));
  EXPECT_THAT(error.toStdString(),
              HasSubstr("The CT of this case is mirrored: its slices lie in the reverse of the "
                        "series' order, which exchanges the patient's left and right."));
  EXPECT_THAT(error.toStdString(),
              HasSubstr("mirrored back with \"invert cranial-caudal\" in the 3-D view's settings"));
  EXPECT_FALSE(fs::exists(folder / "mirrored"));
  if (fs::exists(folder / "mirrored/singleFileDicom.dcm")) {
    keepOutput(folder / "mirrored/singleFileDicom.dcm", "mirrored-ct-export.dcm");
    EXPECT_EQ(framesOffTheSource(folder / "mirrored/singleFileDicom.dcm"), whole);
  }

  ASSERT_TRUE(volume.invertZ());
  EXPECT_EQ(volume.dicomExportRefusal(), std::nullopt);
  ASSERT_TRUE(volume.exportDicom((folder / "back").c_str(), "Planning 17", &error))
      << error.toStdString();
  keepOutput(folder / "back/singleFileDicom.dcm", "mirrored-back-ct-export.dcm");
  EXPECT_EQ(framesOffTheSource(folder / "back/singleFileDicom.dcm"), whole);
}

}  // namespace
