/*
 * Exercises the grid of point lists, the surface net built on it, and the registry that finds
 * objects by id. The grid tests cover selecting, removing, restoring and counting, the net tests
 * how faces follow the lists. Faces exist only once the topology has been updated, so the net
 * tests either call updateTopology() first or rely on canEdit() to do it. Tests that hold
 * references to lists or loops depend on the grid keeping those objects alive.
 */
#include <gtest/gtest.h>

#include "kernel/base/geo_object.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/surfnet/nets.h"

using Qsn::CSurfaceNet;
using Qsn::FaceState;

namespace {

TEST(Grid, ResolvesListIndicesUpToTwiceTheCount) {
  COffset_Grid grid;
  EXPECT_FALSE(grid.selectPointList(0));
  COffset_PointList& first = addList(grid, {gridPoint(0, 0)});
  COffset_PointList& second = addList(grid, {gridPoint(1, 0)});
  // With two lists, 2 stands for 0 and 3 for 1. The index wraps once only: 4, twice the count,
  // finds nothing, and neither does -1.
  EXPECT_EQ(grid.getPointList(2), &first);
  EXPECT_EQ(grid.getPointList(3), &second);
  EXPECT_EQ(grid.getPointList(4), nullptr);
  EXPECT_EQ(grid.getPointList(-1), nullptr);

  ASSERT_TRUE(grid.selectPointList(3));
  EXPECT_EQ(grid.currentList(), &second);
  // False means that nothing changed, as the list was already current. A refused selection
  // likewise leaves the current list in place.
  EXPECT_FALSE(grid.setCurrentPointList(&second));
  EXPECT_FALSE(grid.selectPointList(4));
  EXPECT_EQ(grid.currentList(), &second);
  EXPECT_EQ(grid.previousList(), &second);
}

TEST(Grid, ARemovedListComesBackAtTheEndAsTheCurrentOne) {
  COffset_Grid grid;
  COffset_PointList& removed = addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
  addList(grid, {gridPoint(5, 0), gridPoint(6, 0)});
  grid.setCurrentPointList(&removed);
  // The grid keeps the removed list for the undo, so the reference stays valid and the same
  // object, not a copy, comes back below. It was at index 0 and returns at index 1.
  ASSERT_TRUE(grid.removePointList(&removed, false));
  EXPECT_EQ(grid.listCount(), 1);
  EXPECT_EQ(grid.currentList(), nullptr);
  EXPECT_TRUE(grid.modified);
  EXPECT_FALSE(grid.removePointList(&removed, false));

  ASSERT_TRUE(grid.undoLastEdit());
  EXPECT_EQ(grid.getPointList(1), &removed);
  EXPECT_EQ(grid.currentList(), &removed);
  EXPECT_EQ(removed.count(), 2);
  // The one removal has been undone and nothing is left, so adding the lists left no step to undo.
  EXPECT_FALSE(grid.undoLastEdit());
}

TEST(Grid, RemovesTheListsOfOnePointAndDeletesAll) {
  COffset_Grid grid;
  addList(grid, {gridPoint(0, 0)});
  COffset_PointList& kept = addList(grid, {gridPoint(1, 0), gridPoint(2, 0), gridPoint(3, 0)});
  addList(grid, {gridPoint(4, 0)});
  EXPECT_EQ(grid.removeSinglePointLists(), 2);
  ASSERT_EQ(grid.listCount(), 1);
  EXPECT_EQ(grid.getPointList(0), &kept);
  EXPECT_EQ(kept.count(), 3);

  EXPECT_EQ(grid.deleteAll(), 1);
  EXPECT_EQ(grid.listCount(), 0);
  EXPECT_EQ(grid.currentList(), nullptr);
  // Unlike a single removal, deleteAll() cannot be taken back.
  EXPECT_FALSE(grid.undoLastEdit());
  EXPECT_EQ(grid.deleteAll(), 0);
}

TEST(Grid, CollectsOnePointForEachPosition) {
  COffset_Grid grid;
  const GridPointPtr shared = gridPoint(5, 0);
  addList(grid, {gridPoint(0, 0), shared});
  // The shared point is one object in two lists, while the points at (5, 5) are two objects in one
  // place. Both pairs are reduced to one point, so positions are compared and not pointers.
  addList(grid, {shared, gridPoint(5, 5), gridPoint(5, 5)});
  COffset_PointList& fixed = addList(grid, {gridPoint(-3, 0), gridPoint(-2, 0)});
  fixed.setCurve(makeNurbsLine({-3, 0, 0}, {-2, 0, 0}));

  std::vector<Point3f> positions;
  for (const GridPointPtr& point : grid.collectPoints(false)) positions.push_back(*point);
  // With false, the list that has a curve is left out. With true its two points join these three,
  // which makes 5.
  EXPECT_EQ(positions, (std::vector<Point3f>{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}));
  EXPECT_EQ(grid.collectPoints(true).count(), 5);
}

TEST(Grid, CountsUsesAndSubstitutesPoints) {
  COffset_Grid grid;
  const GridPointPtr shared = gridPoint(5, 0);
  const GridPointPtr lone = gridPoint(0, 0);
  addList(grid, {lone, shared});
  addList(grid, {shared, gridPoint(5, 5)});
  // A wrong count on purpose: recounting has to start from zero, or the result would be 9 and not
  // 2.
  shared->useCount = 7;
  grid.recountPointUses();
  EXPECT_EQ(shared->useCount, 2);

  const GridPointPtr replacement = gridPoint(5, 0);
  // The same point is paired twice, and the later pair wins. The return value tells whether every
  // point had a pair, so false does not mean that nothing was replaced: the counts below have
  // moved from the old point to the new one.
  const std::pair<GridPointPtr, GridPointPtr> pairs[] = {{shared, gridPoint(9, 9)},
                                                         {shared, replacement}};
  EXPECT_FALSE(grid.substitutePoints(pairs));  // the others have no pair
  EXPECT_EQ(grid.getPointList(1)->points()[0], replacement);
  EXPECT_EQ(replacement->useCount, 2);
  EXPECT_EQ(shared->useCount, 0);
  EXPECT_EQ(lone->useCount, 1);
}

TEST(Grid, ThePatchModeSetsItsSwitches) {
  struct Case {
    int mode;
    bool coons;
    bool plain;
  };
  // One object goes through all the cases, so each mode must also clear what the last one set:
  // going from 7 to 2 has to switch coonsFromPolylines off. Mode 1 comes twice to show that
  // repeating it does not toggle the switch.
  PatchSettings patches;
  for (const Case& c : {Case{1, true, false},
                        {1, true, false},
                        {7, true, false},
                        {2, false, true},
                        {3, false, false},
                        {0, false, false}}) {
    patches.setPatchMode(c.mode);
    EXPECT_EQ(patches.patchMode, c.mode);
    EXPECT_EQ(patches.coonsFromPolylines, c.coons) << c.mode;
    EXPECT_EQ(patches.plainCoons, c.plain) << c.mode;
  }
}

TEST(SurfaceNet, ANewTrimmedFitModeHasEveryPatchBuiltAnew) {
  CSurfaceNet net;
  addLattice(net, 3, 2);
  net.updateTopology();
  net.patches.setPatchMode(2);
  // Sets the state by hand without building surfaces. hasFacePatches() still says no, so it goes
  // by the surfaces and not by this state.
  for (const auto& face : net.faces()) face->builtState = FaceState::Draft;
  EXPECT_FALSE(net.hasFacePatches());

  net.setTrimmedFitMode(net.patches.trimmedFitMode);
  for (const auto& face : net.faces()) EXPECT_EQ(face->builtState, FaceState::Draft);
  EXPECT_EQ(net.patches.patchMode, 2);

  // Counts as a change only as long as the default mode is not 1. A change resets every face to
  // Naked and also puts the patch mode back to 0, whereas setting the same mode again, as above,
  // touches neither.
  net.setTrimmedFitMode(1);
  for (const auto& face : net.faces()) EXPECT_EQ(face->builtState, FaceState::Naked);
  EXPECT_EQ(net.patches.patchMode, 0);
  EXPECT_FALSE(net.patches.plainCoons);
  EXPECT_EQ(net.patches.trimmedFitMode, 1);
}

TEST(SurfaceNet, DeleteAllTakesTheFacesWithTheLists) {
  CSurfaceNet net;
  addLattice(net, 3, 2);
  net.updateTopology();
  // A surface on one face is enough for hasFacePatches().
  net.faces()[0]->surface =
      std::make_unique<iTorv::NurbsSurf>(knots(1, 1, 0, 1), knots(1, 1, 0, 1));
  EXPECT_TRUE(net.hasFacePatches());
  // The result counts the lists, 3 in one direction and 2 in the other, and not the faces.
  EXPECT_EQ(net.deleteAll(), 5);
  EXPECT_TRUE(net.faces().empty());
  EXPECT_EQ(net.listCount(), 0);
  EXPECT_FALSE(net.hasFacePatches());
}

TEST(SurfaceNet, EditsOnlyWhenUnlockedAndOnAMesh) {
  const CFlatMesh mesh;
  CSurfaceNet net;
  addLattice(net, 2, 2);
  net.mesh = &mesh;
  net.locked = true;
  // The lock is tested before the topology is updated, which is why there are still no faces
  // afterwards.
  EXPECT_FALSE(net.canEdit());
  EXPECT_TRUE(net.faces().empty());
  net.locked = false;
  EXPECT_TRUE(net.canEdit());
  EXPECT_EQ(net.faces().size(), 1u);  // it brings its topology up to date first
  net.mesh = nullptr;
  EXPECT_FALSE(net.canEdit());
}

TEST(SurfaceNet, ALoopListsItsNodesAndItsBoundary) {
  CSurfaceNet net;
  addLattice(net, 2, 2);
  net.updateTopology();
  ASSERT_EQ(net.faces().size(), 1u);
  const Qsn::Loop& loop = net.faces()[0]->loop;
  const MK::List<GridPointPtr> nodes = loop.getNodePoints();
  ASSERT_EQ(nodes.count(), 4);
  const MK::List<GridPointPtr> boundary = loop.collectBoundaryPoints();
  ASSERT_EQ(boundary.count(), 8);  // each side from its end node back to its start node
  // Each corner appears twice, as the end of one side and the start of another. For i = 0, side 0
  // runs from node 0 back to node (0 + 3) % 4 = 3.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(boundary[2 * i], nodes[i]);
    EXPECT_EQ(boundary[2 * i + 1], nodes[(i + 3) % 4]);
  }

  // A side whose list lost a node adds nothing, and says so.
  COffset_PointList& list = *net.getPointList(net.indexOf(loop.halfEdges[0].polyline));
  // The half edge still holds the point, but its list no longer does. That side drops its two
  // points, leaving 6 of 8. The topology must not be updated before the check, since `loop` refers
  // into a face of the net.
  list.removePoint(loop.halfEdges[0].target.get());
  test::CapturedDiagnostics diagnostics;
  EXPECT_EQ(loop.collectBoundaryPoints().count(), 6);
  EXPECT_NE(diagnostics.text().find(" loop is referencing a deleted Vertex."), std::string::npos);
}

// The registry that turns the ids of a text back into objects.

struct Named : CGeoObject {
  // Gets its id by reading a text in which each string is preceded by its length: "OID=10" becomes
  // "Begin 6HOID=10 0H". The check is an EXPECT because gtest's ASSERT macros cannot be used in a
  // constructor.
  explicit Named(const std::string& id) {
    std::istringstream header("Begin " + std::to_string(id.size()) + "H" + id + " 0H\n" +
                              "GeoObject End\n");
    EXPECT_TRUE(read(header));
  }
};

TEST(GeoRef, FindsAndRemovesByIdWhicheverObjectHoldsIt) {
  CGeoRef registry;
  Named first("OID=10");
  Named twin("OID=10");
  Named other("OID=9");
  EXPECT_FALSE(registry.add(nullptr));
  ASSERT_TRUE(registry.add(&first));
  EXPECT_FALSE(registry.add(&twin));
  EXPECT_FALSE(registry.add(&first));
  ASSERT_TRUE(registry.add(&other));
  // The twin was refused, yet looking it up finds the object registered under its id. Ids are
  // compared whole: "OID=1" does not match "OID=10".
  EXPECT_EQ(registry.find(&twin), &first);
  EXPECT_EQ(registry.lookup("OID=9"), &other);
  EXPECT_EQ(registry.lookup("OID=1"), nullptr);

  // Removal goes by id as well, so passing the twin takes out `first`, and removing `first` itself
  // then fails.
  EXPECT_TRUE(registry.remove(&twin));
  EXPECT_EQ(registry.lookup("OID=10"), nullptr);
  EXPECT_FALSE(registry.remove(&first));
  EXPECT_EQ(registry.lookup("OID=9"), &other);
}

TEST(GeoRef, AnObjectWithoutIdCannotBeRemoved) {
  CGeoRef registry;
  Named nameless("");
  test::CapturedDiagnostics diagnostics;
  EXPECT_FALSE(registry.remove(&nameless));
  EXPECT_EQ(diagnostics.text(), "can not remove Object: empty ID\n");
  Named named("OID=3");
  EXPECT_FALSE(registry.remove(&named));
  EXPECT_FALSE(registry.remove(nullptr));
  // The text is unchanged, so only the empty id is reported. An object that was not registered and
  // a null pointer are refused silently.
  EXPECT_EQ(diagnostics.text(), "can not remove Object: empty ID\n");
}

}  // namespace
