/*
 * Builds scan body fit meshes and compares them with the volume, extents and open edges worked out
 * from their parameters. The plain form must be closed, and is also written as STL for admesh to
 * judge; the chamfered form must have exactly one open loop.
 */
#include "kernel/modelling/scan_body_fit_mesh.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <regex>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

/// A cylinder of radius a / 2 from d + 1.5 to c + d without the segment beyond x = b - a / 2.
double analyticVolume(double a, double b, double c) {
  // The cap at r keeps the argument of acos within 1. For a = 5, b = 4 this gives x = 1.5, a
  // segment of about 2.80 and a volume of about 126.3; for b = 5 the segment is 0.
  const double r = a / 2, x = std::min(b - a / 2, r);
  const double segment = r * r * std::acos(x / r) - x * std::sqrt(r * r - x * x);
  return (std::numbers::pi * r * r - segment) * (c - 1.5);
}

TEST(ScanBodyFitMesh, ThePlainFormIsAClosedSolidOfItsVolumeAcrossTheFlat) {
  const test::ScratchFolder folder;
  for (const double b : {5.0, 4.5, 4.0}) {
    const auto mesh = makeScanBodyFitMesh(5, b, 9, 3, false);
    ASSERT_TRUE(mesh) << b;
    const double volume = analyticVolume(5, b, 9);
    EXPECT_THAT(mesh, test::IsPrintableSolid(volume, 0.01 * volume)) << b;

    ASSERT_TRUE(mesh->writeBinaryStl(folder / "fit.stl"));
    const std::string report = test::runCommand("admesh " + (folder / "fit.stl").string()).output;
    EXPECT_THAT(report, testing::ContainsRegex("Number of parts +: +1 "));
    EXPECT_THAT(report, testing::ContainsRegex("Backwards edges +: +0\n"));
    EXPECT_THAT(report, testing::ContainsRegex("Edges fixed +: +0\n"));

    const Box3f& box = mesh->getBoundingBox();
    EXPECT_NEAR(box.min.z(), 4.5, 1e-4);
    EXPECT_NEAR(box.max.z(), 12, 1e-4);
    // At b = 5 the limit equals the radius, so there is no flat to find.
    if (b < 5) {
      EXPECT_NEAR(box.max.x(), b - 2.5, 1e-4) << "the flat";
    }
  }
}

TEST(ScanBodyFitMesh, TheChamferedFormKeepsItsTopRingOpen) {
  const auto mesh = makeScanBodyFitMesh(6, 5, 9, 3, true);
  ASSERT_TRUE(mesh);
  const auto loops = mesh->getBoundaryLoopVertices();
  ASSERT_EQ(loops.size(), 1u);
  for (const int vertex : loops[0]) {
    const Point3f p = mesh->getVertex(vertex);
    EXPECT_NEAR(std::hypot(p.x(), p.y()), 5 / 3.1, 1e-3);
    EXPECT_NEAR(p.z(), 12, 1e-4);
  }
  // The flat lies at b - a / 2 = 5 - 3 = 2.
  EXPECT_NEAR(mesh->getBoundingBox().max.x(), 2.0, 1e-4);
}

}  // namespace
