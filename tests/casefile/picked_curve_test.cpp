/*
 * Checks how a picked curve is stored, copied and protected against damage, first as a record in
 * memory and then inside a saved case. append fills a curve with plain grid points, and recordOf
 * gives the bytes that the tests read back or alter.
 */
#include "casefile/objects/picked_curve.h"

#include <vtkActor.h>
#include <vtkSphereSource.h>

#include "casefile/texts/archive_text.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/surfnet/point_list.h"
#include "kernel/surfnet/surface_net.h"
#include "tests/casefile/samples.h"

namespace test {
namespace {

void append(oxaPickedCurve& curve, const std::vector<Point3f>& points) {
  for (const Point3f& point : points)
    curve.pointList().appendPoint(std::make_shared<Quellorn::CGridPoint>(point));
}

std::string recordOf(const oxaPickedCurve& curve) {
  ON_BinaryBuffer out;
  EXPECT_TRUE(curve.Write(out));
  return out.Bytes();
}

TEST(PickedCurve, PointsComeBackAsMarkersOnTheirPlaces) {
  oxaPickedCurve curve;
  append(curve, {{0, 0, 0}, {1, 2, 3}, {4, 0, 1}});
  oxaPickedCurve read;
  ON_BinaryBuffer in(recordOf(curve));
  ASSERT_TRUE(read.Read(in)) << in.Error();
  ASSERT_EQ(read.pointList().count(), 3);
  for (int i = 0; i < 3; ++i) {
    // The points went in as CGridPoint and come back as oxaPickedPoint, each with a sphere around
    // its position, so reading creates them anew.
    const auto* point = dynamic_cast<const oxaPickedPoint*>(&read.pointList()[i]);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->position(), curve.pointList()[i].position());
    EXPECT_EQ(Point3d(point->sphere()->GetCenter()), Point3d(point->position()));
    EXPECT_EQ(point->sphere()->GetRadius(), 0.25);
  }
}

TEST(PickedCurve, AListOfOnePointIsLeftOutAndACopySharesThePoints) {
  oxaPickedCurve curve;
  append(curve, {{1, 1, 1}});
  oxaPickedCurve read;
  ON_BinaryBuffer in(recordOf(curve));
  ASSERT_TRUE(read.Read(in)) << in.Error();
  // The net still has its one list, but that list is empty: a single point is not written.
  EXPECT_EQ(read.net().listCount(), 1);
  EXPECT_EQ(read.pointList().count(), 0);

  const auto copy = read.Duplicate();
  EXPECT_EQ(copy->ModelObjectId(), read.ModelObjectId());
  // Added after the copy was made, yet the copy counts it, because both use the same point list.
  // The copy has the same id as well.
  append(read, {{2, 2, 2}});
  EXPECT_EQ(copy->pointList().count(), 1);
}

TEST(PickedCurve, ALaterVersionOrAFlippedByteFailsTheRead) {
  oxaPickedCurve curve;
  append(curve, {{0, 0, 0}, {1, 2, 3}});
  std::string bytes = recordOf(curve);
  std::string later = bytes;
  // The record starts with its version, lowest byte first; 3 is later than what can be read.
  later[0] = 3;
  oxaPickedCurve untouched;
  ON_BinaryBuffer newer(later);
  EXPECT_FALSE(untouched.Read(newer));

  // Changes one bit near the end, inside the deflated net. The read has to fail and leave the
  // curve without points.
  bytes[bytes.size() - 10] ^= 0x20;
  ON_BinaryBuffer flipped(bytes);
  EXPECT_FALSE(untouched.Read(flipped));
  EXPECT_EQ(untouched.pointList().count(), 0);
}

TEST(PickedCurve, AFlippedByteFailsTheOpenOfTheCase) {
  CapturedDiagnostics diagnostics;
  ScratchFolder folder;
  const QString path = qPath(folder / "curve-geo.oxa");
  oxaDocument document;
  auto curve = std::make_shared<oxaPickedCurve>();
  append(*curve, {{0, 0, 0}, {1, 2, 3}, {5, 5, 5}});
  document.addObject(curve, false, oxaPickedCurve::kObjectName);
  ASSERT_TRUE(saveFirstVersion(document, path));
  {
    // Opening the undamaged file first shows that the later failure comes from the changed byte.
    // The block ends this document's life before the file is rewritten.
    oxaDocument opened;
    ASSERT_TRUE(opened.Read(toPath(path)));
    const auto curves = opened.objectsOf<oxaPickedCurve>(Scope::AllVersions);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves.front()->pointList().count(), 3);
  }
  std::string bytes = readBytes(toPath(path));
  // The end of the deflated net, which the record in memory has too.
  const std::string record = recordOf(*curve);
  // The last 16 bytes of the record serve to find the same place in the file; the byte changed
  // lies in the middle of them.
  const std::size_t at = bytes.find(record.substr(record.size() - 16));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 8] ^= 0x01;
  writeBytes(toPath(path), bytes);
  oxaDocument damaged;
  EXPECT_FALSE(damaged.Read(toPath(path)));
}

}  // namespace
}  // namespace test
