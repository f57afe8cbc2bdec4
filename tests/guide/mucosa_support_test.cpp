/*
 * Lays mucosal plates over scans and measures what comes out. Picks on the gum, each with its
 * outward normal, are gathered in an element; buildMucosaBoundaryCurve joins them to an outline,
 * and computeMucosaSupport turns outline, height and optional working direction into a solid, or
 * into a message and a reason. The solids are judged by VTK, some also by admesh, and by their
 * distance from the gum. A spherical cap gives figures that can be worked out by hand; the
 * phantom's jaw, with and without holes and islands, gives realistic ones. MucosaSupportJobs runs
 * the same computation for a whole design.
 */
#include "guide/mucosa/mucosa_support.h"

#include <random>

#include "guide/compute/facet_distances.h"
#include "guide/compute/guide_computation.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

// In millimetres. The sphere is centred on the origin, so a point's length less this radius is its
// height over the gum.
constexpr double kRadius = 20;

/// The gum: the top of a sphere, facing outwards.
std::shared_ptr<const CFlatMesh> gum() {
  const CFlatMesh sphere = sphereMesh({0, 0, 0}, kRadius, 96);
  MK::List<int> above;
  for (int polygon = 0; polygon < sphere.getNumberOfPolygons(); ++polygon) {
    // Facets are kept or dropped whole by their centroid, which leaves an open surface. Its border
    // lies near the polar angle acos(8 / 20) = 66.4 degrees, and the border test further down
    // relies on that.
    if (sphere.getPolygonCentroid(polygon).z() > 8) above.push_back(polygon);
  }
  auto cap = std::make_shared<CFlatMesh>();
  sphere.copyPolygonsTo(above, *cap);
  return cap;
}

/// Points picked round the top of the gum, `spread` from its axis.
GuideElementSnapshot support(const std::string& name, double spread, int points = 12,
                             double height = 2.2) {
  GuideElementSnapshot element;
  element.kind = MucosaSupport;
  element.name = name;
  element.parameters.height = height;
  for (int k = 0; k < points; ++k) {
    const double around = 2 * std::numbers::pi * k / points;
    // The spread is laid off in the plane z = 20 and then drawn back onto the sphere. A spread of
    // 6 gives a polar angle of atan(6 / 20) = 16.7 degrees, so the pick ends up 5.75 from the
    // axis, not 6. The unit vector serves both as direction and as normal.
    const Vec3d unit =
        Vec3d(spread * std::cos(around), spread * std::sin(around), kRadius).normalized();
    element.points.push_back({kRadius * unit, unit});
  }
  return element;
}

// The whole number after the first colon that follows the label. A label not found gives -1, which
// no expected count equals, so a report that is empty or worded differently fails the test.
int admeshFigure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  return at == std::string::npos ? -1 : std::stoi(report.substr(report.find(':', at) + 1));
}

class CancellingObserver : public GuideObserver {
 public:
  bool isCancelled() const override { return true; }
};

TEST(MucosaSupport, PlateHasItsThicknessAndKeepsClearOfTheGum) {
  const CapturedDiagnostics quiet;
  const auto scan = gum();
  const auto curve = buildMucosaBoundaryCurve(support("MucosaSupport-1", 6));
  ASSERT_TRUE(curve);
  const MucosaSupportResult result = computeMucosaSupport(*scan, *curve, 2.2, Vec3d(0, 0, 1));
  ASSERT_TRUE(result.solid) << result.reason;
  const CFlatMesh& plate = *result.solid;

  const Verdict verdict = judgeWithVtk(plate);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  const ScratchFolder folder;
  ASSERT_TRUE(plate.writeBinaryStl(folder / "plate.stl"));
  const std::string report = runCommand("admesh --exact --normal-directions --normal-values " +
                                        (folder / "plate.stl").string())
                                 .output;
  EXPECT_EQ(admeshFigure(report, "Number of parts"), 1);
  EXPECT_EQ(admeshFigure(report, "Facets reversed"), 0);
  EXPECT_EQ(admeshFigure(report, "Backwards edges"), 0);

  // Along the axis: the clearance below, the thickness above the gum.
  const Mesh::HitList hits = plate.findLineHits({0, 0, 0}, {0, 0, 1});
  // Exactly two hits mean one underside and one top, with no inner wall between them. The height
  // counts from the gum, so the material itself is thinner than 2.2 by the clearance.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].position().z(), kRadius + kMucosaClearance, 0.01);
  EXPECT_NEAR(hits[1].position().z(), kRadius + 2.2, 0.01);
  // The plate nowhere enters the gum, whose facets lie up to 0.003 inside the sphere.
  for (const Point3f& point : plate.vertices()) ASSERT_GT(point.length(), kRadius + 0.04);
  // A piece of a spherical shell within the curve, and half a disc round the rim.
  const double angle = std::atan(6 / kRadius);
  const double shell = 2 * std::numbers::pi / 3 * (1 - std::cos(angle)) *
                       (std::pow(kRadius + 2.2, 3) - std::pow(kRadius + kMucosaClearance, 3));
  // The half disc has half the height as its radius, 1.1, and is swept once along the outline: 2
  // pi * 5.75 = 36.1 mm long, times 1.9 mm² of section, gives about 69 mm³. The section is treated
  // as if it all lay on the outline, which is one reason for the tolerance of 5 %.
  const double rim =
      2 * std::numbers::pi * kRadius * std::sin(angle) * std::numbers::pi / 2 * 1.1 * 1.1;
  EXPECT_NEAR(verdict.volume, shell + rim, 0.05 * (shell + rim));
}

TEST(MucosaSupport, ACurveOffTheGumGivesTheMessageAndNoPlate) {
  const CapturedDiagnostics quiet;
  const auto scan = gum();
  GuideElementSnapshot away = support("MucosaSupport-1", 6);
  // Only the positions move, by four radii of the gum. The outline can still be built, so the
  // failure comes from the computation and not from a missing curve.
  for (GuidePoint& point : away.points) point.position += Vec3d(80, 0, 0);
  const MucosaSupportResult result =
      computeMucosaSupport(*scan, *buildMucosaBoundaryCurve(away), 2.2, std::nullopt);
  EXPECT_FALSE(result.solid);
  EXPECT_TRUE(result.message.startsWith("The mucosal support could not be calculated."));
  EXPECT_FALSE(result.reason.empty());
  // Two picks do not make an outline: the result is null and must be tested before it is
  // dereferenced.
  EXPECT_FALSE(buildMucosaBoundaryCurve(support("MucosaSupport-2", 6, 2)));
}

TEST(MucosaSupportJobs, EachSupportWithACurveRunsBesideTheOthers) {
  const CapturedDiagnostics quiet;
  GuideSnapshot snapshot;
  snapshot.scan = gum();
  snapshot.workingDirection = Vec3d(0, 0, 1);
  // The middle support has a single pick and so no curve. It is left out of the count and of the
  // results, which keep the order of the elements: index 1 is the third support.
  snapshot.elements = {support("MucosaSupport-1", 5), support("MucosaSupport-2", 1, 1),
                       support("MucosaSupport-3", 8, 16, 1.5)};
  {
    MucosaSupportJobs jobs(snapshot);
    EXPECT_EQ(jobs.count(), 2);
    GuideObserver observer;
    const auto results = jobs.collect(observer);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ((*results)[0].element, "MucosaSupport-1");
    EXPECT_EQ((*results)[1].element, "MucosaSupport-3");
    for (const auto& result : *results) {
      ASSERT_TRUE(result.solid) << result.reason;
      EXPECT_TRUE(judgeWithVtk(*result.solid).isSolid());
    }
  }
  MucosaSupportJobs cancelled(snapshot);
  CancellingObserver stop;
  // With an observer that is cancelled from the first question on, collect returns no list at all,
  // rather than an empty or partial one.
  EXPECT_FALSE(cancelled.collect(stop));
}

}  // namespace

namespace {

/// A support drawn round the gap at 35 and 36 of the phantom's lower jaw, picked on its gums from
/// above.
GuideElementSnapshot supportOnGap(const CFlatMesh& scan, double radius) {
  Vec3d centre;
  for (const auto& site : phantom::truth().implantSites) {
    // Tens digit 3 picks the sites 35 and 36. Each adds half its crest, so the sum is their
    // midpoint; the division by 2 holds only while there are two such sites.
    if (site.fdi / 10 == 3) centre += Vec3d(site.crest[0], site.crest[1], 0) / 2;
  }
  GuideElementSnapshot element;
  element.kind = MucosaSupport;
  element.name = "MucosaSupport-1";
  element.parameters.height = 2.2;
  for (int k = 0; k < 16; ++k) {
    const double around = 2 * std::numbers::pi * k / 16;
    const Point3f above(centre +
                        Vec3d(radius * std::cos(around), 1.3 * radius * std::sin(around), 30));
    const auto hit = scan.findFirstLineHit(above, {0, 0, -1});
    // A ray that misses drops its pick silently, so the caller checks that all 16 arrived.
    if (!hit) continue;
    element.points.push_back({Vec3d(hit->position()), Vec3d(hit->normal)});
  }
  return element;
}

TEST(MucosaSupport, OnThePhantomsGumsThePlateIsClosedAndNeverEntersTheScan) {
  const CapturedDiagnostics quiet;
  for (const int flaws : {0, 6}) {
    const CFlatMesh scan =
        meshOf(phantom::makeScan({.scanToVolume = {}, .holes = flaws, .islands = flaws}));
    const GuideElementSnapshot element = supportOnGap(scan, 4);
    ASSERT_EQ(element.points.size(), 16u);
    const MucosaSupportResult result =
        computeMucosaSupport(scan, *buildMucosaBoundaryCurve(element), 2.2, Vec3d(0, 0, 1));
    ASSERT_TRUE(result.solid) << flaws << ": " << result.reason;
    const Verdict verdict = judgeWithVtk(*result.solid);
    EXPECT_TRUE(verdict.isSolid()) << verdict;
    EXPECT_EQ(verdict.parts, 1) << flaws;
    // The outline is an ellipse with half axes 4 and 1.3 * 4 = 5.2. Times the height that is about
    // 144 mm³, and 60 % of it, 86 mm³, rules out a plate that covers only part of the outline.
    EXPECT_GT(verdict.volume, 0.6 * std::numbers::pi * 4 * 5.2 * 2.2) << flaws;
    double closest = 1e9;
    for (const Point3f& point : result.solid->vertices()) {
      // Measured to the phantom's own surface, not to the scan's facets, so a plate that sinks
      // through a hole in the scan is noticed too.
      closest =
          std::min(closest, phantom::distanceToScanSurface({point.x(), point.y(), point.z()}));
    }
    EXPECT_GT(closest, 0.04) << flaws;
  }
}

}  // namespace

namespace {

// Outlines of every size on the gums and crowns of a scan with holes and islands, with every
// thickness: a plate that can be made is whole, and one that cannot says why.
TEST(MucosaSupport, OverSeededOutlinesOnAFlawedScanThePlatesAreWhole) {
  const CapturedDiagnostics quiet;
  const CFlatMesh scan =
      meshOf(phantom::makeScan({.scanToVolume = {}, .holes = 12, .islands = 12}));
  int tried = 0, made = 0, clear = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto uniform = [&random](double low, double high) {
      return std::uniform_real_distribution<double>(low, high)(random);
    };
    // The draws are made in the order written. Reordering them, or adding one, changes the
    // outlines and with them the count of 17 expected at the end.
    const double along = uniform(-45, 45), z = uniform(-9, -5), across = uniform(2, 5),
                 up = uniform(1, 2.5), height = uniform(0.5, 4);
    // The variable hides the function of the same name already in its own initializer, hence the
    // qualified call.
    GuideElementSnapshot element =
        test::element(MucosaSupport, "MucosaSupport-1", {1, 0, 1, height});
    for (int k = 0; k < 16; ++k) {
      const double around = 2 * std::numbers::pi * k / 16;
      test::addPick(scan, element, along + across * std::cos(around), 1, z + up * std::sin(around));
    }
    // Up to four of the 16 picks may miss the scan; with more missing, the outline is passed over
    // and not counted as tried.
    if (element.points.size() < 12) continue;
    ++tried;
    const MucosaSupportResult result =
        computeMucosaSupport(scan, *buildMucosaBoundaryCurve(element), height, Vec3d(0, 0, 1));
    if (!result.solid) {
      EXPECT_FALSE(result.message.isEmpty());
      continue;
    }
    ++made;
    const Verdict verdict = judgeWithVtk(*result.solid);
    EXPECT_TRUE(verdict.isSolid()) << verdict;
    EXPECT_EQ(verdict.parts, 1);
    // Also over the pleats of the scan's facets where the gums meet the crowns; where the plate
    // comes nearer, the user is told.
    if (nearestApproach(*result.solid, scan, 1) > 0.95 * kMucosaClearance) {
      ++clear;
      EXPECT_TRUE(result.warning.isEmpty()) << result.warning.toStdString();
    } else {
      EXPECT_TRUE(result.warning.startsWith("The mucosal support comes as near as"));
    }
  }
  // Over the gap at 46 the picks pass above the gums and the outline is not tried.
  EXPECT_EQ(tried, 17);
  // Of the 17 outlines one may be refused, and at least 14 must give a plate that keeps its
  // clearance.
  EXPECT_GE(made, tried - 1);
  EXPECT_GE(clear, tried - 3);
}

}  // namespace

namespace {

// A plate whose rim reaches past the gum's border can be trimmed only with the curtain that the
// working direction hangs from the border.
TEST(MucosaSupport, NearTheBorderOfTheScanTheCurtainKeepsThePlateClosed) {
  const CapturedDiagnostics quiet;
  const auto scan = gum();
  const double border = std::acos(8 / kRadius);
  // The centre lies 8.4 degrees inside the border. A reach of 8 stops 0.4 degrees short of it,
  // 0.14 mm on this sphere, so only the rounded rim passes over; a reach of 9 carries the outline
  // itself 0.6 degrees beyond.
  for (const double reach : {8.0, 9.0}) {
    GuideElementSnapshot element;
    element.kind = MucosaSupport;
    element.name = "MucosaSupport-1";
    const double centre = border - 8.4 * std::numbers::pi / 180;
    const double radius = reach * std::numbers::pi / 180;
    for (int k = 0; k < 16; ++k) {
      const double around = 2 * std::numbers::pi * k / 16;
      const double polar = centre + radius * std::cos(around);
      // Circles of latitude shrink with the sine of the polar angle, so the azimuth is widened by
      // it to keep the outline nearly round: at 58 degrees, 8 degrees of arc need 9.4 of azimuth.
      const double azimuth = radius * std::sin(around) / std::sin(centre);
      const Vec3d unit(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                       std::cos(polar));
      element.points.push_back({kRadius * unit, unit});
    }
    const auto curve = buildMucosaBoundaryCurve(element);
    // The same curve is computed twice and only the working direction differs, so the success that
    // follows is owed to the direction alone.
    EXPECT_FALSE(computeMucosaSupport(*scan, *curve, 2.2, std::nullopt).solid) << reach;
    const MucosaSupportResult result = computeMucosaSupport(*scan, *curve, 2.2, Vec3d(0, 0, 1));
    ASSERT_TRUE(result.solid) << reach << ": " << result.reason;
    const Verdict verdict = judgeWithVtk(*result.solid);
    EXPECT_TRUE(verdict.isSolid()) << verdict;
    EXPECT_EQ(verdict.parts, 1);
  }
}

}  // namespace
