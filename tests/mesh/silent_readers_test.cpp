// A text STL whose damage joined two facets tells of it: the statements out of their order are the
// trace that the facets between them leave.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>

#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/files/stl_report.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/mesh/text_stl.h"
#include "tests/support/damage_table.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/text_damage.h"

namespace {

using test::readStl;
using test::textStl;

// One sign in the report is enough to count as told; damage that leaves all five clear is the
// silence these tests look for.
bool toldOf(const Mesh::StlReadReport& report) {
  return report.sizeDisagrees() || report.unended || report.incomplete > 0 || report.overfull > 0 ||
         report.disordered > 0;
}

// Nine floats for a polygon, in polygon order. Positions are compared and not vertex indices, so
// another numbering of the vertices makes no difference, while a lost, doubled or moved facet
// does.
std::vector<float> cornersOf(const CFlatMesh& mesh) {
  std::vector<float> corners;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    for (int k = 0; k < 3; ++k) {
      const Point3f& point = mesh.getPolygonVertexPoint(polygon, k);
      corners.insert(corners.end(), {point[0], point[1], point[2]});
    }
  }
  return corners;
}

TEST(SilentReaders, TextStlFacetsJoinedByADeletionAreTold) {
  const std::string sound = textStl(6);
  // Facet 2 is lost, and so are corners of facets 1 and 3; three are left between them.
  const auto in = [&](int facet, const std::string& text) {
    // The search starts 32 characters before the facet's first vertex. The two lines above that
    // vertex and its indent take 33, so the search begins at the second letter of "facet" and
    // finds this facet's own outer loop; begun at the vertex it would find the next facet's.
    return sound.find(text, sound.find("vertex " + std::to_string(facet) + " 0 0") - 32);
  };
  // Each cut runs from facet 1 into facet 3. The second leaves corners (1, 0, 0), (1, 1, 0) and
  // (3.5, 0, 1) with "ertex 3 1 0" among them: a count of corners alone would take that for one
  // complete facet.
  const struct {
    const char* what;
    std::size_t begin, end;
  } cases[] = {
      {"a second outer loop", in(1, "\n  vertex 1 0 0"), in(3, "\n outer loop")},
      {"an unknown word inside a facet", in(1, "  vertex 1.5"), in(3, "ertex 3 1 0")},
      {"a vertex outside outer loop", in(1, "\n outer loop"), in(3, "\n  vertex 3 0 0")},
  };
  for (const auto& [what, begin, end] : cases) {
    SCOPED_TRACE(what);
    // The length of the cut is unsigned: with the two places in the wrong order it would wrap and
    // erase the whole rest of the text.
    ASSERT_LT(begin, end);
    const test::StlRead read = readStl(std::string(sound).erase(begin, end - begin));
    ASSERT_TRUE(read.read);
    EXPECT_LT(read.mesh.getNumberOfPolygons(), 6);
    EXPECT_GE(read.report.disordered, 1);
  }
  // The undamaged text must show no sign, or a reader that complained of every file would pass the
  // loop above.
  const test::StlRead whole = readStl(sound);
  EXPECT_EQ(whole.mesh.getNumberOfPolygons(), 6);
  EXPECT_FALSE(toldOf(whole.report));
}

// A text that is still a well-formed STL hides its damage: only there may a loss go untold.
bool isWellFormed(const std::string& text) {
  // Takes 5, 5., .5 and -1e-3, but not a lone sign or point, nor an exponent without digits.
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::istringstream words(text);
  std::vector<std::string> tokens;
  for (std::string word; words >> word;) tokens.push_back(word);
  // Past the end this gives an empty word, which equals no keyword and is no number, so a text cut
  // short fails a check and nothing is read beyond the list.
  const auto at = [&](std::size_t i) { return i < tokens.size() ? tokens[i] : std::string(); };
  const auto isNumber = [&](std::size_t i) { return std::regex_match(at(i), number); };
  std::size_t i = 0;
  if (at(i++) != "solid") return false;
  // The name after "solid" is optional and one word long; a second word fails at the endsolid
  // check below.
  if (at(i) != "facet" && at(i) != "endsolid") ++i;
  // A facet is 21 words: 7 up to "loop", 3 corners of 4 words each, then endloop and endfacet at i
  // + 19 and i + 20.
  for (; at(i) == "facet"; i += 21) {
    // The empty entries mark the places of the normal's three numbers.
    const std::vector<std::string> words = {"facet", "normal", "", "", "", "outer", "loop"};
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (words[k].empty() ? !isNumber(i + k) : at(i + k) != words[k]) return false;
    }
    for (int corner = 0; corner < 3; ++corner) {
      const std::size_t v = i + 7 + 4 * corner;
      if (at(v) != "vertex" || !isNumber(v + 1) || !isNumber(v + 2) || !isNumber(v + 3)) {
        return false;
      }
    }
    if (at(i + 19) != "endloop" || at(i + 20) != "endfacet") return false;
  }
  if (at(i++) != "endsolid") return false;
  // At most one word, the name, may follow endsolid, and "facet" is not taken for a name.
  return i + 1 >= tokens.size() && at(i) != "facet";
}

// A facet of textStl takes 96 to 102 characters for numbers up to 119, so 400 characters span
// about four facets and 200 about two. One to three changes are made, each to the text that the
// one before left.
std::string damaged(const std::string& sound, std::mt19937& random) {
  // Up to a few facets lost or written twice.
  static constexpr test::TextDamage kDamage{.shortLoss = 12,
                                            .longLoss = 400,
                                            .changedTo = "\n v0x-.e",
                                            .added = "\n vfo0-",
                                            .repeated = 200};
  std::string text = sound;
  const int changes = 1 + static_cast<int>(random() % 3);
  for (int change = 0; change < changes; ++change) text = test::damagedOnce(text, random, kDamage);
  return text;
}

TEST(SilentReaders, NoDamagedTextStlLosesFacetsUntoldWhereItsTextShowsTheDamage) {
  const std::string sound = textStl(120);
  const std::vector<float> soundCorners = cornersOf(readStl(sound).mesh);
  std::mt19937 random(66);
  test::DamageTable table("text STL");
  for (int trial = 0; trial < 2000; ++trial) {
    const std::string text = damaged(sound, random);
    const test::StlRead read = readStl(text);
    // The report is asked only after a successful read. A text that is still well formed is passed
    // on as the excuse for a silent loss.
    table.add(read.read, read.read && toldOf(read.report),
              read.read && cornersOf(read.mesh) == soundCorners, isWellFormed(text));
  }
  table.print();
  EXPECT_EQ(table.silentWhereSeen, 0);
  // Without this floor the test would also pass if hardly any trial led to a report.
  EXPECT_GT(table.told, 500);
}

// As the import, the viewer and the catalogue read it: a polygon left out is counted, and values
// that a flipped bit changed are another sound mesh.
TEST(SilentReaders, NoDamagedPolLosesPolygonsUncounted) {
  const CFlatMesh sphere = test::sphereMesh({0, 0, 0}, 5, 12);
  std::ostringstream out;
  ASSERT_TRUE(sphere.writePolStream(out));
  const std::string sound = out.str();
  // The generator is used through % alone, without a library distribution, so the seed gives the
  // same damage with every standard library.
  std::mt19937 random(66);
  test::DamageTable table("POL");
  for (int trial = 0; trial < 2000; ++trial) {
    std::string bytes = sound;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int change = 0; change < changes; ++change) {
      const std::size_t at = random() % bytes.size();
      // One change in eight takes out 1 to 16 bytes, fewer at the end of the file; the others flip
      // a single bit and keep the length.
      if (random() % 8 == 0) {
        bytes.erase(at, 1 + random() % 16);
      } else {
        bytes[at] ^= static_cast<char>(1 << (random() % 8));
      }
    }
    CFlatMesh mesh;
    int invalid = 0;
    const bool read = Mesh::readPolBytesCountingInvalid(mesh, bytes, invalid);
    // Polygon and vertex counts decide whether the mesh is whole, not positions. The last argument
    // is false throughout: unlike the text test, this one excuses no trial.
    table.add(read, read && invalid > 0,
              mesh.getNumberOfPolygons() == sphere.getNumberOfPolygons() &&
                  mesh.getNumberOfVertices() == sphere.getNumberOfVertices(),
              false);
  }
  table.print();
  EXPECT_EQ(table.silentWhereSeen, 0);
}

}  // namespace
