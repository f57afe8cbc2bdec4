#include "export/stl/export_meshes.h"

#include <gmock/gmock.h>

#include "kernel/archive/xform.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"

namespace {

iTorv::NurbsSurf polyline(std::initializer_list<std::pair<double, double>> points) {
  iTorv::NurbsSurf curve(knots(static_cast<int>(points.size()) - 1, 1, 0, 1, knots::ClampedEnd));
  int i = 0;
  for (const auto& [x, z] : points) curve.setCtrlPt(i++, 0, Vector(x, 0, z));
  return curve;
}

TEST(RevolveProfileIntoMesh, TurnsAStepIntoAnOpenBodyOnItsTwoRadii) {
  const auto step = polyline({{1.775, -11.3}, {1.775, 5}, {2.525, 6}, {3.525, 6}, {3.525, 15}});
  const ON_Xform identity = ON_Xform::Identity();
  const ON_Xform moved = ON_Xform::Translation({10, 0, 0}) * ON_Xform::Rotation(1.0, {1, 0, 0});
  for (const ON_Xform& first : {identity, moved}) {
    CFlatMesh target;
    target.appendMesh(test::boxMesh({50, 50, 50}, {51, 51, 51}), false);
    ASSERT_TRUE(revolveProfileIntoMesh(target, step, first.data(), identity.data()));
    const ON_Xform back = first.Inverse();
    double lowest = 1e9, highest = -1e9;
    for (int v = 8; v < target.getNumberOfVertices(); ++v) {
      const Point3f& p = target.getVertex(v);
      const ON_3dPoint local = back * ON_3dPoint(p.x(), p.y(), p.z());
      const double radius = std::hypot(local.x, local.y);
      lowest = std::min(lowest, local.z);
      highest = std::max(highest, local.z);
      const double expected = local.z < 5 - 1e-4 ? 1.775 : local.z > 6 + 1e-4 ? 3.525 : radius;
      EXPECT_NEAR(radius, expected, 1e-4) << local.z;
    }
    EXPECT_NEAR(lowest, -11.3, 1e-4);
    EXPECT_NEAR(highest, 15, 1e-4);
    // Open at both ends: its rims are the only boundary, and the box is still there.
    target.computePolygonEdges();
    int boundary = 0;
    for (const auto& edge : target.polygonEdges()) boundary += edge.isBoundary();
    EXPECT_GT(boundary, 0);
    EXPECT_EQ(target.getVertex(0), Point3f(50, 50, 50));
  }
}

TEST(QueuePolygonEdges, QueuesEachInnerSideOnceAndPassesOverFinishedAndBoundarySides) {
  // Two triangles sharing the side 1-2; every other side is on the boundary.
  CFlatMesh mesh;
  for (const Point3f& p : {Point3f(0, 0, 0), Point3f(1, 0, 0), Point3f(0, 1, 0), Point3f(1, 1, 0)})
    mesh.addVertex(p);
  mesh.addPolygon({0, 1, 2});
  mesh.addPolygon({2, 1, 3});
  std::vector<EdgeWalk> states(mesh.polygonEdges().size(), EdgeWalk::NotVisited);
  std::set<int> queued;
  queuePolygonEdges(0, mesh, states, queued);
  const int shared = mesh.findEdge(1, 2);
  EXPECT_THAT(queued, testing::ElementsAre(shared));
  EXPECT_EQ(states[shared], EdgeWalk::Queued);

  // Once queued it is not queued again, and its state stays.
  states[shared] = EdgeWalk::NotVisited;
  queuePolygonEdges(0, mesh, states, queued);
  EXPECT_EQ(queued.size(), 1u);
  EXPECT_EQ(states[shared], EdgeWalk::NotVisited);

  // The other triangle's side the other way round is an inner side too; finished, it is left.
  const int back = mesh.findEdge(2, 1);
  states[back] = EdgeWalk::Finished;
  queuePolygonEdges(1, mesh, states, queued);
  EXPECT_EQ(queued.count(back), 0u);

  // A polygon index out of range queues nothing.
  queuePolygonEdges(7, mesh, states, queued);
  EXPECT_EQ(queued.size(), 1u);
}

TEST(QueuePolygonEdges, ASideMissingFromTheTableIsReportedAndPassedOver) {
  CFlatMesh mesh;
  for (const Point3f& p : {Point3f(0, 0, 0), Point3f(1, 0, 0), Point3f(0, 1, 0)}) mesh.addVertex(p);
  mesh.addPolygon({0, 1, 2});
  std::vector<EdgeWalk> states;  // a table that the walk has not sized
  std::set<int> queued;
  test::CapturedDiagnostics diagnostics;
  queuePolygonEdges(0, mesh, states, queued);
  EXPECT_TRUE(queued.empty());
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("uups eNum could not be relocated"));
}

// Bodies that cross become one closed solid; bodies that do not cannot be one, and say why.
TEST(UniteIntoOneSolid, GivesOneClosedBodyOrTheReasonThereIsNone) {
  const CFlatMesh box = test::boxMesh({0, 0, 0}, {2, 2, 2});
  QString failure;
  const auto united = uniteIntoOneSolid(box, test::boxMesh({1, 1, 1}, {3, 3, 3}), failure);
  ASSERT_TRUE(united) << failure.toStdString();
  EXPECT_TRUE(failure.isEmpty());
  EXPECT_THAT(*united, test::IsClosedSolidOfVolume(8 + 8 - 1));

  // Two bodies apart are no body, and the file does not pass them off as one.
  EXPECT_FALSE(uniteIntoOneSolid(box, test::boxMesh({5, 5, 5}, {6, 6, 6}), failure));
  EXPECT_THAT(failure.toStdString(), testing::HasSubstr("2 part(s)"));
}

}  // namespace
