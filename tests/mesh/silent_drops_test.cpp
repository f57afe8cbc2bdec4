// A reader that leaves out part of a damaged file must count what it left out, so that the import
// can tell the user.

#include <random>
#include <sstream>

#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/files/stl_report.h"
#include "tests/mesh/text_stl.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;

// Each case damages its own copy of the text in one place. A facet with too few corners is dropped
// and counted as incomplete; one with too many is kept and counted as overfull. A lost endfacet
// makes one overfull facet out of two, so 19 remain and the count is 1.
TEST(SilentDrops, TextStlCountsTheFacetsThatLostOrGainedACorner) {
  const std::string sound = textStl(20);
  // The damaged number is found through this line too: two blanks and the word vertex with its
  // blank make 9 characters, so offset 9 is the digit 3.
  const std::string lost = "  vertex 3 1 0\n";
  const std::string gained = "  vertex 4 1 0\n";
  const struct {
    const char* what;
    std::string text;
    std::int64_t facets, incomplete, overfull;
  } cases[] = {
      {"sound", sound, 20, 0, 0},
      {"a corner lost", std::string(sound).erase(sound.find(lost), lost.size()), 19, 1, 0},
      {"a corner gained", std::string(sound).insert(sound.find(gained), "  vertex 9 9 9\n"), 20, 0,
       1},
      {"an endfacet lost, which joins two facets",
       std::string(sound).erase(sound.find("endfacet", sound.find(gained)), 8), 19, 0, 1},
      {"a number damaged", std::string(sound).replace(sound.find(lost) + 9, 1, "#"), 19, 1, 0},
  };
  for (const auto& [what, text, facets, incomplete, overfull] : cases) {
    SCOPED_TRACE(what);
    const StlRead read = readStl(text);
    ASSERT_TRUE(read.read);
    EXPECT_EQ(read.mesh.getNumberOfPolygons(), facets);
    EXPECT_EQ(read.report.incomplete, incomplete);
    EXPECT_EQ(read.report.overfull, overfull);
  }
}

// Seeded damage: every facet that is not in the mesh is counted, and none is counted twice.
TEST(SilentDrops, NoDamagedTextStlLosesAFacetUncounted) {
  const std::string sound = textStl(120);
  std::mt19937 random(3);
  int damaged = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::string text = sound;
    for (int i = 0; i < 3; ++i) {
      // Taken from the current length, since an earlier round may have shortened the text.
      const std::size_t at = random() % text.size();
      if (random() % 2) {
        text.erase(at, 1 + random() % 8);
      } else {
        text[at] = "\n v0x-."[random() % 7];
      }
    }
    const StlRead read = readStl(text);
    // A text refused as a whole is not a silent loss.
    if (!read.read) continue;
    const std::int64_t kept = read.mesh.getNumberOfPolygons();
    if (kept + read.report.incomplete < 120) {
      // Facets may fuse whole, with no corner to spare: then a keyword is gone, not a corner.
      EXPECT_GT(read.report.incomplete + read.report.overfull, 0) << text;
    }
    damaged += kept < 120;
  }
  // Guards the test itself: were the damage mostly harmless, the check above would prove little.
  EXPECT_GT(damaged, 50);
}

std::string littleEndian(std::int32_t value) {
  std::string bytes(4, '\0');
  // The lowest byte comes first: 8 becomes 08 00 00 00, and -1 becomes four bytes FF.
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(value >> 8 * k);
  return bytes;
}

std::string polOf(const CFlatMesh& mesh) {
  std::ostringstream out;
  // GoogleTest's ASSERT macros return without a value, so a function with a result has to use
  // EXPECT.
  EXPECT_TRUE(mesh.writePolStream(out));
  return out.str();
}

TEST(SilentDrops, PolCountsThePolygonsWithADamagedVertexIndex) {
  const CFlatMesh cube = boxMesh({0, 0, 0}, {1, 1, 1});
  const std::string sound = polOf(cube);
  // For the cube's 8 vertices the polygons start at 512 + 96 = 608, and corner(2, 1) is byte 608 +
  // 40 + 8 + 4 = 660.
  const std::size_t polygons = 512 + 12 * cube.getNumberOfVertices();
  // Each record: 1, 3 and three indices.
  const auto corner = [&](int polygon, int k) { return polygons + 20 * polygon + 8 + 4 * k; };
  // Valid indices are 0 to 7, so 8 is the first one beyond. The count is of polygons, not of
  // indices: two bad corners in one polygon count once.
  const struct {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> damage;
    int invalid;
  } cases[] = {
      {"sound", {}, 0},
      {"one beyond the vertices", {{corner(2, 1), littleEndian(8)}}, 1},
      {"one negative", {{corner(5, 0), littleEndian(-1)}}, 1},
      {"two in one polygon",
       {{corner(3, 0), littleEndian(-1)}, {corner(3, 2), littleEndian(64)}},
       1},
      {"in two polygons", {{corner(0, 0), littleEndian(16)}, {corner(11, 2), littleEndian(9)}}, 2},
  };
  for (const auto& [what, damage, invalid] : cases) {
    SCOPED_TRACE(what);
    std::string bytes = sound;
    // Four bytes replace four, so the offsets of further damage stay right.
    for (const auto& [at, value] : damage) bytes.replace(at, 4, value);
    CFlatMesh read;
    // Starts at -1 so that the sound case shows the reader setting the count to 0 itself.
    int counted = -1;
    ASSERT_TRUE(Mesh::readPolBytesCountingInvalid(read, bytes, counted));
    EXPECT_EQ(counted, invalid);
    // Only the damaged polygons are left out; the read succeeds with the others.
    EXPECT_EQ(read.getNumberOfPolygons(), cube.getNumberOfPolygons() - invalid);
  }
}

}  // namespace
