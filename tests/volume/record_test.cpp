/*
 * Checks that a volume survives being written to an archive and read back, that damaged or foreign
 * records are refused, and that the cached image file stays in its folder. Most tests build a
 * small patterned volume, turn it into bytes in memory and compare what a second volume reads from
 * them. Records of older layouts, and damaged ones, are put together field by field instead, since
 * the writer itself gives only sound records. Tests that touch the disk use a scratch folder of
 * their own.
 */
#include <vtkMetaImageReader.h>
#include <vtkMetaImageWriter.h>
#include <vtkNew.h>

#include "casefile/document/document.h"
#include "kernel/archive/archive_storage.h"
#include "tests/volume/volumes.h"
#include "volume/volume_record.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

std::string recordOf(const oxaVolumeData& volume) {
  ON_BinaryBuffer archive;
  EXPECT_TRUE(archive.WriteObject(volume)) << archive.Error();
  return archive.Bytes();
}

// The options are a parameter by value because the archive is given their address, so they must
// outlive the read.
oxaVolumeData readRecord(const std::string& bytes, VolumeRecordOptions options = {}) {
  ON_BinaryBuffer archive(bytes);
  archive.SetContext(&options);
  oxaVolumeData volume;
  EXPECT_TRUE(archive.ReadObject(volume)) << archive.Error();
  return volume;
}

/// The fields of a record around a MetaImage file, as the archive's own operations write them.
std::string fieldsAround(const std::string& file, int version, std::uint64_t claimedSize) {
  ON_BinaryBuffer archive;
  archive.WriteFields(version, ON_String());
  // The layout depends on the version: from 3 on a flag precedes the size and the image is
  // compressed, before that its bytes stand raw. Version 1 ends after the image. The claimed size
  // is separate from the file's real one so that a test can make them disagree.
  if (version >= 3) archive.WriteBool(true);
  archive.WriteFields(claimedSize);
  if (version >= 3) archive.WriteCompressedBuffer(file.data(), file.size());
  if (version < 3) archive.WriteBytes(file.data(), file.size());
  if (version >= 2) archive.WriteFields(9.0, 1.0, 2.0, 8.0);
  return archive.Bytes();
}

TEST(VolumeRecord, RoundTripsBitForBitAlsoAfterMirroringWithAWarmCache) {
  const ScratchFolder folder;
  oxaVolumeData volume = volumeOf(patternedImage({201, 150, 151}));  // Three pieces.
  volume.setName("1.2.840.7");
  volume.computeHistogram();

  // The volume is mirrored between the passes but keeps its name, so the second pass meets a cache
  // file of the unmirrored image and must replace it, not read it.
  for (int pass = 0; pass < 2; ++pass, volume.invertZ()) {
    const std::string record = recordOf(volume);
    const oxaVolumeData first = readRecord(record, {folder.path()});
    EXPECT_TRUE(sameImage(first.getImageData(), volume.getImageData()));
    EXPECT_EQ(recordOf(first), record);

    const fs::path cache = folder / "1.2.840.7.mha";
    // An artificial time stamp shows whether the next read rewrites the file.
    fs::last_write_time(cache, {});
    EXPECT_EQ(recordOf(readRecord(record, {folder.path()})), record);
    EXPECT_EQ(fs::last_write_time(cache), fs::file_time_type{}) << "a sound cache is left alone";

    vtkNew<vtkMetaImageReader> reader;
    reader->SetFileName(cache.c_str());
    reader->Update();
    EXPECT_TRUE(
        std::ranges::equal(voxelsOf(*reader->GetOutput()), voxelsOf(*first.getImageData())));
    EXPECT_NEAR(reader->GetOutput()->GetSpacing()[2], 1.0 / 3, 1e-6);
  }
}

TEST(VolumeRecord, TheNameCannotLeadOutOfTheFolderAndAHeaderOnlyReadTouchesNothing) {
  const ScratchFolder folder;
  fs::create_directory(folder / "case");
  oxaVolumeData volume = volumeOf(patternedImage({5, 4, 3}));
  volume.setName("../outside");
  volume.setGreyRanges({-5, 50}, {1, 7});
  const std::string record = recordOf(volume);

  const oxaVolumeData header = readRecord(record, {folder / "case", true});
  EXPECT_EQ(header.getName(), "../outside");
  // The significant range of 1 to 7 is 6 wide, so the ranges are known without the image.
  EXPECT_EQ(header.getSignificantRangeWidth(), 6);
  EXPECT_FALSE(header.getImageData());
  EXPECT_TRUE(fs::is_empty(folder / "case"));

  EXPECT_TRUE(readRecord(record, {folder / "case"}).getImageData());
  // Joined to the folder unchanged, the name would have put the file here, one level up.
  EXPECT_FALSE(fs::exists(folder / "outside.mha"));
  // A cache folder that does not exist must not make the read fail.
  EXPECT_TRUE(readRecord(record, {folder / "missing"}).getImageData());
}

TEST(VolumeRecord, TheCaseFindsItInTheVolumeFile) {
  const ScratchFolder folder;
  oxaVolumeData volume = volumeOf(patternedImage({5, 4, 3}));
  volume.setName("a dummy");
  ASSERT_TRUE(writeVolumes(std::array<ON_Object*, 1>{&volume}, {}, (folder / "a-vol.oxa").c_str()));

  oxaDocument document;
  EXPECT_FALSE(hasVolumes(document) || hasDummyVolume(document));
  ASSERT_TRUE(document.Read(folder / "a-vol.oxa"));
  ASSERT_TRUE(hasDummyVolume(document));
  EXPECT_TRUE(sameImage(getVolumeData(document)->getImageData(), volume.getImageData()));
  EXPECT_FALSE(getVolumeData(document, 1));
}

TEST(VolumeRecord, ReadsOlderVersionsAndFilesThatVtkWrote) {
  const ScratchFolder folder;
  const ImagePointer image = patternedImage({30, 20, 12});
  for (const auto& [version, compressed] :
       {std::pair{1, false}, {2, false}, {3, false}, {5, true}}) {
    SCOPED_TRACE(version);
    vtkNew<vtkMetaImageWriter> writer;
    writer->SetInputData(image);
    writer->SetCompression(compressed);
    writer->SetFileName((folder / "v.mha").c_str());
    writer->Write();
    const std::string file = readBytes(folder / "v.mha");

    ON_BinaryBuffer archive(fieldsAround(file, version, file.size()));
    oxaVolumeData volume;
    ASSERT_TRUE(volume.Read(archive)) << archive.Error();
    // Bytes left over would put whatever follows the record in an archive out of step.
    EXPECT_TRUE(archive.AtEnd());
    EXPECT_TRUE(std::ranges::equal(voxelsOf(*volume.getImageData()), voxelsOf(*image)));
    // 30 voxels span 29 steps of 0.2, so the box ends at about -45.3235.
    EXPECT_NEAR(volume.GetBBox().m_max.x, -51.123456789 + 29 * 0.2, 1e-4);
    EXPECT_EQ(volume.getName().size(), 36u);
    EXPECT_EQ(volume.getFullRange(), version == 1 ? Interval(-1000, 4002) : Interval(1, 9));
    EXPECT_EQ(volume.getSignificantRange(), version == 1 ? Interval(100, 4002) : Interval(2, 8));
  }
}

TEST(VolumeRecord, AMissingOrDamagedImageIsNeverASuccess) {
  ON_BinaryBuffer out;
  EXPECT_FALSE(oxaVolumeData().Write(out));

  const std::string header = "DimSize = 10 10 10\nElementType = MET_SHORT\nElementDataFile = ";
  // 10 x 10 x 10 voxels of two bytes need just these 2000 bytes.
  const std::string sound = header + "LOCAL\n" + std::string(2000, 'v');
  // A header may name another file for its voxels; that must be refused even though enough bytes
  // follow it.
  const std::string outside = header + "/etc/passwd\n" + std::string(2000, 'v');
  std::string flipped = fieldsAround(sound, 5, sound.size());
  // The four closing doubles take 32 bytes, so the changed bit lies 18 bytes ahead of them, in the
  // compressed image.
  flipped[flipped.size() - 50] ^= 1;
  const std::pair<std::string, bool> cases[] = {
      {fieldsAround(sound, 5, sound.size()), true},
      {fieldsAround("", 5, 0), false},
      {fieldsAround(sound, 5, 100), false},  // The piece is larger than its place.
      {fieldsAround(sound, 5, sound.size() + 2), false},
      {fieldsAround(sound, 5, std::uint64_t{1} << 60), false},
      {fieldsAround(sound.substr(0, 1500), 5, 1500), false},
      {fieldsAround(outside, 5, outside.size()), false},
      {flipped, false}};
  for (int row = 0; const auto& [bytes, readable] : cases) {
    ON_BinaryBuffer archive(bytes);
    EXPECT_EQ(oxaVolumeData().Read(archive), readable) << row++;
    EXPECT_EQ(archive.Error().empty(), readable);
  }
}

TEST(VolumeRecord, OnlyAHugeVolumeLosesResolution) {
  EXPECT_EQ(savedResolution({{512, 512, 512}}, 0), 100);
  // About 1.68 billion voxels give 82 here but 100 with the larger second argument below, so the
  // size alone does not decide.
  EXPECT_EQ(savedResolution({{2048, 2048, 400}}, 500), 82);
  EXPECT_EQ(savedResolution({{2048, 2048, 400}}, 1000), 100);
}

}  // namespace
