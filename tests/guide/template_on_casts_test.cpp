#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "guide/compute/guide_computation.h"
#include "guide/compute/guide_frame.h"
#include "guide/compute/moved_design.h"
#include "guide/compute/place_naming.h"
#include "guide/compute/scan_preparation.h"
#include "guide/compute/template_file.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/guide/program_fault.h"
#include "tests/guide/trial_designs.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "tests/support/surface_distance.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"
#include "tools/phantom/cast.h"

namespace {

std::shared_ptr<const CFlatMesh> castOf(phantom::CastKind kind, int triangles = 100'000) {
  auto scan = std::make_shared<CFlatMesh>(
      test::meshOf(phantom::makeCast({.kind = kind, .triangles = triangles})));
  scan->buildDerivedData();
  return scan;
}

/// The phantom's lower cast as its scanner leaves it, as the phantom writes it.
const std::shared_ptr<const CFlatMesh>& lowerCast() {
  static const auto cast = castOf(phantom::CastKind::lower);
  return cast;
}

struct Placement {
  std::string name;
  C3DTransformation motion;
};

/// Turned about an axis through the origin, as the trial turns it.
Placement turned() {
  C3DTransformation turn;
  turn.setAxisAngleRotation(Vec3d(1, 2, 3), 37 * std::numbers::pi / 180);
  return {"turned", turn};
}

/// As the scanner left it, its middle at the origin, far away, and turned.
std::vector<Placement> placements(const CFlatMesh& cast) {
  const Box3f& box = cast.getBoundingBox();
  C3DTransformation toTheOrigin, far;
  toTheOrigin.translation = -0.5 * (Vec3d(Point3d(box.min)) + Vec3d(Point3d(box.max)));
  far.translation = Vec3d(500, -300, -400);
  return {{"as given", {}}, {"at the origin", toTheOrigin}, {"far", far}, turned()};
}

// Each placement of a cast, turned or not, lands on the same coordinates of the design's own
// frame, within the spacing of floats where it lies. Moved alone, the frame kept the case's axes,
// and the turned cast was computed turned: its grids and seams lay otherwise on it, and its
// template stood 21-92 µm from the one at the origin.
TEST(TemplateOnCasts, EveryPlacementOfACastLandsOnTheSameCoordinatesOfItsFrame) {
  const auto& cast = lowerCast();
  GuideSnapshot given;
  given.scan = cast;
  const C3DTransformation frame = frameOfDesign(given);
  EXPECT_FALSE(frame.hasReflection());
  const auto inFrame = movedDesign(given, frame).scan;
  for (const Placement& placement : placements(*cast)) {
    SCOPED_TRACE(placement.name);
    const GuideSnapshot moved = movedDesign(given, placement.motion);
    const auto there = movedDesign(moved, frameOfDesign(moved)).scan;
    double farthest = 0;
    for (int vertex = 0; vertex < cast->getNumberOfVertices(); ++vertex) {
      farthest = std::max(
          farthest,
          (Point3d(there->getVertex(vertex)) - Point3d(inFrame->getVertex(vertex))).length());
    }
    // Floats lie 61 nm apart beyond 512 mm.
    EXPECT_LT(farthest, 1.1e-4);
  }
}

// Where the scan's shape tells no axes of its own, as a cube's or a slab's that is hardly
// skewed, the frame keeps the case's axes and moves the scan there exactly.
TEST(TemplateOnCasts, AScanWhoseShapeTellsNoAxesMovesIntoItsFrameExactly) {
  const std::pair<const char*, CFlatMesh> scans[] = {
      {"a cube", test::boxMesh({190, -210, 200}, {206, -194, 216})},
      {"a slab", test::boxMesh({190, -210, 200}, {240, -180, 210})}};
  for (const auto& [name, mesh] : scans) {
    SCOPED_TRACE(name);
    GuideSnapshot given;
    given.scan = std::make_shared<CFlatMesh>(mesh);
    const C3DTransformation frame = frameOfDesign(given);
    EXPECT_EQ(frame.rotation.rows, Matrix3().rows);
    const auto inFrame = movedDesign(given, frame).scan;
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      const Point3d exact = Point3d(mesh.getVertex(vertex)) + frame.translation;
      ASSERT_EQ(Point3d(inFrame->getVertex(vertex)), exact) << vertex;
      EXPECT_LT(Vec3d(exact).length(), 30);
    }
  }
}

// The scan's offset is what the template is cut from, and each placement gives it at the same
// coordinates of the design's frame but for rounding. Where the middle of a split side fell on a
// fold of the upper cast, a hair before or behind the scan as the placement rounded it, it went on
// out of the scan or into the tooth, and the splits that followed drew apart: as given and at the
// origin 48,245 against 48,277 vertices, one spot 122 µm apart. Along the scan's own axes, where a
// side's middle was nearest to an edge of the scan, the facet that rounding put first of the two
// that meet there told whether the facet crossed the scan: at the origin its split went on and
// its offset stood 4.6 µm from every other placement's, with 26 vertices more.
TEST(TemplateOnCasts, TheScansOffsetIsTheSameInEveryPlacement) {
  const auto cast = castOf(phantom::CastKind::upper);
  const GuideSnapshot design = test::trial::seededDesign(cast, test::trial::fitArch(*cast), 13);
  std::vector<std::unique_ptr<CFlatMesh>> offsets;
  std::shared_ptr<const CFlatMesh> scanInFrame;
  for (const Placement& placement : placements(*cast)) {
    const GuideSnapshot moved = movedDesign(design, placement.motion);
    const GuideSnapshot inFrame = movedDesign(moved, frameOfDesign(moved));
    offsets.push_back(
        offsetCleanedScan(cleanScanForDifference(*inFrame.scan, inFrame.workingDirection), {},
                          kScanClearance)
            .mesh);
    if (!scanInFrame) scanInFrame = inFrame.scan;
  }
  const auto scanCells = test::cellLocatorOf(*scanInFrame);
  const CFlatMesh& atTheOrigin = *offsets[1];
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    SCOPED_TRACE(placements(*cast)[k].name);
    EXPECT_NEAR(offsets[k]->getNumberOfVertices(), atTheOrigin.getNumberOfVertices(),
                0.001 * atTheOrigin.getNumberOfVertices());
    EXPECT_LT(test::fittingSideApart(*offsets[k], *scanCells, atTheOrigin).first, 0.002);
    EXPECT_LT(test::fittingSideApart(atTheOrigin, *scanCells, *offsets[k]).first, 0.002);
  }
}

// Whether the scan folds back on itself at a point of it, its facets at a vertex within `reach`
// facing more than 90° apart, or crosses itself within 0.4 mm, by CGAL: there inside the scan has
// no meaning.
bool foldsOrCrossesNear(const CFlatMesh& scan, const Point3f& at, float reach) {
  for (int vertex = 0; vertex < scan.getNumberOfVertices(); ++vertex) {
    if ((scan.getVertex(vertex) - at).length() > reach) continue;
    const auto around = scan.getVertexNeighbours(vertex);
    for (const int a : around) {
      for (const int b : around) {
        Vec3f first, second;
        scan.getPolygonNormalAndArea(a, first);
        scan.getPolygonNormalAndArea(b, second);
        if (dot(first, second) < 0) return true;
      }
    }
  }
  std::vector<int> near;
  for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
    if ((scan.getPolygonCentroid(polygon) - at).length() < 0.4f) near.push_back(polygon);
  }
  CFlatMesh patch;
  scan.copyPolygonsTo(near, patch);
  return test::judgeWithCgal(patch).crossingPairs > 0;
}

// The scan's vertex nearest to the point.
Point3f nearestVertex(const CFlatMesh& scan, const Point3f& at) {
  return *std::ranges::min_element(scan.vertices(), {},
                                   [&](const Point3f& vertex) { return (vertex - at).length(); });
}

// A cast's grooves between cusps and teeth are narrower than twice the clearance in places, and
// walls of one tooth face each other across them. Pushed on away from one wall, a vertex of the
// scan's offset went through the other into the tooth, and there counted as clear, its slit
// unnamed: away from where the lower, upper and crowns casts fold or cross themselves, 1, 13 and
// 13 vertices lay inside by VTK's signed distance, most the whole clearance deep. Each vertex
// inside now lies in a slit named at its place on the scan.
TEST(TemplateOnCasts, TheScansOffsetLiesInsideTheCastOnlyInNamedSlits) {
  for (const phantom::CastKind kind :
       {phantom::CastKind::lower, phantom::CastKind::upper, phantom::CastKind::crowns}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto cast = castOf(kind);
    const GuideSnapshot design = test::trial::seededDesign(cast, test::trial::fitArch(*cast), 1);
    const PreparedScan offset = offsetCleanedScan(
        cleanScanForDifference(*cast, design.workingDirection), {}, kScanClearance);
    const CFlatMesh& surface = *offset.surface;
    test::ScanDistance distance(test::toVtkTriangles(surface));
    int unnamed = 0;
    for (int vertex = 0; vertex < offset.mesh->getNumberOfVertices(); ++vertex) {
      const Point3f p = offset.mesh->getVertex(vertex);
      const std::array<double, 3> at{p[0], p[1], p[2]};
      const double signedDistance = distance.signedToFacets(at);
      if (signedDistance >= 0 || signedDistance < -1 || distance.toRim(at) < 0.5) continue;
      // A vertex made by splitting the offset's facets stands between the places of two, about
      // the scan's vertex nearest to it.
      const bool original = vertex < surface.getNumberOfVertices();
      const Point3f foot = original ? surface.getVertex(vertex) : nearestVertex(surface, p);
      if (foldsOrCrossesNear(surface, foot, original ? 0 : 0.25f)) continue;
      const bool named = original && std::ranges::any_of(offset.slits, [&](const ScanSlit& slit) {
                           return (slit.at - Point3d(foot)).length() < 1e-9;
                         });
      if (!named && ++unnamed <= 5) {
        ADD_FAILURE() << "vertex " << vertex << " " << -signedDistance << " mm inside at (" << at[0]
                      << ", " << at[1] << ", " << at[2] << ") in no named slit";
      }
    }
    EXPECT_EQ(unnamed, 0);
  }
}

// The design's templates in every placement, carried back onto the cast as given, are alike: the
// same facets within rounding, the fitting side within 5 µm of the one at the origin.
void expectTheSameTemplateWherever(const std::shared_ptr<const CFlatMesh>& cast, unsigned seed) {
  const test::ScratchFolder folder;
  const GuideSnapshot design = test::trial::seededDesign(cast, test::trial::fitArch(*cast), seed);
  std::vector<std::unique_ptr<CFlatMesh>> templates;
  for (const Placement& placement : placements(*cast)) {
    SCOPED_TRACE(placement.name);
    GuideObserver quiet;
    const GuideResult result = computeGuideMesh(movedDesign(design, placement.motion), quiet);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(test::judgeWithCgal(*result.templateMesh).crossingPairs, 0u);
    const auto file = folder / "template.stl";
    ASSERT_TRUE(result.templateMesh->writeBinaryStl(file));
    test::keepOutput(
        file, "TemplateOnCasts/design " + std::to_string(seed) + " " + placement.name + ".stl");
    auto back = std::make_unique<CFlatMesh>(*result.templateMesh);
    transformMesh(*back, placement.motion.inverse());
    templates.push_back(std::move(back));
  }
  const CFlatMesh& atTheOrigin = *templates[1];
  const auto castCells = test::cellLocatorOf(*cast);
  for (std::size_t k = 0; k < templates.size(); ++k) {
    SCOPED_TRACE(placements(*cast)[k].name);
    EXPECT_NEAR(templates[k]->getNumberOfPolygons(), atTheOrigin.getNumberOfPolygons(),
                0.002 * atTheOrigin.getNumberOfPolygons());
    EXPECT_LT(test::fittingSideApart(*templates[k], *castCells, atTheOrigin).first, 0.005);
    EXPECT_LT(test::fittingSideApart(atTheOrigin, *castCells, *templates[k]).first, 0.005);
  }
}

// A lab's cast lies about 200 mm from its scanner's origin, turned: the same design on it must
// give the same template wherever the case moves it, its fitting side the same within the
// rounding of the scan's coordinates. Computed where each placement happened to land near the
// origin, the lower cast's design 2 stood 20.6 µm apart as given and at the origin.
TEST(TemplateOnCasts, TheSameDesignGivesTheSameTemplateWhereverTheCastIsMoved) {
  expectTheSameTemplateWherever(lowerCast(), 2);
}

// Cut to the clearance on samples taken from the corner of the template's own box, the upper
// cast's design 11 kept a sheet in a slit in one placement and not in another: 89 µm apart, with
// 81,624 against 97,324 facets.
TEST(TemplateOnCasts, TheCutToTheClearanceKeepsNoSheetInOnePlacementAlone) {
  expectTheSameTemplateWherever(castOf(phantom::CastKind::upper), 11);
}

// Where the joined crowns' design 3 held a pinched vertex in one placement alone, its folds waited
// for the patches there and were cut deeper: 69 µm apart, with 179,662 against 95,196 facets.
TEST(TemplateOnCasts, APinchedVertexHoldsNoFoldsBackInOnePlacementAlone) {
  expectTheSameTemplateWherever(castOf(phantom::CastKind::crowns), 3);
}

// Designs on the joined crowns that were refused as the program's fault in one placement and
// written in the others. At the origin (design 20) and turned (1 and 19) a cap at the buccal wire
// lay folded onto a sliver joined to its tip, and no change took it out; far away (design 10),
// where floats lie 61 nm apart, facets of a few micrometres that the frame near the origin kept
// were folded into crossings by the rounding into the case. Turned (design 5), where the floats are
// no coarser than at 200 mm, rounding folded facets fine at twice the usual measure. Far away
// (design 1) a bore cut the template where two of its sheets met at a vertex at a grazing angle:
// parted there, they crossed by a hair, and the patch that closed them stood 7 µm off the fitting
// side. Moved to the origin by a move rounded to the micrometre (design 1), the cuts left two such
// vertices where the first move left none: the folds beside them waited for the patches, which
// stood 24 µm off at the oral wire.
TEST(TemplateOnCasts, NoDesignOnTheJoinedCrownsIsRefusedAsTheProgramsFault) {
  const auto cast = castOf(phantom::CastKind::crowns);
  const test::trial::ArchModel arch = test::trial::fitArch(*cast);
  const std::vector<Placement> given = placements(*cast);
  C3DTransformation rounded;
  rounded.translation = Vec3d(-106.192, -126.454, 122.126);
  const std::pair<unsigned, Placement> refused[] = {{20u, given[1]},
                                                    {1u, turned()},
                                                    {19u, turned()},
                                                    {10u, given[2]},
                                                    {5u, turned()},
                                                    {1u, given[2]},
                                                    {1u, {"at the origin, rounded", rounded}}};
  for (const auto& [seed, placement] : refused) {
    SCOPED_TRACE(std::to_string(seed) + " " + placement.name);
    GuideObserver quiet;
    const GuideResult result = computeGuideMesh(
        movedDesign(test::trial::seededDesign(cast, arch, seed), placement.motion), quiet);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(countFineFacets(*result.templateMesh, kFinestSide, kLeastCorner), 0);
    const test::CgalVerdict cgal = test::judgeWithCgal(*result.templateMesh);
    EXPECT_TRUE(cgal.closed);
    EXPECT_EQ(cgal.crossingPairs, 0u);
  }
}

// A lab may send a cast scanned coarse, of 8,000 facets. The template's facets taken from it are as
// wide as the scan's, and so are the boxes round the places where it folds too near, which the cut
// to the clearance samples: six of ten designs on the joined crowns took more samples together than
// one box may, and a bound on their sum refused them, the program's fault.
TEST(TemplateOnCasts, ACoarseCastsDesignIsNotRefusedForTheSizeOfItsFacets) {
  const auto cast = castOf(phantom::CastKind::crowns, 8'000);
  GuideObserver quiet;
  const GuideResult result =
      computeGuideMesh(test::trial::seededDesign(cast, test::trial::fitArch(*cast), 7), quiet);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  const test::CgalVerdict cgal = test::judgeWithCgal(*result.templateMesh);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
  const test::ClearanceReport report =
      test::ClearanceJudge(*cast, kScanClearance).judge(*result.templateMesh);
  EXPECT_TRUE(report.keeps()) << report;
}

// Where the offset of the joined crowns folds into the template's fitting side, patches closed from
// the rim of each fault stood off the scan, each placement elsewhere: design 2 stood 65 µm apart as
// given and near the origin, with 91,368 against 81,608 facets (design 3 0.92 mm, a patch 0.1 mm or
// more off). Cut to the surface of the clearance at their depth before any patch may stand off,
// the folds leave the same fitting side in both. Which placements differ moves with the last
// micrometre of the move: this one did.
TEST(RefillsOnTheSurface, AFoldOfTheFittingSideIsCutToTheClearanceBeforeAPatchStandsOff) {
  const auto cast = castOf(phantom::CastKind::crowns);
  const test::trial::ArchModel arch = test::trial::fitArch(*cast);
  const GuideSnapshot design = test::trial::seededDesign(cast, arch, 2);
  // Its middle near the origin, by the move that the trial gave, to the micrometre.
  C3DTransformation nearTheOrigin;
  nearTheOrigin.translation = Vec3d(-106.191776, -126.454231, 122.125877);
  std::vector<std::unique_ptr<CFlatMesh>> templates;
  for (const Placement& placement :
       {placements(*cast)[0], Placement{"near the origin", nearTheOrigin}}) {
    SCOPED_TRACE(placement.name);
    GuideObserver quiet;
    const GuideResult result = computeGuideMesh(movedDesign(design, placement.motion), quiet);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    auto back = std::make_unique<CFlatMesh>(*result.templateMesh);
    transformMesh(*back, placement.motion.inverse());
    templates.push_back(std::move(back));
  }
  EXPECT_NEAR(templates[0]->getNumberOfPolygons(), templates[1]->getNumberOfPolygons(),
              0.002 * templates[1]->getNumberOfPolygons());
  const auto castCells = test::cellLocatorOf(*cast);
  EXPECT_LT(test::fittingSideApart(*templates[0], *castCells, *templates[1]).first, 0.005);
  EXPECT_LT(test::fittingSideApart(*templates[1], *castCells, *templates[0]).first, 0.005);
}

// Mending the template closes patches anew about its faults, or cuts a fold away beyond its depth.
// Where a fold lies at an edge of the fitting side, as where the oral wire meets it, no filling
// follows the surface it replaces and the cut moves it out: the joined crowns' design 3 stood
// 19 µm off at the oral wire, the upper cast's design 11 15 µm, each told of. Their facets crossed
// by a hair there, and a corner moved across by as little parts them on the surface. At knife
// edges of the upper cast's template in slits, design 13 kept 3 of 21 such pairs after one round of
// moves and stood 17 µm off there, and design 5 kept 4 beside a patch that moved their corners, 14
// µm off.
TEST(RefillsOnTheSurface, FoldsAtTheOralWireArePartedOnTheFittingSide) {
  const auto upper = castOf(phantom::CastKind::upper);
  const std::pair<std::shared_ptr<const CFlatMesh>, unsigned> designs[] = {
      {castOf(phantom::CastKind::crowns), 3u}, {upper, 11u}, {upper, 13u}, {upper, 5u}};
  for (const auto& [cast, seed] : designs) {
    const test::trial::ArchModel arch = test::trial::fitArch(*cast);
    SCOPED_TRACE(seed);
    GuideObserver quiet;
    const GuideResult result = computeGuideMesh(test::trial::seededDesign(cast, arch, seed), quiet);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    for (const QString& warning : result.warnings) {
      EXPECT_FALSE(warning.contains("where it should fit the model scan", Qt::CaseInsensitive))
          << warning.toStdString();
    }
  }
}

// Rounded into the case's coordinates far from the origin, a template folds where its facets are
// finest, and the mending that settles it there closes patches anew. A fold at the rim of a
// template's fitting side, a drum's top 75 µm under a flat scan, has no patch that keeps to the
// rim: the patch cut across the rim with no word, and the lower cast's design 1 moved 500 mm stood
// 165 µm from the origin's where a wider patch kept to it. Its facets overlap in the plane of the
// top, and are parted where they lie by lifting a corner a micrometre; a fold at the rim of the
// bottom, 3 mm from the scan, is patched with no word.
TEST(RefillsOnTheSurface, SettlingATemplateInTheFilesCoordinatesKeepsToTheFittingSide) {
  const auto scan = makeBoxMeshFromBounds(-8, 8, -8, 8, 3 + kScanClearance, 4);
  scan->buildDerivedData();
  for (const test::DrumFold& c : test::kDrumFolds) {
    SCOPED_TRACE(c.name);
    const CFlatMesh folded = test::foldedDrum(c.fold);
    ASSERT_GT(Mesh::findSolidFaults(folded).intersectingPairs, 0);
    CFlatMesh guide = folded;
    const TemplateFacets settled = settleTemplateFacets(guide, scan.get());
    EXPECT_TRUE(settled.isSound(true));
    EXPECT_EQ(!settled.fillsOff.empty(), c.told);
    for (const FillOff& fill : settled.fillsOff) {
      EXPECT_LT((fill.at - Point3d(c.fold)).length(), 1.5);
      EXPECT_GT(fill.off, 0.005);
    }
    if (c.fold[2] > 1) {
      EXPECT_EQ(guide.getNumberOfPolygons(), folded.getNumberOfPolygons());
      EXPECT_LT(test::farthestVertexFrom(guide, folded), 0.005);
    }
  }
}

// A patch closed anew on the fitting side that cannot keep to the surface it replaces changes how
// the template seats: a corner of the drum's rim dragged across its neighbour and 2 µm up towards
// the scan folds where no move parts it, and no patch follows the rim. Taken back into a case far
// from the origin, or written to its file there, the template is refused with the place named.
TEST(RefillsOnTheSurface, APatchOffTheFittingSideIsRefusedWithItsPlace) {
  const float below = 500 + 3 + float(kScanClearance);
  std::shared_ptr<CFlatMesh> scan = makeBoxMeshFromBounds(-8, 8, -8, 8, below, below + 1);
  scan->buildDerivedData();
  GuideSnapshot design;
  design.scan = scan;
  const CFlatMesh folded = test::foldedDrum({5, 0, 3}, 0.002f);
  ASSERT_GT(Mesh::findSolidFaults(folded).intersectingPairs, 0);
  GuideObserver quiet;
  const GuideResult result = computeInFrameNearOrigin(
      design, quiet, [&folded](const GuideSnapshot& inFrame, GuideObserver&, TemplateTakeBack&) {
        const Box3f& scan = inFrame.scan->getBoundingBox();
        const Vec3f by = 0.5f * (Vec3f(scan.min) + Vec3f(scan.max));
        auto guide = std::make_unique<CFlatMesh>(folded);
        for (int vertex = 0; vertex < guide->getNumberOfVertices(); ++vertex) {
          const Point3f at = guide->getVertex(vertex);
          guide->setVertex(vertex, {at[0] + by[0], at[1] + by[1],
                                    at[2] + scan.min[2] - 3 - float(kScanClearance)});
        }
        GuideResult built;
        built.status = GuideStatus::built;
        auto naming = std::make_shared<PlaceNaming>();
        naming->pieces.push_back({guide->getBoundingBox(), 1, "the oral wire"});
        naming->up = Vec3d(0, 0, -1);
        built.naming = naming;
        built.templateMesh = std::move(guide);
        return built;
      });
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.templateMesh);
  EXPECT_THAT(result.message.toStdString(),
              testing::StartsWith("The template could not be built: where it should fit the model "
                                  "scan, the template would stand 0.1 mm or more off at the oral "
                                  "wire"));
  EXPECT_THAT(result.message.toStdString(), test::endsAsTheProgramsFault());
  CFlatMesh file = folded;
  for (int vertex = 0; vertex < file.getNumberOfVertices(); ++vertex)
    file.setVertex(vertex, file.getVertex(vertex) + Vec3f(0, 0, 500));
  const QString refusal =
      makeTemplateSolidForFile(file, design.scan.get(), TemplateSource::Computed);
  EXPECT_THAT(refusal.toStdString(),
              testing::StartsWith("Where the template should fit the model scan, its file would "
                                  "stand 0.1 mm or more off at ("));
  EXPECT_THAT(refusal.toStdString(), testing::HasSubstr(") mm in its file"));
  EXPECT_THAT(refusal.toStdString(),
              testing::HasSubstr("Nothing was written. The fault is the program's"));
}

}  // namespace
