/*
 * Puts small synthetic images into an oxaVolumeData and compares the results of its operations
 * with values worked out from the voxel formulas and grids. Each test builds its own volumes, and
 * those that write files use their own ScratchFolder, so the tests share no state. Within a test
 * the order counts: later steps start from the image, histogram or answer queue that earlier ones
 * left.
 */
#include <deque>

#include "casefile/texts/protected_text.h"
#include "tests/support/python.h"
#include "tests/support/qt_printers.h"
#include "tests/volume/volumes.h"
#include "volume/dicom/series_import.h"

namespace {

using namespace test;

TEST(Volume, MirroringKeepsThePlaceAndLeavesCopiesAlone) {
  EXPECT_FALSE(oxaVolumeData().invertZ());
  const ImagePointer original = patternedImage({6, 5, 40});
  oxaVolumeData volume = volumeOf(original);
  vtkImageData* shown = volume.getImageData();
  const auto snapshot = volume.Duplicate();

  ASSERT_TRUE(volume.invertZ());
  EXPECT_EQ(volume.getImageData(), shown);
  // Of 40 slices, slice 3 now holds what was slice 40 - 1 - 3 = 36.
  EXPECT_EQ(voxelAt(shown, 1, 2, 3), voxelAt(original, 1, 2, 36));
  EXPECT_EQ(volume.GetBBox(), snapshot->GetBBox());
  EXPECT_TRUE(sameImage(snapshot->getImageData(), patternedImage({6, 5, 40})));
  volume.invertZ();
  EXPECT_TRUE(sameImage(shown, original));
}

TEST(Volume, TheCentralBlockStaysInItsPlace) {
  const ImagePointer image = patternedImage({16, 12, 9});
  const oxaVolumeData block = volumeOf(volumeOf(image).extractCentralBlock());
  const VoxelGrid grid = gridOf(*block.getImageData());
  EXPECT_THAT(grid.size, testing::ElementsAre(9, 7, 5));
  // The block starts a quarter of the way in, rounded down, at voxel (4, 3, 2), so the y origin
  // moves by 3 voxels of 0.3.
  EXPECT_DOUBLE_EQ(grid.origin[1], 7 + 3 * 0.3);
  EXPECT_EQ(voxelAt(block.getImageData(), 0, 0, 0), voxelAt(image, 4, 3, 2));
}

TEST(Volume, PlaceholdersSpanTheirGreyValues) {
  oxaVolumeData volume;
  volume.createLinearTestVolume({40, 39, 20}, -128, {1, 2, 3});
  // An odd size rounds up: 39 / 2 gives 20 voxels. The origin is the centre less half the size
  // asked for, as in 2 - 39 / 2 = -17.5.
  EXPECT_EQ(gridOf(*volume.getImageData()), (VoxelGrid{{20, 20, 10}, {2, 2, 2}, {-19, -17.5, -7}}));
  EXPECT_EQ(voxelAt(volume.getImageData(), 5, 5, 0), -128);
  EXPECT_EQ(voxelAt(volume.getImageData(), 5, 5, 9), 896);

  volume.createGradientVolume({8, 8, 10}, -4096, {}, 0.25);
  EXPECT_EQ(voxelAt(volume.getImageData(), 0, 0, 0), -4096);
  EXPECT_EQ(voxelAt(volume.getImageData(), 31, 31, 39), 4096);
  EXPECT_EQ(volume.getViewReduction(512), 100);
}

TEST(Volume, QuantilesOfAnEvenRampAreLinear) {
  oxaVolumeData volume = volumeOf(makeImage({{2001, 3, 3}}, [](int i, int, int) { return i; }));
  // Before computeHistogram() the answer is 800, the same that a percentage above 100 gets below.
  EXPECT_EQ(volume.getUpperQuantile(), 800);
  ASSERT_TRUE(volume.computeHistogram());
  for (const int percent : {0, 5, 50, 95, 100}) {
    // The ramp runs evenly from 0 to 2000, so each percent is worth 20.
    EXPECT_NEAR(volume.getQuantile(percent), 20 * percent, 10);
  }
  EXPECT_EQ(volume.getQuantile(101), 800);
  EXPECT_NEAR(volume.getSignificantRange().start, 40, 10);

  volume.setImage(makeImage({{4, 4, 4}}, [](int, int, int) { return 7; }));
  volume.computeHistogram();
  EXPECT_EQ(volume.getUpperQuantile(), 7);
}

TEST(Volume, ANewPatientNameReplacesThatOfAnOlderCase) {
  oxaVolumeData volume;
  volume.SetUserString(u"DicomPatientName", u"Old");
  EXPECT_EQ(getDicomPatientName(&volume), "Old");
  setDicomPatientName(&volume, "Zoë 山田");
  EXPECT_EQ(getDicomPatientName(&volume), "Zoë 山田");
}

TEST(VolumeExport, PydicomReadsItWithAirAtMinus1000AndWeReadItBack) {
  const ScratchFolder folder;
  const oxaVolumeData volume = volumeOf(patternedImage({7, 5, 4}));
  QString error;
  ASSERT_TRUE(volume.exportDicom((folder / "new/dicom").c_str(), "Zoë", &error))
      << qPrintable(error);
  // The array is indexed slice, row, column, so v[3, 2, 1] is voxel (1, 2, 3). PixelSpacing gives
  // the distance between rows first, hence y before x.
  EXPECT_EQ(runPython(folder.path(), R"(
import pydicom
d = pydicom.dcmread("new/dicom/singleFileDicom.dcm")
shared = d.SharedFunctionalGroupsSequence[0]
scale = shared.PixelValueTransformationSequence[0]
v = d.pixel_array * int(scale.RescaleSlope) + int(scale.RescaleIntercept)
print(d.PatientName, d.Modality, v.shape, v[0, 0, 0], v[3, 2, 1], d.StudyInstanceUID.is_valid)
print(*("%.3f" % s for s in shared.PixelMeasuresSequence[0].PixelSpacing))
)"),
            "Zoë CT (4, 5, 7) -1000 578 True\n0.300 0.200\n");

  ASSERT_TRUE(volume.writeCompressedCopy((folder / "copy.dcm").c_str()));
  for (const char* name : {"new/dicom/singleFileDicom.dcm", "copy.dcm"}) {
    const auto back = readDicomSeries(readDicomFiles(std::array{(folder / name).string()}));
    ASSERT_TRUE(back) << name;
    EXPECT_TRUE(std::ranges::equal(voxelsOf(*back->image), voxelsOf(*volume.getImageData())));
    // Equal voxels would not reveal a wrong spacing or origin; the far corner of the box depends
    // on both.
    EXPECT_LT((volumeOf(back->image).GetBBox().m_max - volume.GetBBox().m_max).Length(), 1e-4);
  }

  EXPECT_FALSE(volume.exportDicom((folder / "copy.dcm/below").c_str(), "", &error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(oxaVolumeData().exportDicom(folder.path().c_str(), ""));
}

TEST(VolumeDifference, MapsPlaceAndRangeAndCanBeGivenUp) {
  const ScratchFolder folder;
  const VoxelGrid grid{{20, 4, 4}, {0.5, 1, 1}};
  // The later scan lies 1 mm further along x, is twice as bright, and has one new spot.
  const oxaVolumeData pre = volumeOf(makeImage(grid, [](int i, int, int) { return 7 * i; }));
  oxaVolumeData post = volumeOf(
      makeImage(grid, [](int i, int, int) { return 14 * (i - 2) + 100 - (i == 9 ? 500 : 0); }));
  // Three runs use these up in order. The first ends at "quit"; the second asks again after "1,2"
  // and the empty answer, then matches 100 to 2100 in the later scan, given in reverse, to 0 to
  // 1000 in the earlier; the third takes the last two.
  std::deque<QString> answers{"1 2",      "quit",   "1,2",       "",
                              "2100 100", "0 1000", "-1e5 -1e5", "0 1000"};
  const auto ask = [&](const QString&) {
    // at() throws on an empty queue, so one question too many fails the test.
    const QString answer = answers.at(0);
    answers.pop_front();
    return answer;
  };
  const auto compute = [&] {
    return post.computeDifferenceVolume(pre, ON_Xform::Translation({1, 0, 0}), ask,
                                        folder.path().c_str());
  };

  EXPECT_FALSE(compute());
  EXPECT_EQ(voxelAt(post.getImageData(), 2, 0, 0), 100);
  ASSERT_TRUE(compute());
  // 1 mm is two voxels, so voxel 9 meets earlier voxel 7: 49 maps to 2 * 49 + 100 = 198, and -302
  // - 198 = -500. Voxels 0 and 1 have no counterpart and get 0.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(voxelAt(post.getImageData(), i, 1, 2), i == 9 ? -500 : 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "differenceValues.dcm"));

  // A difference beyond 16 bits stops at the end of the range instead of wrapping round.
  ASSERT_TRUE(compute());
  EXPECT_EQ(voxelAt(post.getImageData(), 0, 1, 2), 0) << "outside the earlier scan";
  // The range -1e5 to -1e5 maps every earlier value to -100000, so the -500 left by the run before
  // becomes 99500, which is cut to 32767.
  EXPECT_EQ(voxelAt(post.getImageData(), 9, 1, 2), 32767);
}

}  // namespace
