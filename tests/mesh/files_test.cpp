/*
 * Writes a small box as binary STL and as a pol file, then reads it back whole, cut short, altered
 * or byte-swapped, along with an STL text full of oddities. Intact data must give a closed solid
 * of volume 6, broken data a refusal or the loss of the broken polygons alone. The fixture keeps
 * the box, the mesh read last, the reason for a failure and the captured diagnostics. Reading adds
 * to the mesh it is called on, so readStl() of the fixture starts from an empty one.
 */
#include <random>
#include <sstream>

#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;
using testing::HasSubstr;

class MeshFiles : public testing::Test {
 protected:
  std::string stlBytes() const {
    EXPECT_TRUE(cube.writeBinaryStl(folder / "cube.stl"));
    return readBytes(folder / "cube.stl");
  }

  std::string polBytes() const {
    EXPECT_TRUE(cube.writePolFile(folder / "cube.pol"));
    return readBytes(folder / "cube.pol");
  }

  bool readStl(const std::string& bytes) {
    read = CFlatMesh();
    std::istringstream stream(bytes);
    return read.readStlStream(stream, std::ssize(bytes), true, &reason);
  }

  ScratchFolder folder;
  CapturedDiagnostics diagnostics;
  // The box measures 3 by 2 by 1, hence the volume of 6, and lies wholly on the negative side of
  // each axis.
  CFlatMesh cube = boxMesh({-103, -52, -21}, {-100, -50, -20}, true);
  CFlatMesh read;
  std::string reason;
};

// Three facets in mixed case, with varied line ends and number styles. The first is sound despite
// its nan normal and decimal comma, the second has a vertex of only two numbers, and the third has
// a vertex too many. The line starting with # lies outside a facet.
const std::string kTextStl =
    "solid vertex test\r\n FACET Normal nan nan nan\n outer loop\n"
    "  Vertex .5 0 -.25\n  vertex +1e1 0 0\n  vertex 0 1,5 0\n endloop\n EndFacet\n"
    " facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 vertex 1 1 1 endloop endfacet\n"
    "endsolid\n# vertex 7 7 7\nsolid b\n"
    " facet normal 0 0 1 outer loop vertex 0 1.5 0 vertex 10 0 0 vertex 5 5 5 vertex 6 6 6\n"
    " endloop endfacet\nendsolid b";

TEST_F(MeshFiles, AdmeshFindsOneClosedPartInOurStl) {
  stlBytes();
  // Needs the admesh program on the path; it judges the written file independently of the reader
  // here.
  const std::string report = runCommand("admesh " + (folder / "cube.stl").string()).output;
  for (const char* line :
       {R"(Number of parts +: +1 +Volume +: +(6\.000|5\.999))", "Total disconnected facets +: +0 ",
        "Facets reversed +: +0\n", "Normals fixed +: +0\n"}) {
    EXPECT_THAT(report, testing::ContainsRegex(line));
  }
}

TEST_F(MeshFiles, BinaryStlIsReadDespiteItsHeaderCountOrTail) {
  const std::string bytes = stlBytes();
  // The variants begin with the word of a text file, carry extra bytes at the end, or have the low
  // byte of the facet count cleared. The count follows the 80-byte header and is 12, so it then
  // reads as 0 although twelve facets follow.
  for (const std::string& variant :
       {bytes, "solid" + bytes.substr(5), bytes + "\r\n", bytes + std::string(77, 'x'),
        std::string(bytes).replace(80, 1, 1, '\0')}) {
    ASSERT_TRUE(readStl(variant)) << reason;
    EXPECT_EQ(read.getNumberOfVertices(), 8);
    EXPECT_THAT(read, IsClosedSolidOfVolume(6));
  }
}

// The tolerance follows the largest magnitude, also where every coordinate is negative.
TEST_F(MeshFiles, StlIsWeldedAcrossRoundingAtZeroUnlessDeclined) {
  // With the sign reversed no coordinate is above zero, so a tolerance taken from the plain
  // maximum would be zero and 1e-9 would not join 0.
  for (const float sign : {1.f, -1.f}) {
    cube = CFlatMesh();
    cube.addTriangle(sign * Point3f(0, 9, 9), sign * Point3f(9, 0, 0), sign * Point3f(9, 9, 9));
    cube.addTriangle(sign * Point3f(9, -0.0, 0), sign * Point3f(1e-9, 9, 9),
                     sign * Point3f(1, 1, 1));
    ASSERT_TRUE(readStl(stlBytes()));
    EXPECT_EQ(read.getNumberOfVertices(), 4) << sign;
    ASSERT_TRUE(read.readStl(folder / "cube.stl", false));
    // The second read adds to the mesh: 4 welded vertices plus the 6 loose corners of two
    // triangles.
    EXPECT_EQ(read.getNumberOfVertices(), 4 + 6);
  }
}

TEST_F(MeshFiles, TextStlDropsOnlyWhatIsBroken) {
  ASSERT_TRUE(readStl(kTextStl)) << reason;
  EXPECT_EQ(read.getNumberOfPolygons(), 2);
  // The third facet is kept with its first three corners and without (6, 6, 6). It shares two of
  // them with the first, hence four vertices for two triangles.
  EXPECT_THAT(read.vertices(), testing::ElementsAre(Point3f(0.5, 0, -0.25), Point3f(10, 0, 0),
                                                    Point3f(0, 1.5, 0), Point3f(5, 5, 5)));
  EXPECT_THAT(diagnostics.text(), HasSubstr("endfacet on incomplete facet ! ! lCount="));
  EXPECT_THAT(diagnostics.text(), HasSubstr("not a triangle ! lCount="));
}

TEST_F(MeshFiles, CutOrForeignFilesFailWithAReason) {
  const std::string stl = stlBytes();
  std::vector<std::string> files{kTextStl.substr(0, 90), "<html>Not found</html>",
                                 std::string(stl).replace(80, 4, "\xff\xff\xff\xff"),
                                 std::string(stl).replace(96, 4, "\xff\xff\xff\xff")};
  // Tries every length short of the whole file, so a cut at any byte must be refused.
  for (std::size_t size = 0; size < stl.size(); ++size) files.push_back(stl.substr(0, size));
  for (const std::string& bytes : files) {
    reason.clear();
    EXPECT_FALSE(readStl(bytes)) << bytes.size();
    EXPECT_NE(reason, "");
    EXPECT_EQ(read.getNumberOfVertices(), 0);
  }

  const std::string pol = polBytes();
  for (std::size_t size = 0; size < pol.size(); ++size) {
    EXPECT_FALSE(read.readPolBytes(pol.substr(0, size)));
  }
  // A single byte too many is refused as well, unlike the tail of an STL file.
  EXPECT_FALSE(read.readPolBytes(pol + '\0'));
  // These bytes read as 2147483647 in little-endian order. Offset 608 is where the polygons begin,
  // after 512 bytes and eight vertices of 12 bytes.
  for (const int count : {196, 204, 608, 612}) {
    EXPECT_FALSE(read.readPolBytes(std::string(pol).replace(count, 4, "\xff\xff\xff\x7f")));
  }
  EXPECT_EQ(read.getNumberOfVertices(), 0);
  EXPECT_FALSE(read.readStl(folder / "absent.stl"));
  EXPECT_FALSE(cube.writeBinaryStl(folder / "absent" / "cube.stl", nullptr, &reason));
  EXPECT_THAT(reason, HasSubstr("No such file"));
}

TEST_F(MeshFiles, PolIsReadInBothByteOrders) {
  std::string bytes = polBytes();
  EXPECT_EQ(bytes.size(), 512u + 8 * 12 + 6 * 24);
  ASSERT_TRUE(read.readPol(folder / "cube.pol"));
  // Reverses each four-byte word from offset 196 to the end, which gives the file as a machine of
  // the other byte order would write it.
  for (auto word = bytes.begin() + 196; word != bytes.end(); word += 4)
    std::reverse(word, word + 4);
  ASSERT_TRUE(read.readPolBytes(bytes));
  // The second read was added to the first, so there are two pieces, and both must match the box
  // vertex for vertex.
  for (const auto& piece : read.splitIntoComponents()) {
    EXPECT_TRUE(std::ranges::equal(piece->vertices(), cube.vertices()));
    EXPECT_THAT(*piece, IsClosedSolidOfVolume(6));
  }
  EXPECT_EQ(read.computeComponents().count(), 2);
}

TEST_F(MeshFiles, PolPolygonsWithUnknownVerticesAreDropped) {
  // Puts 8 and 9 in place of two corners of the first polygon, where 0 to 7 are valid. Both lie in
  // the same polygon, so one is reported and five of six remain.
  ASSERT_TRUE(read.readPolBytes(polBytes().replace(616, 1, "\x08").replace(620, 1, "\x09")));
  EXPECT_EQ(read.getNumberOfPolygons(), 5);
  EXPECT_EQ(diagnostics.text(), "pol-file contains 1 invalid polygon-definitions \n");
}

TEST_F(MeshFiles, WhateverIsReadFromDamagedFilesCanBeQueried) {
  // The fixed seed repeats the same damage in every run.
  std::mt19937 random(5);
  for (const std::string& intact : {stlBytes(), polBytes(), kTextStl}) {
    for (int round = 0; round < 300; ++round) {
      std::string bytes = intact;
      for (int i = 0; i < 4; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
      // The pol reader is tried only where the STL reader refuses; data that both refuse has
      // nothing to query.
      if (!readStl(bytes) && !read.readPolBytes(bytes)) continue;
      // The results of these calls are ignored: the point is that they come back at all on
      // whatever mesh was accepted.
      read.buildDerivedData();
      read.getBoundaryLoops();
      read.findLineHits({-101, -51, 0}, {0, 0, 1}, {.fallback = true});
      read.findClosestHits({-101, -51, -20}, 1, true);
      EXPECT_LE(read.collectUsedVertices().count(), read.getNumberOfVertices());
    }
  }
}

}  // namespace
