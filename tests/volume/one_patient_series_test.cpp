// One series, one patient, one frame of reference. A series whose second half names another
// patient once made one volume under the first slice's name; a second scan put 1 mm between the
// slices of the first, in a frame of reference of its own, once made a volume of 1 mm whose
// slices came from either scan in turn. The fixtures are the phantom's series with pydicom's
// changes, as a PACS or a wrong export delivers them.

#include "tests/volume/phantom_series.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;
using testing::Not;

class OnePatientSeries : public PhantomSeries {
 protected:
  /// A copy changed by the Python lines `change`, which see `files`, the copy's slices from the
  /// lowest up, and `other(d)`, which gives a slice another image: the phantom turned upside down.
  static fs::path changedCopy(const std::string& name, const std::string& change) {
    return PhantomSeries::changedCopy(name, R"(
import glob, pydicom
from pydicom import uid
files = sorted(glob.glob("*.dcm"))
def other(d):
    d.PixelData = d.pixel_array[::-1].copy().tobytes()
)" + change);
  }

  static bool isThePhantom(vtkImageData* image) {
    return image && std::ranges::equal(voxelsOf(*image), ct->voxels) &&
           gridOf(*image).spacing[2] == ct->voxelSize;
  }
};

TEST_F(OnePatientSeries, ASeriesOfTwoPatientsIsRefusedNamingBoth) {
  const Outcome refused = import(changedCopy("two patients", R"(
for name in files[len(files) // 2:]:
    d = pydicom.dcmread(name)
    d.PatientID, d.PatientName = "PHANTOM-2", "Anders^Britt"
    d.FrameOfReferenceUID = "2.25.4711"
    other(d)
    d.save_as(name)
)"));
  EXPECT_FALSE(refused.patient);
  EXPECT_FALSE(refused.image);
  const int half = ct->size[2] / 2, rest = ct->size[2] - half;
  EXPECT_THAT(refused.messages,
              HasSubstr("The slices of this series name 2 patients. A volume of them would be no "
                        "one's scan. Reading aborted.\nPhantom^Zoë, ID PHANTOM-1: " +
                        std::to_string(half) + " slices\nAnders^Britt, ID PHANTOM-2: " +
                        std::to_string(rest) + " slices"));

  // The ID alone, and the name alone, tell two patients apart.
  for (const char* change : {"d.PatientID = 'PHANTOM-2'", "d.PatientName = 'Anders^Britt'"}) {
    SCOPED_TRACE(change);
    const Outcome outcome = import(changedCopy("one told apart", R"(
for name in files[3:]:
    d = pydicom.dcmread(name)
    )" + std::string(change) + R"(
    d.save_as(name)
)"));
    EXPECT_FALSE(outcome.patient);
    EXPECT_THAT(outcome.messages, HasSubstr("name 2 patients"));
  }

  // What a slice leaves out, or the empty components that some writers add to a name, name no
  // one else.
  const Outcome one = import(changedCopy("one patient", R"(
for k, name in enumerate(files):
    d = pydicom.dcmread(name)
    if k % 3 == 1: del d.PatientID
    if k % 3 == 2: d.PatientName = "Phantom^Zoë^^^"
    if k % 5 == 3: del d.PatientName
    if k % 7 == 4: d.PatientName = "PHANTOM^ZOË "
    d.save_as(name)
)"));
  ASSERT_TRUE(one.patient) << one.messages;
  EXPECT_EQ(one.patient->id.toStdString(), "PHANTOM-1");
  EXPECT_TRUE(isThePhantom(one.image));
  EXPECT_EQ(one.messages, "");
}

// A second scan of the patient, one slice shorter, with its slices 1 mm off the first scan's and a
// frame of reference of its own. Places in two frames cannot be compared, so the scans are parted
// as acquisitions that lie among one another are, also where they lie side by side.
TEST_F(OnePatientSeries, SlicesOfTwoFramesOfReferenceAreParted) {
  const std::string secondScan = R"(
for name in files[:-1]:
    d = pydicom.dcmread(name)
    d.ImagePositionPatient[2] += OFFSET
    d.FrameOfReferenceUID = "2.25.4712"
    d.SOPInstanceUID = uid.generate_uid()
    other(d)
    d.save_as("second-" + name)
)";
  const int second = ct->size[2] - 1;
  const std::string parted =
      "The series holds slices in 2 frames of reference, as scans of their own do: places in "
      "one frame cannot be compared with those in another. The " +
      std::to_string(second) +
      " slices in the others were left out: the volume was built from those in frame "
      "2.25.81342967105522341870935512760443.2 alone, " +
      std::to_string(ct->size[2]) + " slices.\n";
  for (const char* offset : {"1", "200"}) {
    SCOPED_TRACE(offset);
    std::string script = secondScan;
    script.replace(script.find("OFFSET"), 6, offset);
    const Outcome outcome = import(changedCopy("second scan", script));
    ASSERT_TRUE(outcome.patient) << outcome.messages;
    EXPECT_TRUE(isThePhantom(outcome.image));
    EXPECT_EQ(outcome.messages, parted);
  }

  // Slices that state no frame of reference go with the one that the others state.
  const Outcome unstated = import(changedCopy("unstated", R"(
for name in files[::4]:
    d = pydicom.dcmread(name)
    del d.FrameOfReferenceUID
    d.save_as(name)
)"));
  EXPECT_TRUE(isThePhantom(unstated.image));
  EXPECT_THAT(unstated.messages, Not(HasSubstr("frames of reference")));

  // An anonymised series whose every file names a frame of its own is still one scan.
  const Outcome anonymised = import(changedCopy("anonymised", R"(
for name in files:
    d = pydicom.dcmread(name)
    d.FrameOfReferenceUID = uid.generate_uid()
    d.save_as(name)
)"));
  ASSERT_TRUE(anonymised.patient) << anonymised.messages;
  EXPECT_TRUE(isThePhantom(anonymised.image));
  EXPECT_EQ(anonymised.messages,
            "Every slice of the series names a frame of reference of its own, as some "
            "anonymising programs write them: the slices were taken as one scan, of " +
                std::to_string(ct->size[2]) + " slices.\n");
}

}  // namespace
