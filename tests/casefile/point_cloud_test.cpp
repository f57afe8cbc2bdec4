/*
 * Checks the point cloud, which holds closed contours on planes, free points and a design volume.
 * draw takes the path of a user's contour: it sets the plane, adds the nodes and commits them.
 * From there the tests look at resampling, removal and the record, including records in older
 * layouts built by olderRecord, and finally at a whole case saved and reopened.
 */
#include "casefile/objects/point_cloud.h"

#include <vtkPolyData.h>
#include <vtkSphereSource.h>

#include <cmath>
#include <numbers>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/archive/binary_archive.h"
#include "tests/casefile/samples.h"

namespace test {
namespace {

constexpr double kNormal[3] = {0, 0, 1};

// Starts at angle 0 and stops one step short of the full turn, so the first point is not repeated
// at the end.
std::vector<Point3d> circle(double z, double radius, int count) {
  std::vector<Point3d> points;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * std::numbers::pi * i / count;
    points.emplace_back(radius * std::cos(a), radius * std::sin(a), z);
  }
  return points;
}

// Returns the index of the new plane, or -1 if the contour is not committed. The plane runs
// through the first node's height and has to be set before the nodes are added; false marks them
// as contour nodes and not free points.
int draw(oxaPointCloud& cloud, const std::vector<Point3d>& nodes, bool resample = false) {
  const double origin[3] = {0, 0, nodes.empty() ? 0 : nodes.front().z()};
  cloud.setCurrentPlane(origin, kNormal);
  for (const Point3d& node : nodes) cloud.addPoint(node, false);
  return cloud.commitCurrentPlane(resample);
}

std::string recordOf(const oxaPointCloud& cloud) {
  ON_BinaryBuffer out;
  EXPECT_TRUE(cloud.Write(out)) << out.Error();
  return out.Bytes();
}

// A record written as an older release wrote it: the view per plane from version 3, free points
// in every version.
std::string olderRecord(int version, const std::vector<std::vector<Point3d>>& planes,
                        const std::vector<Point3d>& free) {
  ON_BinaryBuffer out;
  out.WriteInt(version);
  out.WriteInt(static_cast<int>(planes.size()));
  for (const auto& nodes : planes) {
    // The plane takes sixteen doubles, 128 bytes, which the offset in the test of the inflated
    // count relies on.
    out.WriteFields(ON_Plane({0, 0, 0}, {0, 0, 1}));
    out.WriteInt(static_cast<int>(nodes.size()));
    // Version 2 goes straight from the node count to the nodes.
    if (version > 2) out.WriteInt(oxaPointCloud::kCoronal);
    for (const Point3d& node : nodes) out.WritePoint({node.x(), node.y(), node.z()});
  }
  out.WriteInt(static_cast<int>(free.size()));
  for (const Point3d& point : free) out.WritePoint({point.x(), point.y(), point.z()});
  return out.Bytes();
}

TEST(PointCloud, AContourOfTwoPointsIsNotCommittedAndTheDrawnPointsGo) {
  oxaPointCloud cloud;
  // Two points enclose no area. The commit fails and drops them as well, which leaves the cloud
  // empty and its box invalid.
  EXPECT_EQ(draw(cloud, {{0, 0, 0}, {1, 0, 0}}), -1);
  EXPECT_EQ(cloud.planeCount(), 0);
  EXPECT_EQ(cloud.currentNodeCount(), 0);
  EXPECT_TRUE(cloud.shownPoints().empty());
  EXPECT_FALSE(cloud.showIn3DView());
  EXPECT_FALSE(cloud.GetBBox().IsValid());
}

TEST(PointCloud, ACommittedCircleIsResampledEvenlyOnItself) {
  oxaPointCloud cloud;
  ASSERT_EQ(draw(cloud, circle(2, 10, 40), true), 0);
  const auto& plane = cloud.planes().front();
  ASSERT_GE(plane.nodes.size(), 8u);
  EXPECT_TRUE(plane.isClosed());
  for (const Point3d& node : plane.nodes) {
    // Forty points on radius 10 stand 9 degrees apart, and a chord between neighbours runs at most
    // 10 * (1 - cos 4.5°), about 0.03, inside the circle. The tolerance of 0.1 leaves room for
    // that.
    EXPECT_NEAR(std::hypot(node.x(), node.y()), 10, 0.1);
    EXPECT_NEAR(node.z(), 2, 1e-9);
  }
  // The closing point is left out: no two nodes coincide.
  EXPECT_GT((plane.nodes.back() - plane.nodes.front()).length(), 0.5);
  const ON_BoundingBox box = cloud.GetBBox();
  EXPECT_NEAR(box.m_max.x, 10, 0.1);
  EXPECT_NEAR(box.m_min.y, -10, 0.1);
}

TEST(PointCloud, PlanesAndFreePointsAreRemovedByIndexAndNearness) {
  oxaPointCloud cloud;
  // Six and seven nodes, so that the counts below tell which contour is left.
  draw(cloud, circle(0, 5, 6));
  draw(cloud, circle(1, 5, 7));
  cloud.addPoint({9, 9, 9}, true);
  cloud.addPoint({1, 1, 1}, true);
  EXPECT_EQ(cloud.displayedPoints().size(), 6u + 7u + 2u);
  // With two planes the index 2 is past the end and is refused, while -1 stands for the last plane
  // and removes the one with seven nodes.
  EXPECT_FALSE(cloud.removePlane(2));
  EXPECT_TRUE(cloud.removePlane(-1));
  ASSERT_EQ(cloud.planeCount(), 1);
  EXPECT_EQ(cloud.planes().front().nodes.size(), 6u);
  // The point (1, 1, 1) is about 1.7 away from the given place and (9, 9, 9) about 12.1, so the
  // first one goes.
  EXPECT_TRUE(cloud.removeNearestFreePoint({2, 2, 2}));
  ASSERT_EQ(cloud.freePoints().size(), 1u);
  EXPECT_EQ(cloud.freePoints().front(), Point3d(9, 9, 9));
  // Six contour nodes and the one free point left.
  EXPECT_EQ(cloud.shownPoints().size(), 7u);
  // The index has to be the next free one: with one plane present, 0 is refused and 1 accepted.
  EXPECT_FALSE(cloud.appendPlane(0, cloud.planes().front()));
  EXPECT_TRUE(cloud.appendPlane(1, cloud.planes().front()));
}

TEST(PointCloud, TheRecordKeepsPlanesViewsFreePointsAndTheDesignVolume) {
  oxaPointCloud cloud;
  draw(cloud, circle(0, 5, 6));
  // Set after the commit, so that the record has a view to keep.
  cloud.plane(0).viewType = oxaPointCloud::kSagittal;
  cloud.addPoint({3, 2, 1}, true);
  auto mesh = std::make_shared<oxaPolyData>();
  vtkNew<vtkSphereSource> sphere;
  sphere->Update();
  mesh->setPolyData(sphere->GetOutput());
  cloud.setDesignVolume(mesh);

  oxaPointCloud read;
  ON_BinaryBuffer in(recordOf(cloud));
  ASSERT_TRUE(read.Read(in)) << in.Error();
  ASSERT_EQ(read.planeCount(), 1);
  EXPECT_EQ(read.planes()[0].nodes, cloud.planes()[0].nodes);
  EXPECT_EQ(read.planes()[0].viewType, oxaPointCloud::kSagittal);
  EXPECT_EQ(read.planes()[0].normal, Point3d(0, 0, 1));
  EXPECT_EQ(read.freePoints(), cloud.freePoints());
  // The design volume has to come back with its mesh and not just as an object; the number of
  // points shows it.
  ASSERT_NE(read.designVolume(), nullptr);
  EXPECT_EQ(read.designVolume()->getMesh()->GetNumberOfPoints(),
            sphere->GetOutput()->GetNumberOfPoints());

  // A copy owns a design-volume object of its own, which shares the mesh.
  const auto copy = read.Duplicate();
  ASSERT_NE(copy->designVolume(), nullptr);
  EXPECT_NE(copy->designVolume(), read.designVolume());
  EXPECT_EQ(copy->designVolume()->getMesh(), read.designVolume()->getMesh());
}

TEST(PointCloud, OlderRecordsKeepTheirFreePointsAndDropContoursOfTwoNodes) {
  const std::vector<Point3d> free{{1, 2, 3}, {4, 5, 6}};
  for (const int version : {2, 3}) {
    SCOPED_TRACE(version);
    oxaPointCloud read;
    // The second contour has two nodes and is dropped, but its bytes still have to be read.
    // Otherwise the free points behind it would be taken from the wrong place.
    ON_BinaryBuffer in(olderRecord(version, {circle(0, 4, 5), {{0, 0, 0}, {1, 1, 0}}}, free));
    ASSERT_TRUE(read.Read(in)) << in.Error();
    ASSERT_EQ(read.planeCount(), 1);
    // A version 2 record says nothing about the view, and the plane gets kNoView.
    EXPECT_EQ(read.planes()[0].viewType,
              version > 2 ? oxaPointCloud::kCoronal : oxaPointCloud::kNoView);
    EXPECT_EQ(read.freePoints(), free);
    EXPECT_EQ(read.designVolume(), nullptr);
  }
}

TEST(PointCloud, ACountBeyondTheRecordOrAShortRecordFailsTheRead) {
  std::string bytes = olderRecord(3, {circle(0, 4, 5)}, {{1, 2, 3}});
  std::string inflated = bytes;
  // The plane's node count, behind version, plane count and the plane's sixteen doubles.
  inflated[8 + 16 * 8] = 120;
  oxaPointCloud read;
  ON_BinaryBuffer counted(inflated);
  EXPECT_FALSE(read.Read(counted));
  EXPECT_NE(counted.Error().find("count"), std::string::npos);

  oxaPointCloud shortened;
  // Takes away half of the last double, the z of the free point.
  ON_BinaryBuffer cut(bytes.substr(0, bytes.size() - 4));
  EXPECT_FALSE(shortened.Read(cut));
}

TEST(PointCloud, ACaseReopenedWithoutViewsKeepsTheCloud) {
  ScratchFolder folder;
  const QString path = qPath(folder / "cloud-geo.oxa");
  oxaDocument document;
  auto cloud = std::make_shared<oxaPointCloud>();
  // Two contours of different height, radius and node count, so that mixing them up would change
  // the displayed points.
  draw(*cloud, circle(0, 5, 8));
  draw(*cloud, circle(3, 4, 9));
  cloud->addPoint({7, 7, 7}, true);
  auto mesh = std::make_shared<oxaPolyData>();
  vtkNew<vtkSphereSource> sphere;
  sphere->Update();
  mesh->setPolyData(sphere->GetOutput());
  cloud->setDesignVolume(mesh);
  ASSERT_TRUE(document.addObject(cloud));
  ASSERT_TRUE(saveFirstVersion(document, path));

  oxaDocument opened;
  ASSERT_TRUE(opened.Read(toPath(path)));
  const auto clouds = opened.objectsOf<oxaPointCloud>(Scope::AllVersions);
  ASSERT_EQ(clouds.size(), 1u);
  EXPECT_EQ(clouds.front()->displayedPoints(), cloud->displayedPoints());
  // Opening a case creates no display object; the points can be had without one.
  EXPECT_EQ(clouds.front()->display(), nullptr);
  ASSERT_NE(clouds.front()->designVolume(), nullptr);
  ASSERT_NE(clouds.front()->designVolume()->getMesh(), nullptr);
  // Equal cell counts show that the faces of the design volume went through the file as well.
  EXPECT_EQ(clouds.front()->designVolume()->getMesh()->GetNumberOfCells(),
            sphere->GetOutput()->GetNumberOfCells());
}

TEST(PointCloud, ThePaletteRepeatsAfterTwentyEightColours) {
  EXPECT_EQ(contourColour(0), QColor(228, 228, 0));
  EXPECT_EQ(contourColour(28), contourColour(0));
  // The index is taken modulo 28, so 30 gives the colour of 2; 27 is the last one before the
  // palette starts again.
  EXPECT_EQ(contourColour(30), QColor(0, 255, 255));
  EXPECT_EQ(contourColour(27), QColor(255, 0, 0));
}

}  // namespace
}  // namespace test
