#include <gtest/gtest.h>
#include <vtkPolyData.h>
#include <vtkTubeFilter.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "anatomy/nerves/curve_tube.h"
#include "anatomy/nerves/nerve.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/points/point_parameters.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/surfnet/point_list.h"

namespace {

void addMarkers(oxaNerve& nerve, const std::vector<Point3d>& positions) {
  for (const Point3d& position : positions)
    ASSERT_TRUE(nerve.addMarkerPoint(position, true, false));
}

const std::vector<Point3d> kThreeMarkers{{0, 0, 0}, {20, 0, 0}, {40, 0, 0}};

// The stretches that the tracking could not tell, or those that no search joined.
std::vector<UncertainStretch> stretchesOf(const oxaNerve& nerve, bool searched) {
  std::vector<UncertainStretch> those;
  for (const UncertainStretch& stretch : nerve.uncertainStretches()) {
    if (stretch.searched == searched) those.push_back(stretch);
  }
  return those;
}

void expectSamePositions(const std::vector<Point3d>& actual, const std::vector<Point3d>& expected,
                         double tolerance = 1e-5) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_LT(distanceBetween(actual[i], expected[i]), tolerance) << "marker " << i;
  }
}

TEST(Nerve, SideNameAndUserString) {
  for (const int side : {0, 1, 2}) {
    const oxaNerve nerve(side);
    EXPECT_EQ(nerve.side(), side == 0 ? 0 : 1);
    ON_wString type;
    ASSERT_TRUE(nerve.GetUserString(u"NerveType", type));
    EXPECT_EQ(type, ON_wString(side == 0 ? u"LeftNerve" : u"RightNerve"));
  }
  ON_wString none;
  EXPECT_FALSE(oxaNerve().GetUserString(u"NerveType", none));
  EXPECT_NE(oxaNerve().ModelObjectId(), oxaNerve().ModelObjectId());
}

TEST(Nerve, CurveAndTubeFollowTheMarkers) {
  oxaNerve nerve(0);
  EXPECT_EQ(nerve.getCurve(), nullptr);
  EXPECT_FALSE(nerve.buildTube());
  addMarkers(nerve, {{0, 0, 0}});
  EXPECT_EQ(nerve.getCurve(), nullptr);
  addMarkers(nerve, {{20, 0, 0}});
  ASSERT_NE(nerve.getCurve(), nullptr);
  EXPECT_GT(nerve.tubeFilter()->GetOutput()->GetNumberOfPoints(), 0);
  // The tube has the nerve's radius: its points lie 1.25 from the x axis.
  double bounds[6];
  nerve.tubeFilter()->GetOutput()->GetBounds(bounds);
  EXPECT_NEAR(bounds[3], oxaNerve::kTubeRadius, 1e-3);
  EXPECT_NEAR(bounds[5], oxaNerve::kTubeRadius, 0.1);

  oxaNervePoint* end = nerve.pointAt(1);
  ASSERT_TRUE(nerve.moveMarkerPoint({20, 10, 0}, end));
  EXPECT_LT(distanceBetween(nerve.getCurve()->getEndPoint().toVertex(), {20, 10, 0}), 1e-9);
  EXPECT_LT(distanceBetween(end->center(), {20, 10, 0}), 1e-12);
  ASSERT_TRUE(nerve.removeMarkerPoint(nerve.pointAt(0)));
  EXPECT_EQ(nerve.getCurve(), nullptr);
  EXPECT_EQ(nerve.tubeFilter()->GetOutput()->GetNumberOfPoints(), 0);
}

TEST(Nerve, InsertionGoesWhereTheListPutsIt) {
  oxaNerve nerve(1);
  addMarkers(nerve, kThreeMarkers);
  // 10 mm beside the first segment: beyond the 3 mm limit unless forced.
  EXPECT_EQ(nerve.addMarkerPoint({10, 10, 0}, false, false), nullptr);
  EXPECT_EQ(nerve.markerCount(), 3);
  oxaNervePoint* forced = nerve.addMarkerPoint({10, 10, 0}, false, true);
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(nerve.indexOf(forced), 1);
  // Beyond the last marker the canal is extended; at a list position it goes there.
  EXPECT_EQ(nerve.indexOf(nerve.addMarkerPoint({50, 0, 0}, false, false)), 4);
  EXPECT_EQ(nerve.indexOf(nerve.insertMarkerPointAt({-5, 0, 0}, 0)), 0);
  EXPECT_EQ(nerve.markerCount(), 6);
}

TEST(Nerve, RemovingAnUnknownPointChangesNothing) {
  oxaNerve nerve(0), other(0);
  addMarkers(nerve, kThreeMarkers);
  addMarkers(other, {{1, 1, 1}});
  EXPECT_TRUE(nerve.removeMarkerPoint(other.pointAt(0)));
  EXPECT_FALSE(nerve.removeMarkerPoint(nullptr));
  EXPECT_FALSE(nerve.moveMarkerPoint({0, 0, 0}, other.pointAt(0)));
  expectSamePositions(nerve.markerPositions(), kThreeMarkers);
  EXPECT_EQ(nerve.pointAt(3), nullptr);
  EXPECT_EQ(nerve.pointAt(-1), nullptr);
}

TEST(Nerve, CopyHasMarkersOfItsOwn) {
  auto nerve = std::make_unique<oxaNerve>(1);
  addMarkers(*nerve, kThreeMarkers);
  const std::unique_ptr<oxaNerve> copy = nerve->Duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pointAt(0), nerve->pointAt(0));
  EXPECT_EQ(copy->ModelObjectId(), nerve->ModelObjectId());
  nerve.reset();
  EXPECT_EQ(copy->side(), 1);
  expectSamePositions(copy->markerPositions(), kThreeMarkers);
  EXPECT_TRUE(copy->buildTube());
}

TEST(Nerve, MarkersFromATrackedPath) {
  CDataPointList path;
  for (int i = 0; i <= 60; ++i) {
    const double x = i;
    path.append(CDataPoint(Vector{x, 10 * std::sin(x / 20), 0}, Vector{0, 0}));
  }
  oxaNerve nerve(0);
  addMarkers(nerve, {{0, 0, 0}, {5, 5, 5}});
  ASSERT_TRUE(nerve.setMarkersFromPath(path, 1.5, false));
  ASSERT_NE(nerve.getCurve(), nullptr);
  EXPECT_GE(nerve.markerCount(), 4);
  // The markers lie on the path's course, within what the fit may leave out.
  for (const Point3d& marker : nerve.markerPositions()) {
    EXPECT_NEAR(marker.y(), 10 * std::sin(marker.x() / 20), 0.5);
  }
  // A path that gives no curve leaves the markers as they were.
  const std::vector<Point3d> fitted = nerve.markerPositions();
  EXPECT_FALSE(nerve.setMarkersFromPath({}, 1.5, false));
  EXPECT_EQ(nerve.markerPositions(), fitted);
}

// The path's points come without parameters; the fit through all of them gives its own.
TEST(Nerve, MarkersThroughEveryPointOfATrackedPath) {
  for (const double step : {2.0, 0.2}) {  // even, and steps of 0.2 and 3.8 mm by turns
    SCOPED_TRACE(step);
    CDataPointList path;
    std::vector<Point3d> along;
    for (int i = 0; i <= 30; ++i) {
      const double x = 2.0 * i + (i % 2 ? step - 2.0 : 0.0);
      along.emplace_back(x, 10 * std::sin(x / 20), -0.1 * x);
      path.append(CDataPoint(Vector(along.back()), Vector{0, 0}));
    }
    oxaNerve nerve(0);
    addMarkers(nerve, {{0, 0, 0}, {5, 5, 5}});
    ASSERT_TRUE(nerve.setMarkersFromPath(path, 1.5, true));
    ASSERT_NE(nerve.getCurve(), nullptr);
    // One marker for each point of the path, in its order.
    expectSamePositions(nerve.markerPositions(), along);
  }
}

TEST(Nerve, ClosestApproachToAnImplantAxis) {
  const Point3d top(0, 0, 0), end(0, 0, -10.5);
  const oxaNerve::AxisApproach none = oxaNerve(0).closestPointOnCurve(top, end, 4, 0.5);
  EXPECT_EQ(none.caseCode, -1);
  EXPECT_EQ(none.distance, std::numeric_limits<float>::max());
  EXPECT_EQ(none.parameter, 0);

  const auto canalAt = [](double x, double z) {
    auto nerve = std::make_unique<oxaNerve>(0);
    for (const double y : {-20.0, 0.0, 20.0}) nerve->addMarkerPoint({x, y, z}, true, false);
    return nerve;
  };
  // Beside the segment.
  const auto beside = canalAt(3, -5)->closestPointOnCurve(top, end, 4, 0.5);
  EXPECT_EQ(beside.caseCode, 2);
  EXPECT_NEAR(beside.distance, 3, 1e-6);
  // Below the end, straight under it: the end is nearest, with or without the circle.
  for (const double diameter : {0.0, 4.0}) {
    const auto below = canalAt(0, -12)->closestPointOnCurve(top, end, diameter, 0.5);
    EXPECT_EQ(below.caseCode, 1);
    EXPECT_NEAR(below.distance, 1.5, 1e-6);
  }
  // Below and aside: the circle about the end comes nearer than the end itself.
  const auto aside = canalAt(4, -12)->closestPointOnCurve(top, end, 4, 0.5);
  EXPECT_EQ(aside.caseCode, 3);
  EXPECT_LT(aside.distance, std::hypot(4.0, 1.5));
  EXPECT_GT(aside.distance, std::hypot(1.5, 1.5) - 1e-6);
  EXPECT_EQ(canalAt(4, -12)->closestPointOnCurve(top, end, 0, 0.5).caseCode, 1);
  // Above the top.
  EXPECT_EQ(canalAt(0, 3)->closestPointOnCurve(top, end, 4, 0.5).caseCode, 0);
}

// --- The record ---

std::string recordOf(const oxaNerve& nerve) {
  ON_BinaryBuffer out;
  EXPECT_TRUE(out.WriteObject(nerve));
  return out.Bytes();
}

// The version that `nerve` writes its record in, or -1 where it writes none.
std::int32_t versionWritten(const oxaNerve& nerve) {
  ON_BinaryBuffer out;
  if (!nerve.Write(out)) return -1;
  ON_BinaryBuffer written(out.Bytes());
  std::int32_t version = -1;
  return written.ReadInt(version) ? version : -1;
}

std::unique_ptr<oxaNerve> readRecord(const std::string& bytes) {
  ON_BinaryBuffer in(bytes);
  std::unique_ptr<ON_Object> read;
  if (!in.ReadObject(read)) return nullptr;
  return std::unique_ptr<oxaNerve>(oxaNerve::Cast(read.release()));
}

// A record as an older release wrote it, without the chunk around it.
std::string bareRecord(std::int32_t version, std::int32_t side, const std::string& text) {
  ON_BinaryBuffer out;
  std::string buffer = text + '\0';
  EXPECT_TRUE(out.WriteInt(version) && out.WriteInt(side) &&
              out.WriteCompressedBuffer(buffer.data(), buffer.size()));
  return out.Bytes();
}

TEST(NerveRecord, MarkersSideAndNameSurvive) {
  oxaNerve nerve(1);
  addMarkers(nerve, kThreeMarkers);
  const std::unique_ptr<oxaNerve> back = readRecord(recordOf(nerve));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->side(), 1);
  ON_wString type;
  EXPECT_TRUE(back->GetUserString(u"NerveType", type));
  EXPECT_EQ(type, ON_wString(u"RightNerve"));
  expectSamePositions(back->markerPositions(), kThreeMarkers);
  ASSERT_NE(back->getCurve(), nullptr);
  EXPECT_NE(dynamic_cast<oxaNervePoint*>(back->pointAt(2)), nullptr);

  const std::unique_ptr<oxaNerve> empty = readRecord(recordOf(oxaNerve(0)));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->markerCount(), 0);
  EXPECT_EQ(empty->getCurve(), nullptr);
}

TEST(NerveRecord, OlderVersionsReadAlikeAndNewerOnesAreRefused) {
  oxaNerve source(0);
  addMarkers(source, kThreeMarkers);
  const std::string text = source.markerText();
  for (const int version : {0, 1, 2}) {
    oxaNerve nerve;
    ON_BinaryBuffer in(bareRecord(version, 1, text));
    ASSERT_TRUE(nerve.Read(in)) << version;
    EXPECT_EQ(nerve.side(), 1);
    expectSamePositions(nerve.markerPositions(), kThreeMarkers);
  }
  oxaNerve nerve;
  addMarkers(nerve, {{7, 7, 7}});
  for (const auto& [version, side] : {std::pair{5, 0}, {-1, 0}, {2, 5}, {2, -1}}) {
    ON_BinaryBuffer in(bareRecord(version, side, text));
    EXPECT_FALSE(nerve.Read(in)) << version << ' ' << side;
    EXPECT_FALSE(in.Error().empty());
    expectSamePositions(nerve.markerPositions(), {{7, 7, 7}});
    EXPECT_EQ(nerve.side(), 0);
  }
}

// The stretches that the tracking could not tell survive the record, and their tube lies along
// the canal over them alone. A nerve without them is written as an older release wrote it, which
// then reads it; one of a release without them reads with none.
TEST(NerveRecord, UncertainStretchesSurviveAndAPlainNerveKeepsTheOlderVersion) {
  oxaNerve nerve(0);
  addMarkers(nerve, kThreeMarkers);
  EXPECT_EQ(nerve.uncertainTube()->GetNumberOfPoints(), 0);
  nerve.setUncertainStretches({{{10, 0, 0}, {16, 0, 0}, 6.1}, {{30, 0.2, 0}, {34, 0, 0}, 4}});
  const std::unique_ptr<oxaNerve> back = readRecord(recordOf(nerve));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->uncertainStretches().size(), 2u);
  EXPECT_EQ(back->uncertainStretches()[0].from, Point3d(10, 0, 0));
  EXPECT_EQ(back->uncertainStretches()[1].to, Point3d(34, 0, 0));
  EXPECT_DOUBLE_EQ(back->uncertainStretches()[0].length, 6.1);
  double bounds[6];
  back->uncertainTube()->GetBounds(bounds);
  EXPECT_NEAR(bounds[0], 10, 0.5);
  EXPECT_NEAR(bounds[1], 34, 0.5);
  EXPECT_NEAR(bounds[3], oxaNerve::kUncertainTubeRadius, 0.05);
  // Nothing of the tube lies between the two stretches.
  for (vtkIdType i = 0; i < back->uncertainTube()->GetNumberOfPoints(); ++i) {
    const double x = back->uncertainTube()->GetPoint(i)[0];
    EXPECT_TRUE(x < 16.5 || x > 29.5) << x;
  }
  // A copy keeps them; a canal deleted down to one marker drops them.
  EXPECT_EQ(oxaNerve(*back).uncertainStretches().size(), 2u);
  back->removeMarkerPoint(back->pointAt(0));
  back->removeMarkerPoint(back->pointAt(0));
  EXPECT_TRUE(back->uncertainStretches().empty());
  EXPECT_EQ(back->uncertainTube()->GetNumberOfPoints(), 0);

  // Without stretches the record is the older one, which releases before them read.
  oxaNerve plain(0);
  addMarkers(plain, kThreeMarkers);
  EXPECT_EQ(versionWritten(plain), 2);
  oxaNerve old(0);
  ON_BinaryBuffer in(bareRecord(2, 0, nerve.markerText()));
  ASSERT_TRUE(old.Read(in));
  EXPECT_TRUE(old.uncertainStretches().empty());
}

// A stretch that no search joined survives the record as one, in a version of its own; the
// neighbours of the other markers stay joined. The line between two clicks in an older record is
// read as it was written, and told once however its markers move.
TEST(NerveRecord, StretchesThatNoSearchJoinedAreNamedWhenRead) {
  oxaNerve nerve(0);
  addMarkers(nerve, kThreeMarkers);
  ASSERT_NE(nerve.addMarkerPoint({50, 0, 0}, false, false), nullptr);
  EXPECT_EQ(versionWritten(nerve), 4);
  const std::unique_ptr<oxaNerve> back = readRecord(recordOf(nerve));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->uncertainStretches().size(), 1u);
  EXPECT_FALSE(back->uncertainStretches()[0].searched);
  EXPECT_EQ(back->uncertainStretches()[0].from, Point3d(40, 0, 0));
  EXPECT_EQ(back->uncertainStretches()[0].to, Point3d(50, 0, 0));
  EXPECT_NEAR(back->uncertainStretches()[0].length, 10, 1e-6);

  // Two clicks and the line between them, as the record held it.
  oxaNerve clicks(0);
  addMarkers(clicks, {{0, 0, 0}, {30, 0, 0}});
  ON_BinaryBuffer out;
  std::string text = clicks.markerText() + '\0';
  ASSERT_TRUE(out.WriteInt(3) && out.WriteInt(0) &&
              out.WriteCompressedBuffer(text.data(), text.size()));
  ASSERT_TRUE(out.WriteCount(1));
  for (const double value : {0.0, 0.0, 0.0, 30.0, 0.0, 0.0, 30.0})
    ASSERT_TRUE(out.WriteDouble(value));
  oxaNerve old;
  ON_BinaryBuffer in(out.Bytes());
  ASSERT_TRUE(old.Read(in));
  ASSERT_EQ(old.uncertainStretches().size(), 1u);
  ASSERT_TRUE(old.moveMarkerPoint({30, 5, 0}, old.pointAt(1)));
  ASSERT_EQ(old.uncertainStretches().size(), 1u);
  EXPECT_EQ(old.uncertainStretches()[0].to, Point3d(30, 5, 0));
  // Moved back where it was, a moved marker is joined again.
  ASSERT_TRUE(back->moveMarkerPoint({20, 5, 0}, back->pointAt(1)));
  ASSERT_TRUE(back->moveMarkerPoint({20, 0, 0}, back->pointAt(1)));
  ASSERT_EQ(back->uncertainStretches().size(), 1u);
  EXPECT_EQ(back->uncertainStretches()[0].from, Point3d(40, 0, 0));
}

// Wherever the scanner's coordinates put the canal, also far from the origin, a run that no search
// joined is read back on its markers: moved with one of them, it is told once, where it now is.
TEST(NerveRecord, ARunThatNoSearchJoinedKeepsItsMarkersWhereverTheCanalLies) {
  for (const Point3d offset :
       {Point3d(12.3456, -71.2345, 48.7654), Point3d(-1234.5678, 987.6543, 1523.4567)}) {
    SCOPED_TRACE(offset.x());
    oxaNerve nerve(1);
    std::vector<Point3d> markers;
    for (const Point3d& p : kThreeMarkers) markers.push_back(p + offset);
    addMarkers(nerve, markers);
    ASSERT_NE(nerve.addMarkerPoint(Point3d(50.1234, 0.4321, 0) + offset, false, false), nullptr);
    const std::unique_ptr<oxaNerve> back = readRecord(recordOf(nerve));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->uncertainStretches().size(), 1u);
    EXPECT_FALSE(back->uncertainStretches()[0].searched);
    // The clicked marker moved: the run goes with it and is told once.
    const Point3d moved = back->pointAt(3)->center() + Point3d(0, 2, 0);
    ASSERT_TRUE(back->moveMarkerPoint(moved, back->pointAt(3)));
    const std::vector<UncertainStretch> runs = stretchesOf(*back, false);
    ASSERT_EQ(back->uncertainStretches().size(), 1u);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LT(distanceBetween(runs[0].from, markers[2]), 0.01);
    EXPECT_LT(distanceBetween(runs[0].to, moved), 0.01);
  }
}

// An edit of the markers measures each stretch again along the canal's new course, and drops one
// that the canal no longer runs over.
TEST(Nerve, AnEditMeasuresTheUncertainStretchesAlongTheCourse) {
  oxaNerve nerve(0);
  addMarkers(nerve, kThreeMarkers);
  nerve.setUncertainStretches({{{0, 0, 0}, {20, 0, 0}, 20}, {{25, 0, 0}, {35, 0, 0}, 10}});
  // The middle marker moved aside bends the canal, which is longer than the chord to it.
  ASSERT_TRUE(nerve.moveMarkerPoint({20, 6, 0}, nerve.pointAt(1)));
  const std::vector<UncertainStretch> told = stretchesOf(nerve, true);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].to, Point3d(20, 6, 0));
  EXPECT_GT(told[0].length, std::hypot(20.0, 6.0) + 0.01);
  EXPECT_LT(told[0].length, 24.0);
  // Moved, the marker is joined to neither neighbour.
  const std::vector<UncertainStretch> moved = stretchesOf(nerve, false);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].from, Point3d(0, 0, 0));
  EXPECT_EQ(moved[0].to, Point3d(40, 0, 0));
  EXPECT_GT(moved[0].length, 2 * std::hypot(20.0, 6.0));
  // Without the first marker the canal starts where the first stretch ended.
  ASSERT_TRUE(nerve.removeMarkerPoint(nerve.pointAt(0)));
  ASSERT_EQ(stretchesOf(nerve, true).size(), 1u);
  EXPECT_EQ(stretchesOf(nerve, true)[0].from, Point3d(25, 0, 0));
}

// A stretch that an edit dropped comes back with the edit that takes it back, and with a drag
// that passes where the canal no longer runs over it: what brings the course back brings back
// that it is a guess there.
TEST(Nerve, AStretchThatAnEditDroppedComesBackWithItsCourse) {
  const UncertainStretch end{{25, 0, 0}, {35, 0, 0}, 10};
  const struct {
    const char* edit;
    std::function<void(oxaNerve&)> drop, back;
  } cases[] = {
      {"a deletion and its undo",
       [](oxaNerve& n) { ASSERT_TRUE(n.removeMarkerPoint(n.pointAt(2))); },
       [](oxaNerve& n) {
         ASSERT_TRUE(n.insertMarkerPointAt({40, 0, 0}, 2));
       }},
      {"a drag back and out again",
       [](oxaNerve& n) {
         ASSERT_TRUE(n.moveMarkerPoint({21, 0, 0}, n.pointAt(2)));
       },
       [](oxaNerve& n) {
         ASSERT_TRUE(n.moveMarkerPoint({40, 0, 0}, n.pointAt(2)));
       }},
      {"down to one marker and back",
       [](oxaNerve& n) {
         ASSERT_TRUE(n.removeMarkerPoint(n.pointAt(2)));
         ASSERT_TRUE(n.removeMarkerPoint(n.pointAt(1)));
       },
       [](oxaNerve& n) {
         ASSERT_TRUE(n.insertMarkerPointAt({20, 0, 0}, 1));
         ASSERT_TRUE(n.insertMarkerPointAt({40, 0, 0}, 2));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    oxaNerve nerve(0);
    addMarkers(nerve, kThreeMarkers);
    nerve.setUncertainStretches({end});
    c.drop(nerve);
    EXPECT_TRUE(stretchesOf(nerve, true).empty());
    c.back(nerve);
    // Back in their places, the markers are joined again.
    ASSERT_EQ(nerve.uncertainStretches().size(), 1u);
    EXPECT_EQ(nerve.uncertainStretches()[0].from, end.from);
    EXPECT_EQ(nerve.uncertainStretches()[0].to, end.to);
    EXPECT_NEAR(nerve.uncertainStretches()[0].length, 10, 1e-6);
    EXPECT_GT(nerve.uncertainTube()->GetNumberOfPoints(), 0);
  }
}

TEST(NerveRecord, DamagedMarkerTextFailsAndKeepsTheNerve) {
  oxaNerve source(0);
  addMarkers(source, kThreeMarkers);
  const std::string text = source.markerText();
  oxaNerve nerve(0);
  addMarkers(nerve, {{7, 7, 7}});
  for (const std::string& damaged :
       {text.substr(0, text.size() / 2), text.substr(0, text.find("Polylines")), std::string(),
        std::string("garbage"), text.substr(0, 40) + '#' + text.substr(41)}) {
    ON_BinaryBuffer in(bareRecord(2, 0, damaged));
    EXPECT_FALSE(nerve.Read(in));
    expectSamePositions(nerve.markerPositions(), {{7, 7, 7}});
  }
}

TEST(NerveRecord, EveryFlippedByteIsReported) {
  oxaNerve nerve(0);
  addMarkers(nerve, kThreeMarkers);
  const std::string record = recordOf(nerve);
  int failed = 0, readEqual = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    for (const int bit : {0, 3, 7}) {
      std::string damaged = record;
      damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
      const std::unique_ptr<oxaNerve> back = readRecord(damaged);
      if (!back) {
        ++failed;
        continue;
      }
      // Only bytes that the archive keeps for itself, such as the value of the end mark, may
      // change without harm; the nerve must then be the one written.
      SCOPED_TRACE(testing::Message() << "byte " << i << " bit " << bit);
      ++readEqual;
      EXPECT_EQ(back->side(), 0);
      expectSamePositions(back->markerPositions(), kThreeMarkers);
      ON_wString type;
      EXPECT_TRUE(back->GetUserString(u"NerveType", type));
      EXPECT_EQ(type, ON_wString(u"LeftNerve"));
    }
  }
  EXPECT_LE(readEqual, 16) << "of " << failed + readEqual;
}

// --- The tube ---

TEST(CurveTube, PolylineAlongTheCurve) {
  vtkNew<vtkTubeFilter> tube;
  EXPECT_FALSE(buildCurveTube(nullptr, nullptr, 0.05, 1));
  EXPECT_FALSE(buildCurveTube(nullptr, tube, 0.05, 1));
  auto* input = vtkPolyData::SafeDownCast(tube->GetInput());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetNumberOfPoints(), 0);
  EXPECT_EQ(input->GetNumberOfLines(), 1);

  CDataPointList points;
  for (int i = 0; i < 3; ++i) points.append(CDataPoint(Vector{10.0 * i, i == 1 ? 5.0 : 0.0, 0}));
  const auto curve = interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
  ASSERT_NE(curve, nullptr);
  ASSERT_TRUE(buildCurveTube(curve.get(), tube, 0.05, 0.325));
  input = vtkPolyData::SafeDownCast(tube->GetInput());
  ASSERT_EQ(input->GetNumberOfLines(), 1);
  const vtkIdType n = input->GetNumberOfPoints();
  EXPECT_GT(n, 10);
  EXPECT_LE(n, 2001);
  EXPECT_EQ(tube->GetNumberOfSides(), 12);
  EXPECT_DOUBLE_EQ(tube->GetRadius(), 0.325);
  // Every point of the polyline lies on the curve, from its start to its end.
  double first[3], last[3];
  input->GetPoint(0, first);
  input->GetPoint(n - 1, last);
  EXPECT_LT(distanceBetween(Point3d(first), {0, 0, 0}), 1e-6);
  EXPECT_LT(distanceBetween(Point3d(last), {20, 0, 0}), 1e-6);
  EXPECT_GT(tube->GetOutput()->GetNumberOfPoints(), 12 * n - 1);
}

// Three control points on clamped knots make the parabola B(t) = (40 t, 40 t (1 - t), 0), whose
// chords between x1 and x2 stray from it by at most (x2 - x1)^2 / 160 upright.
TEST(Nerve, MarkersAlongACurveEndAtItsEndsAndKeepItsChordError) {
  const std::vector<Point3d> points{{9, 9, 9}, {0, 0, 0}, {20, 20, 0}, {40, 0, 0}, {9, 9, 9}};
  std::vector<std::size_t> counts;
  for (const double tolerance : {1.0, 0.1}) {
    SCOPED_TRACE(tolerance);
    oxaNerve nerve(1);
    ASSERT_TRUE(addNervePointsFromCurve(&nerve, points, 1, 4, tolerance));
    const std::vector<Point3d> markers = nerve.markerPositions();
    ASSERT_GE(markers.size(), 3u);
    EXPECT_LT(distanceBetween(markers.front(), points[1]), 1e-6);
    EXPECT_LT(distanceBetween(markers.back(), points[3]), 1e-6);
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const double x = markers[i][0];
      EXPECT_NEAR(markers[i][1], x * (40 - x) / 40, 1e-6);
      if (i > 0) {
        EXPECT_GT(x, markers[i - 1][0]);
        EXPECT_LT(std::pow(x - markers[i - 1][0], 2) / 160, tolerance * std::sqrt(2.0));
      }
    }
    counts.push_back(markers.size());
  }
  EXPECT_GT(counts[1], counts[0]);
  // A straight run is one chord.
  oxaNerve straight(0);
  const std::vector<Point3d> line{{0, 0, 0}, {5, 1, 0}, {10, 2, 0}, {15, 3, 0}};
  ASSERT_TRUE(addNervePointsFromCurve(&straight, line, 0, 4, 1.0));
  expectSamePositions(straight.markerPositions(), {line.front(), line.back()});
}

TEST(Nerve, NoMarkersFromTooFewPointsOrARangeTheListLacks) {
  const std::vector<Point3d> points{{0, 0, 0}, {10, 0, 0}, {20, 5, 0}};
  const struct { int first, end; } ranges[] = {{0, 1}, {2, 2}, {-1, 2}, {1, 4}, {2, 0}};
  oxaNerve nerve(0);
  for (const auto& [first, end] : ranges) {
    EXPECT_FALSE(addNervePointsFromCurve(&nerve, points, first, end, 1.0)) << first << " " << end;
  }
  EXPECT_EQ(nerve.markerCount(), 0);
  EXPECT_FALSE(addNervePointsFromCurve(nullptr, points, 0, 3, 1.0));
}

}  // namespace
