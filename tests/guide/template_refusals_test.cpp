#include <gmock/gmock.h>

#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "guide/compute/clearance.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/scan_preparation.h"
#include "guide/compute/scan_rim.h"
#include "guide/compute/sleeve_depth.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "tests/guide/phantom_design.h"
#include "tests/guide/program_fault.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_clearance.h"
#include "tests/support/vtk_verdict.h"

// What a design that cannot be built is told: the element, the sleeve and the place to change, or
// that the program failed where the design is sound.

namespace {

using testing::HasSubstr;

// A speck of the scan that the cut leaves out, half in the buccal wire where it meets the teeth:
// the template would stand on it, so it is refused, and the advice is about the speck.
TEST(TemplateRefusals, ATemplateThatComesNearALooseFragmentOfTheScanIsRefusedWithIt) {
  auto scan = std::make_shared<CFlatMesh>(*test::phantomScan());
  GuideSnapshot design = test::phantomDesign(scan);
  const GuidePoint& picked = design.elements[0].points[3];
  const Vec3d c = picked.position + 0.25 * picked.normal.value_or(Vec3d{0, 0, 1});
  scan->appendMesh(*makeBoxMeshFromBounds(c[0] - 0.2, c[0] + 0.2, c[1] - 0.2, c[1] + 0.2,
                                          c[2] - 0.2, c[2] + 0.2));
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  EXPECT_EQ(result.status, GuideStatus::failed);
  EXPECT_FALSE(result.templateMesh);
  const std::string message = result.message.toStdString();
  EXPECT_THAT(message, HasSubstr("comes nearer to the model scan than its clearance of 0.075 mm: "
                                 "0.000 mm at the oral wire, "));
  EXPECT_THAT(message, HasSubstr("at a loose fragment of the model scan, which it was not cut "
                                 "from. Take the loose fragments out of the model scan, or move "
                                 "the elements there away from them."));
  EXPECT_THAT(message, testing::Not(HasSubstr("program")));
}

/// Buccal and lingual wires over the teeth given, with the implants at the sites given.
GuideSnapshot wiresAndImplants(std::shared_ptr<CFlatMesh> scan, std::initializer_list<int> teeth,
                               std::initializer_list<int> implants) {
  GuideSnapshot design =
      test::phantomDesign(scan, {.clamp = false, .arch = false, .implants = false});
  for (GuideElementSnapshot& wire : design.elements) {
    wire.points.clear();
    for (const int fdi : teeth) {
      test::addPick(*scan, wire, test::alongOf(fdi), wire.kind == BuccalWire ? 1 : -1, -3.5);
    }
  }
  for (const int fdi : implants)
    design.implants.push_back(test::phantomImplant(*test::siteOf(fdi)));
  return design;
}

// The supports sit on the gum, and the wires end a tooth short of them: the refusal names them
// and says what to do, not to check where they sit. Two implants at one tooth are told apart.
TEST(TemplateRefusals, SleevesThatNothingReachesAreNamed) {
  const auto scan = test::phantomScan();
  const struct {
    int secondTooth;
    const char* named;
  } cases[] = {
      {46, "the sleeve support of tooth 35 and the sleeve support of tooth 46"},
      {35,
       "the sleeve support of implant 1 of 2 at tooth 35 and the sleeve support of implant 2 "
       "of 2 at tooth 35"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondTooth);
    GuideSnapshot design = wiresAndImplants(scan, {44, 43, 42, 41, 31, 32, 33}, {35, 46});
    design.implants[1].toothNumber = c.secondTooth;
    GuideObserver quiet;
    const GuideResult result = computeGuideMesh(design, quiet);
    EXPECT_EQ(result.status, GuideStatus::failed);
    EXPECT_EQ(
        result.message.toStdString(),
        std::string("The template could not be built: no sleeve support is joined to it, "
                    "and without a sleeve it guides no drill; nothing of the design reaches ") +
            c.named + ": join them to the wires with arches or clamps, or take a wire to them.");
  }
}

// The wires reach the support at 46 and end a tooth short of those at 35 and 36, which stand
// apart together: the template is written without them, and the user is told that nothing
// reaches them, each by name.
TEST(TemplateRefusals, SleeveSupportsThatNothingReachesAreNamedWhereAnotherIsJoined) {
  const auto scan = test::phantomScan();
  GuideSnapshot design = test::phantomDesign(scan);
  // Each tooth from 47 to 33 has a point of each wire.
  for (GuideElementSnapshot& wire : design.elements) {
    if (wire.kind == BuccalWire || wire.kind == LingualWire) wire.points.resize(10);
  }
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  EXPECT_THAT(result.sleevesLeftOut, testing::ElementsAre(35, 36));
  for (const int tooth : {35, 36}) {
    EXPECT_THAT(result.warnings,
                testing::Contains(QString("Nothing of the design reaches the sleeve support of "
                                          "tooth %1, which was left out: join it to the wires with "
                                          "an arch or a clamp, or take a wire to it.")
                                      .arg(tooth)));
  }
}

// The buccal wire runs to 33 and then, through the teeth, on the tongue's side of 34 to 35, where
// it alone reaches the support: the scan cuts that end off, and the support is told of with the
// wire's end and what to change, not as if it were off the scan or joined below it; where the
// wire begins at 46, as the template's warning. Its last points taken to the cheek's side, the
// template holds the sleeve.
TEST(TemplateRefusals, ASleeveSupportOnAWireEndThatTheScanCutsOffNamesTheWire) {
  const auto scan = test::phantomScan();
  const std::string onTheEnd =
      "he sleeve support of tooth 35 is joined only to the end of the buccal wire, [0-9.]+ mm "
      "below the tips of the teeth, which is cut off from the template where the wire runs "
      "through the model scan";
  const std::string change =
      ": move the wire's last points so that the wire keeps to one side of the teeth and clear of "
      "the scan between them.";
  const struct {
    bool from46;
    std::string told;
  } cases[] = {
      {false,
       "The template could not be built: no sleeve support is joined to it, and without a sleeve "
       "it guides no drill; t" +
           onTheEnd + change},
      {true, "T" + onTheEnd + ", and was left out with it" + change},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from46);
    GuideSnapshot design = wiresAndImplants(scan, {44, 43, 42, 41, 31, 32, 33}, {35});
    std::erase_if(design.elements, [](const auto& e) { return e.kind == LingualWire; });
    GuideElementSnapshot& buccal = design.elements.front();
    if (c.from46) {
      design.implants.push_back(test::phantomImplant(*test::siteOf(46)));
      buccal.points.insert(buccal.points.begin(), test::besideSleeve(*test::siteOf(46), 1));
    }
    const auto endOn = [&](int side) {
      test::addPick(*scan, buccal, test::alongOf(34), side, -3.5);
      buccal.points.push_back(test::besideSleeve(*test::siteOf(35), side));
    };
    endOn(-1);
    GuideObserver quiet;
    const GuideResult told = computeGuideMesh(design, quiet);
    ASSERT_EQ(told.status, c.from46 ? GuideStatus::built : GuideStatus::failed);
    std::vector<std::string> said{told.message.toStdString()};
    if (c.from46) {
      said.clear();
      for (const QString& warning : told.warnings) said.push_back(warning.toStdString());
    }
    EXPECT_THAT(said, testing::Contains(testing::MatchesRegex(c.told)));
    buccal.points.resize(buccal.points.size() - 2);
    endOn(1);
    const GuideResult built = computeGuideMesh(design, quiet);
    ASSERT_EQ(built.status, GuideStatus::built) << built.message.toStdString();
    EXPECT_THAT(built.sleevesLeftOut, testing::IsEmpty());
  }
}

// One implant sunk so far that its sleeve support lies within the jaw: the scan takes it away
// whole, and the template that is written without it says so.
TEST(TemplateRefusals, ASleeveSupportThatTheScanTakesAwayWholeIsNamed) {
  const auto scan = test::phantomScan();
  GuideSnapshot design = test::phantomDesign(scan);
  GuideImplantSnapshot& sunk = design.implants.front();
  ASSERT_EQ(sunk.toothNumber, 46);
  for (int row = 0; row < 3; ++row) sunk.placement[4 * row + 3] -= 11 * sunk.placement[4 * row + 2];
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  EXPECT_THAT(result.sleevesLeftOut, testing::ElementsAre(46));
  EXPECT_THAT(result.warnings,
              testing::Contains(QString("The sleeve support of tooth 46 lies within the model scan "
                                        "and was taken away with it: check that the sleeve sits "
                                        "on the model scan.")));
}

// Implant 46 sunk 10 mm, and the wires beside its sleeve with it to the top of its support: the
// scan takes away all of the support but its top half millimetre, which the wires still join.
// The template keeps a ring of the wall that the sleeve sits in, too little to hold it: the
// sleeve is left out and named.
TEST(TemplateRefusals, ASleeveSupportThatTheScanLeavesASliverOfIsLeftOutAndNamed) {
  const auto scan = test::phantomScan();
  GuideSnapshot design = test::phantomDesign(scan);
  GuideImplantSnapshot& sunk = test::implantOf(design, 46);
  const Vec3d axis{sunk.placement[2], sunk.placement[6], sunk.placement[10]};
  constexpr double kSunk = 10;
  for (int row = 0; row < 3; ++row) sunk.placement[4 * row + 3] -= kSunk * axis[row];
  const phantom::ImplantSite& site = *test::siteOf(46);
  int moved = 0;
  for (GuideElementSnapshot& wire : design.elements) {
    for (GuidePoint& point : wire.points) {
      for (const int side : {-1, 1}) {
        if (point.position != test::besideSleeve(site, side).position) continue;
        // From the middle of the support's wall to its sunk top.
        point.position -= (kSunk - 0.5 * test::kPhantomSleeve.length) * axis;
        ++moved;
      }
    }
  }
  ASSERT_EQ(moved, 2);
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  EXPECT_THAT(result.sleevesLeftOut, testing::ElementsAre(46));
  EXPECT_THAT(result.warnings,
              testing::Contains(QString("The sleeve support of tooth 46 lies for the most part "
                                        "within the model scan: the template keeps 1 % of the wall "
                                        "that its sleeve sits in, too little to hold the sleeve, "
                                        "which is left out: check that the sleeve sits on the "
                                        "model scan.")));
}

// Implant 46 sunk 6 mm: its sleeve stands 2 mm deep in the gum, while the template keeps enough of
// its support to hold it. The template looks whole, but it cannot be seated with that sleeve: the
// user is told which and how far. As planned, no sleeve reaches into the scan.
TEST(TemplateRefusals, ASleeveThatReachesIntoTheScanIsNamedWithHowFar) {
  const auto scan = test::phantomScan();
  GuideSnapshot design = test::phantomDesign(scan);
  for (const GuideImplantSnapshot& implant : design.implants)
    EXPECT_EQ(sleeveDepthInScan(*scan, implant), 0) << implant.toothNumber;
  GuideImplantSnapshot& sunk = test::implantOf(design, 46);
  const Vec3d axis{sunk.placement[2], sunk.placement[6], sunk.placement[10]};
  constexpr double kSunk = 6;
  for (int row = 0; row < 3; ++row) sunk.placement[4 * row + 3] -= kSunk * axis[row];
  // The wires beside it go down with it.
  const phantom::ImplantSite& site = *test::siteOf(46);
  for (GuideElementSnapshot& wire : design.elements) {
    for (GuidePoint& point : wire.points) {
      for (const int side : {-1, 1}) {
        if (point.position == test::besideSleeve(site, side).position)
          point.position -= kSunk * axis;
      }
    }
  }
  const double depth = sleeveDepthInScan(*scan, sunk);
  ASSERT_GT(depth, 1.5);
  ASSERT_LT(depth, 2.5);
  // Half a millimetre lower, the sleeve reaches as much further.
  GuideImplantSnapshot lower = sunk;
  for (int row = 0; row < 3; ++row) lower.placement[4 * row + 3] -= 0.5 * axis[row];
  EXPECT_NEAR(sleeveDepthInScan(*scan, lower) - depth, 0.5, 0.05);
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  EXPECT_THAT(result.sleevesLeftOut, testing::IsEmpty())
      << QStringList(result.warnings.begin(), result.warnings.end()).join('\n').toStdString();
  EXPECT_THAT(result.warnings,
              testing::Contains(QString("The sleeve of tooth 46 reaches %1 mm into the model "
                                        "scan, so the template cannot be seated with it: raise "
                                        "the sleeve, or check the implant's height and that the "
                                        "scan lies on the CT.")
                                    .arg(depth, 0, 'f', 1)));
  for (const QString& warning : result.warnings) {
    EXPECT_FALSE(warning.contains("tooth 35") || warning.contains("tooth 36"))
        << warning.toStdString();
  }
}

int longestLoop(const CFlatMesh& mesh) {
  int longest = 0;
  for (const Mesh::EdgeList& loop : mesh.getBoundaryLoops())
    longest = std::max(longest, loop.count());
  return longest;
}

// The phantom's scan with one facet taken out beside its rim, so that the rim passes a vertex
// twice and, chained by its straightest sides, runs on into the notch there: as a cut between
// two facets that meet at a corner leaves it.
std::shared_ptr<CFlatMesh> scanWithAPinchedRim() {
  const auto whole = test::phantomScan();
  for (int vertex = 0; vertex < whole->getNumberOfVertices(); ++vertex) {
    if (!whole->isBoundaryVertex(vertex)) continue;
    for (const int polygon : whole->getVertexNeighbours(vertex)) {
      bool onRim = false;
      whole->forEachSide(polygon, [&](int from, int to) {
        onRim = onRim || whole->findPolygonWithSide(to, from) < 0;
      });
      if (onRim) continue;
      auto pinched = std::make_shared<CFlatMesh>(*whole);
      pinched->deletePolygons(std::vector{polygon});
      const auto loops = pinched->getBoundaryLoops();
      const auto rim = std::ranges::max_element(loops, {}, &Mesh::EdgeList::count);
      if (std::ranges::count(*rim, vertex, &Mesh::CPolygonEdge::from) == 2) return pinched;
    }
  }
  return nullptr;
}

// Such a rim is not closed as a hole, which would lay a patch across the scan (on an upper arch
// cut across a tooth, under the oral wire, where a sound design was then refused as the program's
// fault); only the notch at the vertex is.
TEST(TemplateRefusals, ARimThatPassesAVertexTwiceStaysOpen) {
  const auto pinched = scanWithAPinchedRim();
  ASSERT_TRUE(pinched);
  const PreparedScan cleaned = cleanScanForDifference(*pinched, Vec3d(0, 0, 1));
  for (const ScanGap& gap : cleaned.gaps) EXPECT_LT(gap.width, 3);
  EXPECT_EQ(longestLoop(*cleaned.mesh), longestLoop(*test::phantomScan()));
}

// A hole of the scan that meets its rim at one vertex is still a hole: the pinched rim's notch
// grown into the scan, away from the rim, by rings of facets.
TEST(TemplateRefusals, AHoleThatMeetsTheRimAtAVertexIsClosed) {
  auto holed = scanWithAPinchedRim();
  ASSERT_TRUE(holed);
  const auto whole = test::phantomScan();
  std::vector<char> onRim(holed->getNumberOfVertices(), 0);
  for (int vertex = 0; vertex < whole->getNumberOfVertices(); ++vertex)
    onRim[vertex] = whole->isBoundaryVertex(vertex);
  for (int ring = 0; ring < 15; ++ring) {
    std::vector<int> gone;
    for (int polygon = 0; polygon < holed->getNumberOfPolygons(); ++polygon) {
      bool byHole = false, touchesRim = false;
      holed->forEachSide(polygon, [&](int from, int to) {
        byHole = byHole || holed->findPolygonWithSide(to, from) < 0;
        touchesRim = touchesRim || onRim[from] || onRim[to];
      });
      if (byHole && !touchesRim) gone.push_back(polygon);
    }
    holed->deletePolygons(gone);
  }
  const PreparedScan cleaned = cleanScanForDifference(*holed, Vec3d(0, 0, 1));
  EXPECT_EQ(longestLoop(*cleaned.mesh), longestLoop(*whole));
}

/// The scan with a copy of the facet nearest `under` that runs round its corners the other way,
/// on corners of its own (as where a scanner's export repeats a facet) or on the facet's, and
/// before the facet or after all others.
std::shared_ptr<CFlatMesh> withAFacetDoubledBack(const CFlatMesh& scan, const Point3f& under,
                                                 bool ownCorners, bool first) {
  int nearest = 0;
  for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
    if ((scan.getPolygonCentroid(polygon) - under).length() <
        (scan.getPolygonCentroid(nearest) - under).length())
      nearest = polygon;
  }
  auto doubled = std::make_shared<CFlatMesh>();
  for (const Point3f& vertex : scan.vertices()) doubled->addVertex(vertex);
  std::vector<int> back(scan.getPolygonVertices(nearest).rbegin(),
                        scan.getPolygonVertices(nearest).rend());
  if (ownCorners) {
    for (int& corner : back) corner = doubled->addVertex(scan.getVertex(corner));
  }
  if (first) doubled->addPolygon(back);
  for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
    const std::span<const int> corners = scan.getPolygonVertices(polygon);
    doubled->addPolygon(std::vector<int>(corners.begin(), corners.end()));
  }
  if (!first) doubled->addPolygon(back);
  return doubled;
}

// A facet of the scan held twice, once each way round, makes the scan face both ways there. Of the
// two, the one that runs round its corners as its neighbours do is kept, whichever comes first,
// and the user is told; the surface is as it was, with no facet turned.
TEST(TemplateRefusals, AFacetOfTheScanDoubledBackIsLeftOut) {
  const CFlatMesh plane = test::gridMesh(10);
  for (const bool ownCorners : {false, true}) {
    for (const bool first : {false, true}) {
      SCOPED_TRACE(testing::Message() << "own corners " << ownCorners << ", first " << first);
      const auto doubled = withAFacetDoubledBack(plane, {4.6f, 4.3f, 0}, ownCorners, first);
      const PreparedScan cleaned = cleanScanForDifference(*doubled, Vec3d(0, 0, 1));
      EXPECT_THAT(cleaned.notes,
                  testing::ElementsAre(
                      "1 facet of the model scan lay doubled back on another and was left out."));
      ASSERT_EQ(cleaned.mesh->getNumberOfPolygons(), plane.getNumberOfPolygons());
      EXPECT_EQ(cleaned.mesh->boundaryEdges().size(), 40u);
      for (int polygon = 0; polygon < cleaned.mesh->getNumberOfPolygons(); ++polygon) {
        Vec3f normal;
        cleaned.mesh->getPolygonNormalAndArea(polygon, normal);
        EXPECT_GT(normal.z(), 0.99f) << "polygon " << polygon;
      }
    }
  }
}

// Under the buccal wire such a facet left the template with edges between facets that face
// opposite ways, which no mending takes out: it was refused with "Change the design where it
// meets the model scan", though the design was sound and the fault the scan's. The template is
// now the one of the scan without the copy.
TEST(TemplateAdvice, AFacetOfTheScanDoubledBackUnderAWireLeavesTheTemplateAsWithout) {
  const test::CapturedDiagnostics quiet;
  const auto scan = test::phantomScan(0, 0, 8000);
  const GuideSnapshot design = test::phantomDesign(scan);
  GuideObserver none;
  const GuideResult without = computeGuideMesh(design, none);
  ASSERT_TRUE(without.ok()) << without.message.toStdString();
  GuideSnapshot doubled = design;
  doubled.scan =
      withAFacetDoubledBack(*scan, Point3f(design.elements[0].points[1].position), true, false);
  const GuideResult with = computeGuideMesh(doubled, none);
  ASSERT_TRUE(with.ok()) << with.message.toStdString();
  EXPECT_THAT(
      with.warnings,
      testing::Contains("1 facet of the model scan lay doubled back on another and was left out."));
  // Alike as two placements of one design: the copy's corners move the frame that the computation
  // runs in, and with it the rounding.
  EXPECT_THAT(with.templateMesh,
              test::IsPrintableSolid(test::judgeWithVtk(*without.templateMesh).volume, 1e-3));
  const auto scanCells = test::cellLocatorOf(*scan);
  EXPECT_LT(test::fittingSideApart(*with.templateMesh, *scanCells, *without.templateMesh).first,
            0.005);
}

/// A flat scan of 10 × 10 squares with a fin 0.5 mm high on the edge from (4, 4) to (5, 4), of one
/// facet or of two, one each way round.
std::shared_ptr<CFlatMesh> planeWithAFin(bool doubled) {
  auto scan = std::make_shared<CFlatMesh>(test::gridMesh(10));
  const int top = scan->addVertex({4.5f, 4.0f, 0.5f});
  scan->addPolygon({4 + 11 * 4, 5 + 11 * 4, top});
  if (doubled) scan->addPolygon({5 + 11 * 4, 4 + 11 * 4, top});
  return scan;
}

// A fin's open sides were taken for the scan's open rim, which has no outside: within 0.5 mm of
// them nothing was measured and nothing cut, so that a template through the fin passed as keeping
// its clearance. They end no surface: the fin is measured as the scan, and the rim where the scan
// ends is left out as before. A facet doubled back on the surface itself stands out of nothing.
TEST(ScanClearance, AFinOfTheScanIsMeasuredWhereItsOpenRimIsNot) {
  // A slab 0.1 mm over the plane, through the fin and over the plane's edge at x = 10.
  const CFlatMesh slab = test::boxMesh({3.8f, 3.5f, 0.1f}, {10.2f, 4.5f, 1.0f});
  for (const bool doubled : {false, true}) {
    SCOPED_TRACE(doubled ? "fin of two facets" : "fin of one facet");
    const auto scan = planeWithAFin(doubled);
    const std::vector<Box3f> fins = finFacets(*scan);
    ASSERT_EQ(fins.size(), doubled ? 2u : 1u);
    EXPECT_FLOAT_EQ(fins[0].max[2], 0.5f);
    const std::vector<ScanApproach> near = placesNearerThan(slab, *scan, 0.075, 0.25, 0.5);
    ASSERT_FALSE(near.empty());
    for (const ScanApproach& place : near) {
      EXPECT_LT(place.at[0], 9.5) << "a place at the plane's own rim";
    }
    EXPECT_TRUE(std::ranges::any_of(near, [](const ScanApproach& place) {
      return place.distance < 1e-6 && place.onScan[2] > 0.1;
    })) << "the slab through the fin is not seen";
  }
  const CFlatMesh plane = test::gridMesh(10);
  EXPECT_TRUE(finFacets(*withAFacetDoubledBack(plane, {4.6f, 4.3f, 0}, false, false)).empty());
  EXPECT_TRUE(finFacets(plane).empty());
}

// On the phantom's design a fin doubled back on its edge was refused as the program's fault, 0.000
// mm nearer than the clearance, and a fin of one facet was built through the fin. The template now
// keeps its clearance round a fin as round the rest of the scan; where a fin leaves it too near, or
// in a slot that its mending closes only off the surface, it is refused for the fin, which the
// user is told to take out.
TEST(TemplateAdvice, AFinOfTheScanIsKeptClearOfOrNamedAsTheScansFault) {
  const test::CapturedDiagnostics quiet;
  const GuideSnapshot design = test::phantomDesign(test::phantomScan());
  struct Case {
    const char* what;
    int point;
    double height;
    bool doubled;
    const char* refusal;  ///< Nothing where it is built.
  };
  const Case cases[] = {
      {"0.5 mm under the buccal wire", 3, 0.5, false, nullptr},
      {"the same doubled back", 3, 0.5, true, nullptr},
      {"1 mm under the buccal wire", 3, 1.0, false,
       "at a fin of the model scan, a sheet of no thickness that stands out of it"},
      {"0.2 mm beside the clamp", 5, 0.2, true,
       "There the model scan has a fin, a sheet of no thickness that stands out of it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GuideSnapshot finned = test::withAFin(design, c.point, c.height, c.doubled);
    GuideObserver none;
    const GuideResult result = computeGuideMesh(finned, none);
    const std::string message = result.message.toStdString();
    if (c.refusal) {
      EXPECT_FALSE(result.ok());
      EXPECT_THAT(message, HasSubstr(c.refusal));
      EXPECT_THAT(message, HasSubstr("Take the fins out of the model scan, or move the elements "
                                     "there away from them."));
      EXPECT_THAT(message, testing::Not(test::endsAsTheProgramsFault()));
      continue;
    }
    ASSERT_TRUE(result.ok()) << message;
    EXPECT_TRUE(test::judgeWithVtk(*result.templateMesh).isSolid());
    CFlatMesh fin;
    const int polygons = finned.scan->getNumberOfPolygons();
    for (const int corner : finned.scan->getPolygonVertices(polygons - 1))
      fin.addVertex(finned.scan->getVertex(corner));
    fin.addPolygon({0, 1, 2});
    test::ClearanceJudge judge(fin, kScanClearance, 0);
    const test::ClearanceReport report = judge.judge(*result.templateMesh, 0.02);
    EXPECT_GT(report.nearest, kScanClearance - 0.0005) << report;
  }
}

}  // namespace
