#include "guide/split/connector_cones.h"

#include <gmock/gmock.h>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

/// A template cut at z = 5 into an upper and a lower part, each of boxes side by side in y.
struct SplitScene {
  CFlatMesh upper, lower, surface = gridMesh(40);
  std::vector<ConnectorImplant> implants{{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}};

  explicit SplitScene(const std::vector<std::pair<float, float>>& stretches, float bottom = 1) {
    for (const auto& [from, to] : stretches) {
      upper.appendMesh(boxMesh({-4, from, 5}, {4, to, 9}));
      lower.appendMesh(boxMesh({-4, from, bottom}, {4, to, 5}));
    }
    for (int vertex = 0; vertex < surface.getNumberOfVertices(); ++vertex) {
      surface.setVertex(vertex, surface.getVertex(vertex) - Point3f(20, 20, -5));
    }
  }
};

// A frustum's volume and that of the cylinder on it, which lies within the other part.
constexpr double kPinBelow = std::numbers::pi * 2.1 / 3 * (0.85 * 0.85 + 0.85 * 1.15 + 1.15 * 1.15);
constexpr double kSocket = std::numbers::pi * 2.15 / 3 * (0.89 * 0.89 + 0.89 * 1.19 + 1.19 * 1.19);

TEST(ConnectorCones, EachStretchAcrossAnImplantGetsAPinAndASocket) {
  const CapturedDiagnostics quiet;
  for (const auto& [stretches, count] :
       {std::pair{std::vector<std::pair<float, float>>{{-6, 6}}, 1}, {{{-9, -3}, {3, 9}}, 2}}) {
    SplitScene scene(stretches);
    const double upperBefore = enclosedVolume(scene.upper);
    const double lowerBefore = enclosedVolume(scene.lower);
    const ConnectorOutcome outcome =
        insertConnectorCones(scene.upper, scene.lower, scene.surface, scene.implants, 5, {0, 0, 1});
    ASSERT_TRUE(outcome.ok()) << outcome.failure;
    EXPECT_EQ(outcome.connectors, count);
    const Verdict upper = judgeWithVtk(scene.upper), lower = judgeWithVtk(scene.lower);
    EXPECT_TRUE(upper.isSolid()) << upper;
    EXPECT_TRUE(lower.isSolid()) << lower;
    EXPECT_EQ(upper.parts, count == 1 ? 1 : 2);
    EXPECT_NEAR(upper.volume - upperBefore, count * kPinBelow, 0.05 * count * kPinBelow);
    EXPECT_NEAR(lowerBefore - lower.volume, count * kSocket, 0.05 * count * kSocket);
  }
}

TEST(ConnectorCones, ALineThatFindsBothPartsOnceGivesNoConnector) {
  SplitScene scene({{-0.3f, 0.3f}});
  const int polygons = scene.upper.getNumberOfPolygons();
  const ConnectorOutcome outcome =
      insertConnectorCones(scene.upper, scene.lower, scene.surface, scene.implants, 5, {0, 0, 1});
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.connectors, 0);
  EXPECT_EQ(scene.upper.getNumberOfPolygons(), polygons);
}

// A pin goes 2.1 mm below the surface: where the reduction guide is thinner than that, the pin
// would reach through its fitting side into the model scan, which lies its clearance below it.
TEST(ConnectorCones, APinThatWouldReachIntoTheModelScanIsLeftOut) {
  const CapturedDiagnostics quiet;
  for (const auto& [bottom, connectors] : {std::pair{2.7f, 1}, {3.0f, 0}, {4.0f, 0}}) {
    SCOPED_TRACE("guide " + std::to_string(5 - bottom) + " mm thick");
    SplitScene scene({{-6, 6}}, bottom);
    CFlatMesh scan = scene.surface;
    for (int vertex = 0; vertex < scan.getNumberOfVertices(); ++vertex)
      scan.setVertex(vertex, scan.getVertex(vertex) - Point3f(0, 0, 5 - bottom + 0.075f));
    const ConnectorOutcome outcome = insertConnectorCones(
        scene.upper, scene.lower, scene.surface, scene.implants, 5, {0, 0, 1}, &scan, 0.075);
    ASSERT_TRUE(outcome.ok()) << outcome.failure;
    EXPECT_EQ(outcome.connectors, connectors);
    EXPECT_EQ(outcome.intoScan, 1 - connectors);
    EXPECT_GT(scene.upper.getBoundingBox().min.z(), bottom);
  }
}

// An implant whose line finds the two parts twice gets two pins; that makes up for no other
// implant without one.
TEST(TemplateAdvice, ImplantsWithoutAPinAreCountedAsImplants) {
  const CapturedDiagnostics quiet;
  SplitScene scene({{-9, -3}, {3, 9}});
  scene.implants.push_back({{60, 0, 0}, {0, 0, 1}, {0, 1, 0}, 36});  // over nothing of the template
  const ConnectorOutcome outcome =
      insertConnectorCones(scene.upper, scene.lower, scene.surface, scene.implants, 5, {0, 0, 1});
  ASSERT_TRUE(outcome.ok()) << outcome.failure;
  EXPECT_EQ(outcome.connectors, 2);
  EXPECT_EQ(outcome.joinedImplants, 1);
  EXPECT_EQ(outcome.unpinned, std::vector<int>{1});
  // It names the implant without a pin and what gives it one: it said only to check the parts.
  EXPECT_EQ(connectorWarning(outcome, scene.implants, true),
            "1 of 2 implants join the template and the reduction guide with a pin: the implant at "
            "tooth 36 has none. There no stretch of the template lies on both sides of the "
            "reduction surface: insert the reduction surface anew with an elevation at which it "
            "passes through the sleeve support of the implant at tooth 36.");

  SplitScene single({{-9, -3}, {3, 9}});
  const ConnectorOutcome both = insertConnectorCones(single.upper, single.lower, single.surface,
                                                     single.implants, 5, {0, 0, 1});
  EXPECT_EQ(both.joinedImplants, 1);
  EXPECT_EQ(connectorWarning(both, single.implants, true), "");
  ConnectorOutcome none;
  none.unpinned = {0};
  EXPECT_EQ(connectorWarning(none, single.implants, true).rfind("No pin joins", 0), 0);
  // Where no implant takes a pin, another elevation cannot help.
  EXPECT_THAT(connectorWarning({}, {}, true),
              testing::AllOf(testing::StartsWith("No pin joins"),
                             testing::HasSubstr("plan an implant on the dental arch under the "
                                                "reduction surface, or delete the reduction "
                                                "surface")));
}

// A reduction surface that passes by the template beside the implants, on the jaw's side of it or
// on the teeth's, gives no pin; the warning says by how much the elevation would take it through
// the template there. In an upper jaw the jaw's side is above: it said "below" in either jaw.
TEST(TemplateAdvice, NoPinBesideAnImplantNamesTheElevationThatGivesOne) {
  const CapturedDiagnostics quiet;
  for (const auto& [lowered, lowerJaw, advice] :
       {std::tuple{30.0f, true,
                   "passes below the template and no part of it lies on both sides: for a "
                   "pin there, insert the reduction surface anew with an elevation about "
                   "32.0 mm larger"},
        {-30.0f, true,
         "passes above the template and no part of it lies on both sides: for a pin there, "
         "insert the reduction surface anew with an elevation about 28.0 mm smaller"},
        {30.0f, false,
         "passes above the template and no part of it lies on both sides: for a "
         "pin there, insert the reduction surface anew with an elevation about "
         "32.0 mm larger"},
        {-30.0f, false,
         "passes below the template and no part of it lies on both sides: for a "
         "pin there, insert the reduction surface anew with an elevation about "
         "28.0 mm smaller"}}) {
    SCOPED_TRACE(testing::Message() << lowered << (lowerJaw ? " lower" : " upper"));
    SplitScene scene({{-6, 6}});
    for (int vertex = 0; vertex < scene.surface.getNumberOfVertices(); ++vertex)
      scene.surface.setVertex(vertex, scene.surface.getVertex(vertex) - Point3f(0, 0, lowered));
    const ConnectorOutcome outcome = insertConnectorCones(scene.upper, scene.lower, scene.surface,
                                                          scene.implants, 5 - lowered, {0, 0, 1});
    ASSERT_TRUE(outcome.ok()) << outcome.failure;
    EXPECT_EQ(outcome.connectors, 0);
    EXPECT_THAT(connectorWarning(outcome, scene.implants, lowerJaw),
                testing::AllOf(testing::StartsWith("No pin joins the template and the reduction "
                                                   "guide: the implant has none. Beside the "
                                                   "implants without a pin"),
                               testing::HasSubstr(advice)));
  }
}

}  // namespace
