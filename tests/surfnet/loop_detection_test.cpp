/*
 * Builds small nets of point lists, lets updateTopology look for closed loops and checks the
 * resulting faces by count, signed area and state. Lists are made to meet by holding the same
 * point object, so shared corners and centres are kept in variables and passed to several lists.
 * Faces belong to the net and persist between calls, which is why some tests run the search twice
 * and compare. One test drives the half edge graph directly, to check directions and used cycles
 * without a net around them.
 */
#include <gtest/gtest.h>

#include "kernel/surfnet/half_edge_graph.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/surfnet/nets.h"

using Qsn::CSurfaceNet;
using Qsn::FaceState;

namespace {

const Vec3f kUp(0, 0, 1);

/// The corners of the square from (0, 0) to (10, 10), counter-clockwise from above.
std::vector<GridPointPtr> squareCorners(const Vec3f& normal = kUp) {
  // A caller that wants further lists to meet the square keeps this vector and hands on the same
  // pointers.
  return {gridPoint(0, 0, 0, normal), gridPoint(10, 0, 0, normal), gridPoint(10, 10, 0, normal),
          gridPoint(0, 10, 0, normal)};
}

/// One list for each side, with a point in its middle.
void addSquare(CSurfaceNet& net, const std::vector<GridPointPtr>& corners) {
  // The modulo closes the ring: side 3 runs from (0, 10) back to corner 0 with its middle at (0,
  // 5). The middle gets z = 0, so the helper fits squares in that plane.
  for (int i = 0; i < 4; ++i) {
    const GridPointPtr& a = corners[i];
    const GridPointPtr& b = corners[(i + 1) % 4];
    const Point3f middle = interpolatePoint(0.5, a->position(), b->position());
    addList(net, {a, gridPoint(middle.x(), middle.y(), 0, a->normal), b});
  }
}

class CancellingProgress : public CSimpleProgress {
 public:
  // Cancelled from construction on, so a search that consults it finds the flag already set.
  CancellingProgress() : CSimpleProgress(false) { setCancelled(true); }
};

TEST(LoopDetection, ListsThatMeetInOneNodeBoundNothing) {
  CSurfaceNet net;
  const GridPointPtr centre = gridPoint(0, 0, 0, kUp);
  // The centre is an inner point of both lists. That gives four arms whose outer ends touch no
  // other list, so there is no way back to the centre and no cycle.
  addList(net, {gridPoint(-10, 0, 0, kUp), centre, gridPoint(10, 0, 0, kUp)});
  addList(net, {gridPoint(0, -10, 0, kUp), centre, gridPoint(0, 10, 0, kUp)});
  test::CapturedDiagnostics diagnostics;
  ASSERT_TRUE(net.updateTopology());
  EXPECT_TRUE(net.faces().empty());

  net.withTopology = false;
  EXPECT_FALSE(net.updateTopology());
}

TEST(LoopDetection, ASquareRunsCounterClockwiseAsSeenAgainstItsNormals) {
  // The corners keep their order in both rounds and only the normals flip. The area changes from
  // 100 to -100, so the loop's direction comes from the normals, not from the order of the lists.
  for (const float z : {1.0f, -1.0f}) {
    CSurfaceNet net;
    addSquare(net, squareCorners({0, 0, z}));
    ASSERT_TRUE(net.updateTopology());
    ASSERT_EQ(net.faces().size(), 1u) << z;
    const Qsn::Loop& loop = net.faces()[0]->loop;
    EXPECT_EQ(loop.corners.count(), 4);
    // One half edge stands for a whole list: the sides have eight segments between them but give
    // four half edges.
    EXPECT_EQ(loop.halfEdges.size(), 4u);
    EXPECT_DOUBLE_EQ(areaOf(loop), 100 * z);
    EXPECT_EQ(net.faces()[0]->state, FaceState::ComplexApprox);
  }
}

TEST(LoopDetection, TwoListsBetweenTwoNodesBoundOneRegion) {
  CSurfaceNet net;
  const GridPointPtr a = gridPoint(0, 0, 0, kUp);
  const GridPointPtr b = gridPoint(10, 0, 0, kUp);
  addList(net, {a, gridPoint(5, -3, 0, kUp), b});
  addList(net, {a, gridPoint(5, 3, 0, kUp), b});
  net.updateTopology();
  // The outline is a kite with diagonals 10 (along x) and 6 (y from -3 to 3), so its area is 10 *
  // 6 / 2 = 30. A single entry also shows that the reverse way round adds no second face.
  EXPECT_EQ(areasOf(net), std::vector<double>{30});
}

TEST(LoopDetection, ARegionWithAListLeadingIntoItIsNoLoop) {
  // The diagonal from (0, 0) over the centre to (10, 10) halves the square; the square itself,
  // a cycle of the same length, has the diagonal inside it.
  CSurfaceNet net;
  const std::vector<GridPointPtr> corners = squareCorners();
  addSquare(net, corners);
  const GridPointPtr centre = gridPoint(5, 5, 0, kUp);
  // Reusing corners 0 and 2 ties the diagonal to the square. Each half then has two sides and two
  // diagonal pieces, four edges like the outer square, so length alone cannot tell them apart.
  addList(net, {corners[0], gridPoint(2, 2, 0, kUp), centre});
  addList(net, {centre, gridPoint(8, 8, 0, kUp), corners[2]});
  test::CapturedDiagnostics diagnostics;
  net.updateTopology();
  EXPECT_EQ(areasOf(net), (std::vector<double>{50, 50}));
  EXPECT_NE(diagnostics.text().find("bBadLoop, because of Interior"), std::string::npos);
}

TEST(LoopDetection, AnUnchangedNetKeepsItsFacesAndARemovedListTakesItsLoopsAlong) {
  CSurfaceNet net;
  addLattice(net, 3, 3);
  net.updateTopology();
  std::vector<const Qsn::Face*> before;
  // Addresses are compared, not contents: a face rebuilt with the same loop would not count as
  // kept.
  for (const auto& face : net.faces()) before.push_back(face.get());
  ASSERT_EQ(before.size(), 4u);

  test::CapturedDiagnostics diagnostics;
  net.updateTopology();
  std::vector<const Qsn::Face*> after;
  for (const auto& face : net.faces()) after.push_back(face.get());
  EXPECT_EQ(after, before);
  EXPECT_EQ(diagnostics.text().find("deleted loop="), std::string::npos);

  // The areas are read without another updateTopology, so the removal itself must drop the two
  // cells along that row and leave the upper two.
  net.removePointList(net.getPointList(0), false);  // the bottom row
  EXPECT_EQ(areasOf(net), (std::vector<double>{100, 100}));
  EXPECT_NE(diagnostics.text().find("deleted loop="), std::string::npos);
}

TEST(LoopDetection, ACancelledSearchDeletesNoFace) {
  CSurfaceNet net;
  addLattice(net, 3, 2);
  net.updateTopology();
  // The state is set by hand as a mark. Finding it again after the later search shows that the
  // faces were carried over, not built anew.
  for (const auto& face : net.faces()) face->state = FaceState::Frozen;

  CancellingProgress cancelled;
  net.progress = &cancelled;
  EXPECT_TRUE(net.updateTopology());
  EXPECT_EQ(net.faces().size(), 2u);
  // A cancelled run leaves the net marked as modified although it returns true, so the next call
  // still has work to do. The completed run below clears the mark.
  EXPECT_TRUE(net.modified);

  // The net holds just a pointer to a local object that is destroyed before the net is, so the
  // pointer is reset here.
  net.progress = nullptr;
  net.updateTopology();
  EXPECT_EQ(areasOf(net), (std::vector<double>{100, 100}));
  for (const auto& face : net.faces()) EXPECT_EQ(face->state, FaceState::Frozen);
  EXPECT_FALSE(net.modified);
}

TEST(LoopDetection, CollectsTheNodesOfEveryCycleItExamines) {
  CSurfaceNet net;
  const std::vector<GridPointPtr> corners = squareCorners();
  addSquare(net, corners);
  MK::List<MK::List<int>> cycles;
  net.updateTopology(&cycles);
  ASSERT_EQ(cycles.count(), 1);
  std::vector<int> nodes(cycles[0].begin(), cycles[0].end());
  // A cycle may start at any of its nodes, hence the sort. The expected list is not sorted, so the
  // comparison needs serials that rise from corner 0 to corner 3. The middles of the sides do not
  // appear, because only points where lists end or meet are nodes.
  std::ranges::sort(nodes);
  EXPECT_EQ(nodes, (std::vector<int>{corners[0]->serial, corners[1]->serial, corners[2]->serial,
                                     corners[3]->serial}));
}

TEST(HalfEdgeGraph, FindsEachCycleOnceAndNoneAgainstAOneWayEdge) {
  using GraphAlgorithm::Graph;
  const std::vector<GridPointPtr> corners = squareCorners();
  Graph graph;
  for (int i = 0; i < 3; ++i) graph.addEdge(corners[i], corners[(i + 1) % 3], i);
  graph.addEdge(corners[0], corners[1], 0);  // the same edge again
  EXPECT_EQ(graph.vertexCount(), 3);
  // Both directions of the triangle, each found once whatever half edge it starts from.
  EXPECT_EQ(graph.findCycles(3).size(), 2u);
  // Going along an edge and straight back is not accepted as a cycle of two.
  EXPECT_TRUE(graph.findCycles(2).empty());

  Graph oneWay;
  for (int i = 0; i < 3; ++i) oneWay.addEdge(corners[i], corners[(i + 1) % 3], i, true);
  const std::vector<GraphAlgorithm::Cycle> cycles = oneWay.findCycles(3);
  ASSERT_EQ(cycles.size(), 1u);
  // Linking uses up the half edges of the cycle. The one-way triangle has no others, so the second
  // search comes back empty.
  Graph::linkCycle(cycles[0]);
  EXPECT_TRUE(oneWay.findCycles(3).empty());
}

}  // namespace

namespace {

TEST(LoopDetection, FindsTheCellsOfALatticeBentOverARidge) {
  // z = -(x - 20)² / 40 + y² / 80, with its upward normals.
  CSurfaceNet net;
  const int columns = 5;
  const int rows = 4;
  std::vector<std::vector<GridPointPtr>> lines(rows + columns);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const double px = 10 * x;
      const double py = 10 * y - 15;
      const double z = -(px - 20) * (px - 20) / 40 + py * py / 80;
      // This is (-dz/dx, -dz/dy, 1) for the surface above: dz/dx = -(px - 20) / 20 and dz/dy = py
      // / 40.
      const Vec3f normal = Vec3f((px - 20) / 20, -py / 40, 1).normalized();
      lines[y].push_back(gridPoint(px, py, z, normal));
      lines[rows + x].push_back(lines[y].back());
    }
  }
  for (const auto& line : lines) addList(net, line);
  net.updateTopology();
  EXPECT_EQ(net.faces().size(), static_cast<std::size_t>((rows - 1) * (columns - 1)));
  for (const auto& face : net.faces()) {
    EXPECT_EQ(face->loop.corners.count(), 4);
    EXPECT_GT(areaOf(face->loop), 0);
  }
}

}  // namespace
