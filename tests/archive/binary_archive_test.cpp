/*
 * Checks the archive's byte layer: the exact bytes of a group record, compressed buffers that are
 * read, skipped or damaged, and objects that are read in place or copied with their user strings.
 * The tests that read back write into one ON_BinaryBuffer and hand its Bytes() to a second one, so
 * that writer and reader share nothing but the bytes. The short-read test goes through
 * streamArchive and a string stream instead.
 */
#include "kernel/archive/binary_archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>

#include "kernel/archive/archive_storage.h"
#include "kernel/archive/chunk_codes.h"
#include "kernel/archive/components.h"
#include "kernel/archive/curves.h"

namespace {

std::string hex(std::string_view bytes) {
  std::string text;
  // Taken as unsigned char, since a negative char from 0x80 up would give negative indices into
  // the digits; 0x8b gives 8 and 11, so "8b".
  for (const unsigned char byte : bytes) {
    for (const int digit : {byte / 16, byte % 16}) text += "0123456789abcdef"[digit];
  }
  return text;
}

TEST(BinaryArchive, GroupRecordHasTheBytesThatOtherWritersGiveIt) {
  ON_Group group;
  group.m_group_index = 0;
  group.m_group_name = u"G";
  // The blank, the braces, the mixed case and the suffix must all be put up with; the text made
  // from the result is plain lower case.
  group.m_group_id = ON_UuidFromString(" {00112233-4455-6677-8899-AABBccddeeff}-sgeo");
  ON_BinaryBuffer archive;
  ASSERT_TRUE(archive.WriteChunk(chunk::kGroupRecord, [&] { return archive.WriteObject(group); }));
  EXPECT_EQ(hex(archive.Bytes()),
            "7380002059000000fa7f02004d000000fbff020014000000"
            "979f1d724536c4448be6b2cf697d25cebb4f6eb8fcff020021000000"
            "11000000000200000047000000"
            "33221100554477668899aabbccddeeff08b9bc68ff7f02800000000000000000");
  EXPECT_EQ(ON_UuidToString(group.m_group_id), "00112233-4455-6677-8899-aabbccddeeff");
  // One digit short at the end: the result is the nil UUID, not a partly filled one.
  EXPECT_TRUE(ON_UuidFromString("00112233-4455-6677-8899-aabbccddeef").isNil());
}

TEST(BinaryArchive, CompressedBuffersAreReadOrSkippedUnderTheChunksChecksum) {
  std::mt19937 random(1);
  for (const std::size_t size : {0, 1, 128, 129, 1'000'000}) {
    std::string noise(size, 0);
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::string zeros(size, 0);
    ON_BinaryBuffer out;
    ASSERT_TRUE(out.WriteChunk(chunk::kAnonymous, [&] {
      return out.WriteCompressedBuffer(noise.data(), size) &&
             out.WriteCompressedBuffer(noise.data(), size) &&
             out.WriteCompressedBuffer(zeros.data(), size);
    }));

    ON_BinaryBuffer in(out.Bytes());
    std::string second, third;
    EXPECT_TRUE(in.ReadChunk(chunk::kAnonymous, [&] {
      // Skipping must leave the archive exactly at the second buffer, and ReadChunk must still
      // succeed over the whole chunk, skipped bytes included.
      return in.SkipCompressedBuffer() && in.ReadCompressedBuffer(second) &&
             in.ReadCompressedBuffer(third);
    })) << in.Error();
    // Compared inside EXPECT_TRUE, so that a failure prints the size and not a million bytes of
    // noise.
    EXPECT_TRUE(second == noise && third == zeros) << size;
  }
}

TEST(BinaryArchive, ADamagedBufferSizeTakesNoMemoryThatItsDataDoNotFill) {
  std::mt19937 random(2);
  std::string noise(4'000'000, 0);
  for (char& byte : noise) byte = static_cast<char>(random());
  ON_BinaryBuffer out;
  ASSERT_TRUE(out.WriteCompressedBuffer(noise.data(), noise.size()));
  std::string bytes = out.Bytes();
  // Nearly 4 GiB, claimed in front of data that hold only 4,000,000 bytes.
  const std::uint32_t claimed = 0xF0000000;
  bytes.replace(0, sizeof claimed, reinterpret_cast<const char*>(&claimed), sizeof claimed);

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  ON_BinaryBuffer in(bytes);
  std::string read;
  EXPECT_FALSE(in.ReadCompressedBuffer(read));
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is a peak that does not fall again, so memory that was filled and freed before the
  // failure shows too. The limit comes to 256 MiB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);  // KiB
}

TEST(BinaryArchive, StreamReportsAShortRead) {
  std::istringstream stream("abcdef");
  streamArchive archive(stream);
  std::int32_t value = 0;
  EXPECT_TRUE(archive.ReadInt(value));
  // Six bytes hold one four-byte integer; the second finds only two.
  EXPECT_FALSE(archive.ReadInt(value));
  EXPECT_FALSE(archive.WriteInt(value));
}

TEST(BinaryArchive, ReadingInPlaceReplacesUserStringsAndRefusesAnotherClass) {
  ON_Layer stored, layer;
  stored.SetUserString(u"Key", u"stored");
  // A string that only the target has: it must be gone after the read, not merged with the stored
  // ones.
  layer.SetUserString(u"default", u"1");
  ON_BinaryBuffer out;
  ASSERT_TRUE(out.WriteObject(stored));

  EXPECT_TRUE(ON_BinaryBuffer(out.Bytes()).ReadObject(layer));
  EXPECT_TRUE(std::ranges::equal(layer.UserStrings(), stored.UserStrings()));
  ON_Group group;
  EXPECT_FALSE(ON_BinaryBuffer(out.Bytes()).ReadObject(group));
}

TEST(Object, UserStringsIgnoreCaseVanishWhenEmptyAndAreCopied) {
  ON_LineCurve line;
  line.SetUserString(u"UserID", u"1");
  line.SetUserString(u"userid", u"2");
  // Copied between the second and the third call, so the copy must keep "2" while the original
  // loses its string.
  const std::unique_ptr<ON_Object> copy = line.DuplicateObject();
  line.SetUserString(u"USERID", u"");

  ON_wString value;
  EXPECT_FALSE(line.GetUserString(u"UserID", value));
  EXPECT_TRUE(copy->GetUserString(u"UserID", value));
  EXPECT_EQ(value, u"2");
  EXPECT_NE(ON_Curve::Cast(copy.get()), nullptr);
  EXPECT_EQ(ON_NurbsCurve::Cast(copy.get()), nullptr);
  ON_Layer layer;
  EXPECT_FALSE(ON_LineCurve::classId.Copy(&layer, &line));
}

}  // namespace
