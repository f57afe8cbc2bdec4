/*
 * Measures the layer between a flat reference and planes whose distance is known, so that volumes,
 * areas and report texts can be worked out by hand. The fixture supplies the reference and a
 * record, which carries the region in and the sums and report out; tests that need another region
 * or a disk fill a record of their own. Later tests compare several surfaces pair by pair, and the
 * last two check the layer and distance helpers without the fixture.
 */
#include "analysis/surface_comparison.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "analysis/comparison_summary.h"
#include "analysis/layer_volume.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

using test::gridMesh;
using testing::AllOf;
using testing::DoubleNear;
using testing::HasSubstr;
using testing::Not;

// A plane of 40 x 40 mm, its unit squares off those of the reference, so that no projection line
// runs through one of its edges.
CFlatMesh planeAt(float height, float slope = 0, float level = 0) {
  // The grid starts at the origin, so the shift leaves it over x from -10.3 to 29.7 and y from
  // -10.7 to 29.3, which covers the whole patch.
  CFlatMesh plane = gridMesh(40);
  for (int vertex = 0; vertex < plane.getNumberOfVertices(); ++vertex) {
    Point3f point = plane.getVertex(vertex) - Vec3f(10.3f, 10.7f, 0);
    // `level` is the x at which the plane has the given height. With slope 0.1 and level 10.5 it
    // lies at -1.05 over x = 0 and at 0.95 over x = 20.
    point[2] = height + slope * (point[0] - level);
    plane.setVertex(vertex, point);
  }
  return plane;
}

// The reference is larger than the region, which outlines the 20 x 20 mm patch from (0, 0).
class VolumeComparison : public testing::Test {
 protected:
  VolumeComparison() {
    // Moves the reference to -5..25 in x and y, which leaves a 5 mm rim around the patch.
    for (int vertex = 0; vertex < reference.getNumberOfVertices(); ++vertex)
      reference.setVertex(vertex, reference.getVertex(vertex) - Vec3f(5, 5, 0));
    // The outline runs 0.01 mm outside the patch, so that the vertices at 0 and 20 fall clearly
    // inside it: 21 x 21 = 441 vertices.
    record.regionPoints = {
        {-0.01f, -0.01f, 0}, {20.01f, -0.01f, 0}, {20.01f, 20.01f, 0}, {-0.01f, 20.01f, 0}};
  }

  CFlatMesh reference = gridMesh(30);
  VCAnalyseRecord record;
};

TEST_F(VolumeComparison, ParallelPatchesOneMillimetreApartHoldAClosedLayerOfTheirArea) {
  const CFlatMesh above = planeAt(1);
  const auto result = measureSurfaceDifferences(reference, above, record, 1, 2);
  ASSERT_TRUE(result);
  EXPECT_NEAR(result->patch.getTotalArea(), 400, 1e-3);
  EXPECT_NEAR(result->volume, 400, 1e-2);
  EXPECT_NEAR(record.volIncrease, 400, 1e-2);
  // Exactly zero, since no part of the plane lies below the reference.
  EXPECT_EQ(record.volDecrease, 0);
  EXPECT_NEAR(record.increaseArea, 400, 1e-3);
  EXPECT_DOUBLE_EQ(record.meanDistance, 1);
  const std::string report = record.report.str();
  EXPECT_THAT(report,
              AllOf(HasSubstr("measuring differences between VCSurface 1 and VCSurface 2"),
                    HasSubstr("Mean Distance=1 mm range: [1,1]"), HasSubstr("with stddev=0 mm"),
                    HasSubstr("Volume of projected sub-Mesh=400mm^3")));

  // VTK measures the closed layer independently of the sums above. The sign of its volume depends
  // on the winding of the triangles, so the magnitude is compared.
  const test::Verdict verdict = test::judgeWithVtk(result->layer);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  EXPECT_NEAR(std::abs(verdict.volume), 400, 1e-2);

  // The saved file gets a second opinion from the admesh program, which must be installed. No
  // fixed edges means that the triangles already met edge to edge in the file.
  const test::ScratchFolder folder;
  ASSERT_TRUE(result->layer.writeBinaryStl(folder / "layer.stl"));
  const std::string admesh = test::runCommand("admesh " + (folder / "layer.stl").string()).output;
  EXPECT_THAT(admesh,
              testing::ContainsRegex(R"(Number of parts +: +1 +Volume +: +(400\.000|399\.99))"));
  EXPECT_THAT(admesh, testing::ContainsRegex("Edges fixed +: +0\n"));
  // If the variable is set, it must name an existing folder; the layer is copied there before the
  // scratch folder goes, over any earlier copy.
  if (const char* keep = std::getenv("TL_KEEP_ANALYSIS"))
    std::filesystem::copy_file(folder / "layer.stl", std::filesystem::path(keep) / "layer.stl",
                               std::filesystem::copy_options::overwrite_existing);
}

// The plane crosses the patch at x = 10.5, between two columns of its vertices: the triangles of
// the crossed column are split.
TEST_F(VolumeComparison, APlaneTiltedThroughTheReferenceSplitsIntoItsTwoWedges) {
  const CFlatMesh tilted = planeAt(0, 0.1f, 10.5f);
  const auto result = measureSurfaceDifferences(reference, tilted, record, 1, 2);
  ASSERT_TRUE(result);
  // Wedges 20 mm wide with triangular sections: 10.5 mm long and 1.05 mm high gives 110.25 mm^3
  // below, 9.5 mm by 0.95 mm gives 90.25 mm^3 above.
  const double below = 20 * 0.1 * 10.5 * 10.5 / 2, above = 20 * 0.1 * 9.5 * 9.5 / 2;
  EXPECT_NEAR(record.volDecrease, below, below / 100);
  EXPECT_NEAR(record.volIncrease, above, above / 100);
  // The total adds both sides as magnitudes, about 200.5 mm^3, and does not let them cancel to 20.
  EXPECT_NEAR(result->volume, below + above, (below + above) / 100);
  // Whole columns count here: x from 0 to 10 below and from 11 to 20 above. The crossed column
  // between them goes to neither area, so the two add up to 380 of the 400 mm^2.
  EXPECT_NEAR(record.decreaseArea, 20 * 10, 1e-3);
  EXPECT_NEAR(record.increaseArea, 20 * 9, 1e-3);
}

TEST_F(VolumeComparison, ARegionWithTooFewPointsOrTheWholeReferenceOrNothingOfItIsNotCompared) {
  const CFlatMesh above = planeAt(1);
  // Two points enclose no area.
  VCAnalyseRecord two;
  two.regionPoints = {{0, 0, 0}, {1, 0, 0}};
  EXPECT_FALSE(measureSurfaceDifferences(reference, above, two, 1, 2));

  // This outline runs round the whole reference, which spans -5 to 25. The refusal leaves the
  // report empty, unlike the next case, which writes a reason.
  VCAnalyseRecord whole;
  whole.regionPoints = {{-6, -6, 0}, {26, -6, 0}, {26, 26, 0}, {-6, 26, 0}};
  EXPECT_FALSE(measureSurfaceDifferences(reference, above, whole, 1, 2));
  EXPECT_EQ(whole.report.str(), "");

  VCAnalyseRecord apart;
  apart.regionPoints = {{100, 100, 0}, {110, 100, 0}, {110, 110, 0}};
  // A value left from before, which a refused comparison must not overwrite.
  apart.volIncrease = 7;
  EXPECT_FALSE(measureSurfaceDifferences(reference, above, apart, 1, 2));
  EXPECT_THAT(apart.report.str(), AllOf(HasSubstr("not compared"), Not(HasSubstr("inf"))));
  EXPECT_EQ(apart.volIncrease, 7);
}

TEST_F(VolumeComparison, ThreeSurfacesAreComparedPairByPairAndWithTheDiskOnlyWithTheFirst) {
  const CFlatMesh second = planeAt(1), third = planeAt(2);
  // Given out of order on purpose: the pairs must still come out by ascending number.
  const std::vector<NumberedSurface> surfaces{{3, &third}, {1, &reference}, {2, &second}};
  const auto pairsOf = [](const std::vector<ComparedPair>& pairs) {
    std::vector<std::pair<int, int>> numbers;
    for (const ComparedPair& pair : pairs) numbers.emplace_back(pair.reference, pair.compared);
    return numbers;
  };
  using Pairs = std::vector<std::pair<int, int>>;
  // Surface 3 lies 2 mm above the reference, so its increase over the 400 mm^2 patch is 800 mm^3.
  const auto pairs = summariseVCSurfaceComparisons(record, surfaces);
  EXPECT_EQ(pairsOf(pairs), (Pairs{{1, 2}, {1, 3}, {2, 3}}));
  EXPECT_THAT(record.report.str(),
              AllOf(HasSubstr("Volume Summary: mean distance (mm)/VolIncrease(mm^3)/"),
                    HasSubstr("comparison results for Surface:1 with Surface:3\n\tmean dist:2, "
                              "Increase:800 Decrease:0")));

  VCAnalyseRecord disk;
  disk.regionPoints = record.regionPoints;
  disk.useDisk = true;
  disk.diskRadius = 5;
  const auto standard = summariseVCSurfaceComparisons(disk, surfaces);
  EXPECT_EQ(pairsOf(standard), (Pairs{{1, 2}, {1, 3}}));
  // The disk stands for its own area: a layer 1 mm thick holds pi r^2 over it.
  ASSERT_TRUE(standard[0].comparison);
  // About 78.5 mm^3, accepted within 5 %.
  EXPECT_NEAR(standard[0].comparison->volume, 25 * std::numbers::pi, 0.05 * 25 * std::numbers::pi);
  EXPECT_THAT(disk.report.str(), HasSubstr("/std. VolIncrease"));
}

// A pair that is not compared must not repeat the numbers of the pair before it.
TEST_F(VolumeComparison, APairNotComparedSaysSoInTheSummary) {
  const CFlatMesh second = planeAt(1);
  CFlatMesh far = planeAt(1);
  for (int vertex = 0; vertex < far.getNumberOfVertices(); ++vertex)
    far.setVertex(vertex, far.getVertex(vertex) + Vec3f(500, 0, 0));
  // Pair 1-3 yields real numbers just before pair 2-3 fails, so leftovers would show in the last
  // entry.
  const auto pairs =
      summariseVCSurfaceComparisons(record, {{1, &reference}, {2, &far}, {3, &second}});
  // Pairs that could not be compared keep their place in the list, with an empty comparison.
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_FALSE(pairs[2].comparison);
  // Nothing of the far surface lies over the reference's patch.
  EXPECT_THAT(record.report.str(), HasSubstr("whose lines met nothing: 441 of 441"));
  EXPECT_THAT(record.report.str(),
              HasSubstr("comparison results for Surface:2 with Surface:3\n\tnot compared"));
}

TEST(LayerVolume, ATriangleApartFromItsProjectionClosesIntoAPrism) {
  CFlatMesh triangle;
  // A right triangle with legs of 2 mm has an area of 2 mm^2; 3 mm of height makes 6 mm^3.
  triangle.addTriangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
  const std::vector<Point3f> Q{{0, 0, 3}, {2, 0, 3}, {0, 2, 3}};
  const std::vector<double> d{3, 3, 3};
  const std::vector<Point3f> P(triangle.vertices().begin(), triangle.vertices().end());
  const LayerVolumes sums = accumulateLayerVolume(triangle, P, Q, d);
  EXPECT_NEAR(sums.total, 6, 1e-6);
  EXPECT_NEAR(sums.increaseArea, 2, 1e-6);

  CFlatMesh layer = triangle;
  closeLayer(layer, Q);
  EXPECT_EQ(layer.getNumberOfVertices(), 6);
  // Two caps and two triangles for each of the three sides. The base faces up, into the prism,
  // which is why the signed volume below is -6.
  EXPECT_EQ(layer.getNumberOfPolygons(), 8);
  EXPECT_THAT(layer, test::IsClosedSolidNear(-6.0, 1e-6));

  CFlatMesh untouched = triangle;
  // With the vertices as their own projections the layer has no thickness, and the mesh stays as
  // it was.
  closeLayer(untouched, P);
  EXPECT_EQ(untouched.getNumberOfVertices(), 3);
}

TEST(LayerVolume, PointSegmentDistanceFallsBackToTheEnds) {
  double t = -1;
  // Both ends coincide, so there is no direction to project on: the distance is to that point, 3^2
  // + 4^2 = 25, and t becomes 0.
  EXPECT_DOUBLE_EQ(pointSegmentDistanceSquared({1, 1, 1}, {1, 1, 1}, {1, 4, 5}, &t), 25);
  EXPECT_EQ(t, 0);
  EXPECT_DOUBLE_EQ(pointSegmentDistanceSquared({0, 0, 0}, {2, 0, 0}, {5, 4, 0}, &t), 25);
  // The distance is taken to the end at x = 2, yet t is not cut off at 1 and so tells that the
  // foot lies beyond the segment.
  EXPECT_GT(t, 1);
  EXPECT_DOUBLE_EQ(pointSegmentDistanceSquared({0, 0, 0}, {2, 0, 0}, {1, 3, 0}, &t), 9);
  EXPECT_DOUBLE_EQ(t, 0.5);
}

}  // namespace
