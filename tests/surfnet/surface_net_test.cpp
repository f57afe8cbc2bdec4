/*
 * Checks how a net of point lists finds its faces and how its text form is written and read back.
 * The topology tests lay out lattices or hand-placed lists, call updateTopology and compare the
 * areas, sides and corners of the faces found. The text tests send nets through textOf and
 * readInto and mostly compare strings, because writing rounds the coordinates. kOneList is the
 * literal reference from which one test also cuts its damaged inputs, so a change to the stored
 * form has to be made there too.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "kernel/surfnet/face.h"
#include "tests/surfnet/nets.h"

using Qsn::CSurfaceNet;
using Qsn::FaceState;

namespace {

TEST(SurfaceNet, FindsEachCellCounterClockwiseAndKeepsItsFace) {
  CSurfaceNet net;
  addLattice(net, 4, 3);
  ASSERT_TRUE(net.updateTopology());
  // Four columns and three rows enclose 3 x 2 = 6 cells of 10 by 10. The rows come first among the
  // lists, so index 4 below is the second column.
  EXPECT_EQ(areasOf(net), std::vector<double>(6, 100));
  for (const auto& face : net.faces()) face->state = FaceState::Frozen;

  // Without the second column, two pairs of cells unite; the nodes on their sides are gone.
  net.removePointList(net.getPointList(4), false);
  EXPECT_EQ(areasOf(net), (std::vector<double>{100, 100, 200, 200}));
  // Only the two cells that the removal leaves alone stay Frozen; a united cell of area 200 is a
  // new face and must not inherit the state of either half.
  for (const auto& face : net.faces()) {
    EXPECT_EQ(face->state == FaceState::Frozen, areaOf(face->loop) == 100);
  }
  ASSERT_TRUE(net.undoLastEdit());
  net.updateTopology();
  EXPECT_EQ(net.faces().size(), 6u);
}

TEST(SurfaceNet, FindsBothRegionsBetweenThreeListsWithCommonEnds) {
  CSurfaceNet net;
  const Vec3f up(0, 0, 1);
  const GridPointPtr a = gridPoint(0, 0, 0, up);
  const GridPointPtr b = gridPoint(10, 0, 0, up);
  // All three lists share the point objects a and b, which is what joins them. With a base of 10
  // the triangles measure 10 * 4 / 2 = 20 and 10 * 2 / 2 = 10; the outer outline of 30 is not a
  // face.
  for (const double y : {-4, 0, 2}) addList(net, {a, gridPoint(5, y, 0, up), b});
  net.updateTopology();
  EXPECT_EQ(areasOf(net), (std::vector<double>{10, 20}));
}

TEST(SurfaceNet, AJunctionOnASideIsNoCornerAndABeltIsNoLoop) {
  CSurfaceNet net;
  addLattice(net, 3, 2);
  COffset_PointList& middle = *net.getPointList(3);
  // One end of the middle column now hangs free outside the lattice, so the two cells become one.
  // The row that the column still touches counts as two half edges, which makes five, but the
  // junction lies on a straight side and adds no fifth corner.
  middle.replacePointAt(1, gridPoint(10, -5, 0, {0, 0, 1}));
  net.updateTopology();
  ASSERT_EQ(net.faces().size(), 1u);
  EXPECT_EQ(net.faces()[0]->loop.halfEdges.size(), 5u);
  EXPECT_EQ(net.faces()[0]->loop.corners.count(), 4);

  // The normals now lie in the plane and point away from the middle, for example (0, -1, 0) at
  // (10, -5), as on a band around a body. The same closed outline then bounds no face.
  for (const GridPointPtr& point : net.collectPoints(true)) {
    point->normal = (point->position() - Point3f(10, 5, 0)).normalized();
  }
  net.updateTopology();
  EXPECT_TRUE(net.faces().empty());
}

const std::string kOneList =
    "Version 8\nNodes 2\n0 -1.5 2 3 0 0 1\n0\t1\t0 0 0\n0\t1\t0 0 0\n"
    "1 4 5 6.12346 0 0 0\n1\t1\t0 1 0\n0\t1\t0 0 0\nPolylines 1\n2\n 1\n1 0\n0\n"
    "Topology\n0 5 100\n0.1\n1\n2\n0\n0.01\n0.1\n0.5\n0\n1\n0\n";

TEST(NetText, HasTheStoredForm) {
  CSurfaceNet net;
  // The tangent (0, 2, 0) is stored at unit length as 0 1 0, and 6.123456 is rounded to 6.12346.
  // This first point becomes node 1, so the list's node line reads 1 0.
  addList(net, {gridPoint(4, 5, 6.123456), gridPoint(-1.5, 2, 3, {0, 0, 1})})[0].setTangentA(
      {0, 2, 0}, true);
  EXPECT_EQ(textOf(net), kOneList);
  CSurfaceNet copy;
  ASSERT_TRUE(readInto(copy, kOneList));
  EXPECT_EQ(textOf(copy), kOneList);
}

TEST(NetText, KeepsSharedNodesFaceStatesFixedSurfacesAndCoincidentPoints) {
  CSurfaceNet net;
  addLattice(net, 3, 2);
  net.updateTopology();
  const iTorv::NurbsSurf patch(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  Qsn::Face& face = *net.faces()[0];
  face.state = FaceState::Imprint;
  face.nu = 7;
  face.surface = std::make_unique<iTorv::NurbsSurf>(patch);
  addList(net, {gridPoint(50, 0), gridPoint(60, 0)})
      .setCurve(std::make_unique<iTorv::NurbsSurf>(patch));
  // The last two points coincide; the read must not merge them, hence the count of 3 below.
  addList(net, {gridPoint(70, 0), gridPoint(80, 0), gridPoint(80, 0)});

  CSurfaceNet copy;
  ASSERT_TRUE(readInto(copy, textOf(net)));
  // The lattice's corner belongs to a row and a column, so its use count shows that both lists got
  // the same node back and not two equal ones.
  EXPECT_EQ((*copy.getPointList(0))[0].useCount, 2);
  ASSERT_EQ(copy.faces().size(), 2u);
  EXPECT_EQ(copy.faces()[0]->state, FaceState::Imprint);
  EXPECT_EQ(copy.faces()[0]->nu, 7);
  EXPECT_EQ(copy.faces()[1]->state, FaceState::ComplexApprox);
  EXPECT_TRUE(copy.getPointList(5)->isCurveFixed());
  EXPECT_EQ(copy.getPointList(6)->count(), 3);
}

// Objects are named by a global counter; the names are not part of what a net keeps.
std::string withoutNames(const std::string& text) {
  // The digits before the H go together with the counter, so 6HOID=12 and 7HOID=123 both become
  // OID.
  return std::regex_replace(text, std::regex("[0-9]+HOID=[0-9]+"), "OID");
}

TEST(NetText, KeepsTheTrimmedFaceOfATrimmedFace) {
  CSurfaceNet net;
  addLattice(net, 2, 2);
  net.updateTopology();
  Qsn::Face& face = *net.faces()[0];
  face.state = FaceState::Trimmed;
  auto plane = std::make_unique<iTorv::NurbsSurf>(knots(1, 1, 0, 10), knots(1, 1, 0, 10));
  plane->setCtrlPt(1, 0, Vector(10, 0, 0));
  plane->setCtrlPt(0, 1, Vector(0, 10, 0));
  plane->setCtrlPt(1, 1, Vector(10, 10, 0));
  face.trimmedFace = std::make_unique<CFace>(std::move(plane));
  // Flipped so that a reader that drops the sense flag is noticed.
  face.trimmedFace->flipSense();
  const std::string text = textOf(net);

  CSurfaceNet copy;
  ASSERT_TRUE(readInto(copy, text));
  ASSERT_EQ(copy.faces().size(), 1u);
  const CFace* read = copy.faces()[0]->trimmedFace.get();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->senseReversed);
  ASSERT_EQ(read->loops().count(), 1);
  // The face was built from a surface alone; its one loop is the border along the four sides of
  // the patch.
  EXPECT_EQ(read->loops()[0]->curves.count(), 4);
  EXPECT_EQ(withoutNames(textOf(copy)), withoutNames(text));

  // A face block that breaks off fails the read.
  CSurfaceNet damaged;
  // If either search found nothing, substr would keep the whole text, the read would succeed and
  // this line would fail.
  EXPECT_FALSE(readInto(damaged, text.substr(0, text.find("P 1,0", text.find("Face=")))));
}

TEST(NetText, ReadsOlderVersions) {
  // The second text announces three entries, 1 -1 0, yet yields two points: the -1 does not become
  // a point. In each text node 1 comes first in the list, hence x = 1.
  for (const char* text :
       {"Nodes 2\n0 0 0 0 0 0 1\n1 1 0 0 0 0 1\nPolylines 1\n2\n1 0\n",
        "Version 1\nnodes 2\n0 0 0 0 0 0 1\n1 1 0 0 0 0 1\nPolylines 1\n3 1 1 -1 0",
        "Version 5\nNodes 2\n0 0 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
        "1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nPolylines 1\n2 1 1 0\n"
        "Topology\n0\n0.01 0.1 0.5\n0\n"}) {
    CSurfaceNet net;
    ASSERT_TRUE(readInto(net, text)) << text;
    ASSERT_EQ(net.getPointList(0)->count(), 2);
    EXPECT_EQ((*net.getPointList(0))[0].x(), 1);
  }
}

TEST(NetText, DamageFailsTheReadAndLeavesTheNetAlone) {
  // If the pattern is not in kOneList, replace throws std::out_of_range, so an outdated pattern
  // cannot pass unnoticed.
  const auto with = [](const std::string& from, const std::string& to) {
    return std::string(kOneList).replace(kOneList.find(from), from.size(), to);
  };
  std::vector<std::string> texts{with("Polylines", "#Polylines"), with("Nodes 2", "Nodes 3"),
                                 with("\n2\n 1", "\n2000000000\n 1"), with("6.12346", "nan"),
                                 with("0.5\n0\n1\n0", "0.5\n0\n1\n2000000000")};
  // A cut anywhere short of the last line end.
  for (std::size_t size = 0; size + 1 < kOneList.size(); ++size) {
    texts.push_back(kOneList.substr(0, size));
  }

  CSurfaceNet net;
  // Differs from kOneList, so that a partly applied read would show in the text compared at the
  // end.
  addList(net, {gridPoint(1, 2, 3, {0, 0, 1}), gridPoint(4, 5, 6, {0, 0, 1})});
  const std::string before = textOf(net);
  for (const std::string& text : texts) {
    EXPECT_FALSE(readInto(net, text)) << testing::PrintToString(text);
  }
  EXPECT_FALSE(net.open("no such file"));
  EXPECT_EQ(textOf(net), before);
}

// Damages one byte at a time and reads the result into a new net. A failed read has to leave that
// net empty; a successful one has to give the same net as the sound text. Each byte costs a copy
// and a read of the whole text, so the time grows with the square of its length: keep the source
// small.
void expectFlipsToFail(CSurfaceNet& source) {
  const std::string sound = textOf(source);
  CSurfaceNet expected;
  ASSERT_TRUE(readInto(expected, sound));
  const std::string readBack = withoutNames(textOf(expected));

  // Where the headers of faces and loops lie: their names and layers are free text that the net
  // does not keep, so damage there may pass unseen.
  std::vector<std::pair<std::size_t, std::size_t>> headers;
  for (std::size_t at = sound.find("GeoObject Begin"); at != std::string::npos;
       at = sound.find("GeoObject Begin", at + 1)) {
    headers.emplace_back(at, sound.find("GeoObject End", at));
  }
  // The first byte of the opening marker and the whole closing marker lie outside the span, so
  // damage there must be noticed.
  const auto inHeader = [&](std::size_t i) {
    return std::ranges::any_of(headers, [&](const auto& h) { return i > h.first && i < h.second; });
  };

  // Flipping the high bit leaves no byte readable as what it was.
  for (std::size_t i = 0; i + 1 < sound.size(); ++i) {
    std::string flipped = sound;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x80);
    CSurfaceNet net;
    if (!readInto(net, flipped)) {
      EXPECT_EQ(net.listCount(), 0);
      continue;
    }
    const bool harmless = inHeader(i) || i + 2 == sound.size();  // or the closing empty line
    EXPECT_TRUE(harmless) << testing::PrintToString(flipped);
    EXPECT_EQ(withoutNames(textOf(net)), readBack) << testing::PrintToString(flipped);
  }
}

TEST(NetText, AFlippedByteFailsTheReadUnlessItLiesInAHeaderThatIsNotKept) {
  CSurfaceNet withFaces;
  addLattice(withFaces, 2, 2);
  withFaces.updateTopology();
  withFaces.faces()[0]->state = FaceState::Frozen;
  expectFlipsToFail(withFaces);

  CSurfaceNet canal;  // as a nerve keeps it: one open list and no topology
  canal.withTopology = false;
  addList(canal, {gridPoint(1, 2, 3, {0, 0, 1}), gridPoint(4.5, -5, 6e-3, {0, 1, 0})});
  (*canal.getPointList(0))[1].setTangentB({1, 1, 0}, true);
  expectFlipsToFail(canal);
}

TEST(NetText, GarbageFailsTheRead) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> byte(1, 255);
  CSurfaceNet net;
  addLattice(net, 2, 2);
  net.updateTopology();
  const std::string sound = textOf(net);
  for (int n = 0; n < 40; ++n) {
    std::string garbage(1 + n * 7, ' ');
    for (char& c : garbage) c = static_cast<char>(byte(random));
    // Garbage is tried from the start and after a sound first half, where the reader has already
    // taken in part of a net. The lengths run from 1 to 1 + 39 * 7 = 274 bytes.
    for (const std::string& text : {garbage, sound.substr(0, sound.size() / 2) + garbage}) {
      CSurfaceNet copy;
      EXPECT_FALSE(readInto(copy, text)) << testing::PrintToString(text);
      EXPECT_EQ(copy.listCount(), 0);
    }
  }
}

}  // namespace
