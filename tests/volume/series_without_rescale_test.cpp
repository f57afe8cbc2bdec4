// What a series leaves unsaid is named on import. A CT must state the rescale of its grey values;
// the phantom's series stripped of it once came out 1,024 HU too bright, air at 0 and bone at
// 2,200, without a word. A slice turned by less than a degree about its first pixel, as a damaged
// orientation turns it, was refused for slices "shifted sideways", which it is not.

#include "tests/volume/phantom_series.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;

class SeriesWithoutRescale : public PhantomSeries {
 protected:
  /// A copy whose every slice `d` is changed by the Python lines `change`, which see the slice's
  /// place `k` from the lowest up.
  static fs::path changedCopy(const std::string& change) {
    return PhantomSeries::changedCopy("changed", R"(
import glob, math, numpy, pydicom
for k, name in enumerate(sorted(glob.glob("*.dcm"))):
    d = pydicom.dcmread(name)
)" + change + R"(
    d.save_as(name)
)");
  }
};

// Stored without a sign, the values cannot be Hounsfield units, which lie below 0 in air: they
// are taken as CTs store them, 1,024 above. Stored with a sign, they are taken as they are.
// Either way the user learns what was assumed. Another modality keeps its values as they are.
TEST_F(SeriesWithoutRescale, ACtWithoutItsRescaleIsNamedWithWhatWasAssumed) {
  const struct {
    const char* name;
    const char* change;
    int offset;  ///< Of the volume's grey values from the phantom's.
    const char* told;
  } cases[] = {
      {"stored without a sign", "    del d.RescaleIntercept, d.RescaleSlope", 0,
       "No slice of this CT series states the rescale of its grey values, which a CT must "
       "state. They are stored without a sign, and so cannot be Hounsfield units themselves, "
       "which lie below 0 in air: they were read as CTs store them, 1024 above, with slope 1, "
       "intercept -1024. Check that air lies near -1000 and water near 0 before planning.\n"},
      {"stored with a sign",
       "    d.PixelRepresentation = 1\n"
       "    d.PixelData = (d.pixel_array.astype(numpy.int32) - 1024).astype('<i2').tobytes()\n"
       "    del d.RescaleIntercept, d.RescaleSlope",
       0,
       "No slice of this CT series states the rescale of its grey values, which a CT must "
       "state. They are stored with a sign, as Hounsfield units are: they were read as they are "
       "stored, with slope 1, intercept 0. Check that air lies near -1000 and water near 0 before "
       "planning.\n"},
      {"of another modality", "    d.Modality = 'MR'\n    del d.RescaleIntercept, d.RescaleSlope",
       1024, "The series is a magnetic resonance image (modality MR), not a CT"},
  };
  for (const auto& [name, change, offset, told] : cases) {
    SCOPED_TRACE(name);
    const Outcome outcome = import(changedCopy(change));
    ASSERT_TRUE(outcome.image) << outcome.messages;
    EXPECT_THAT(outcome.messages, HasSubstr(told));
    const auto voxels = voxelsOf(*outcome.image);
    ASSERT_EQ(voxels.size(), ct->voxels.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < voxels.size(); ++i) off += voxels[i] != ct->voxels[i] + offset;
    EXPECT_EQ(off, 0u);
  }
}

// The slice keeps its first pixel in line with the others' and turns its rows and columns about
// it, by 0.3 to 1 degree, as patients' series show it. Laid on the others' axes about its
// middle, it lies off their line; it is refused, and named by its turn.
TEST_F(SeriesWithoutRescale, ASliceTurnedAboutItsFirstPixelIsNamedByItsTurn) {
  for (const double degrees : {0.3, 1.0}) {
    SCOPED_TRACE(degrees);
    const Outcome outcome = import(changedCopy(R"(
    if k == 20:
        a = math.radians()" + std::to_string(degrees) +
                                               R"()
        d.ImageOrientationPatient = [f"{v:.6f}" for v in
            (math.cos(a), math.sin(a), 0, -math.sin(a), math.cos(a), 0)]
)"));
    EXPECT_FALSE(outcome.image);
    const std::string turned = QString::number(degrees, 'f', 2).toStdString();
    EXPECT_EQ(outcome.messages,
              "1 slice of this series lies turned by " + turned +
                  " degrees against the others about its first pixel, which lies in line with "
                  "theirs. No scanner turns one slice of a stack: its stated orientation is "
                  "damaged, and where its pixels lie cannot be known. Reading aborted.\n"
                  "slice0021.dcm: " +
                  turned + " degrees\n");
  }
}

}  // namespace
