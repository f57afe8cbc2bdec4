#include <gmock/gmock.h>

#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "guide/compute/guide_checks.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/guide_frame.h"
#include "guide/compute/guide_run.h"
#include "guide/compute/moved_design.h"
#include "guide/compute/template_file.h"
#include "guide/compute/template_parts.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/mesh/tools/vertices_apart.h"
#include "tests/guide/phantom_design.h"
#include "tests/guide/program_fault.h"
#include "tests/support/cgal_crossings.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_clearance.h"
#include "tests/support/vtk_verdict.h"

namespace {

/// The finest facets of a template's STL file as VTK reads it: the shortest edge and the least
/// corner angle, in double from the file's floats.
struct Finest {
  double edge = 1e9;
  double angle = 180;  ///< In degrees.
};

Finest finestFacets(const std::filesystem::path& file) {
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName(file.c_str());
  reader->Update();
  vtkPolyData* read = reader->GetOutput();
  Finest finest;
  for (vtkIdType cell = 0; cell < read->GetNumberOfCells(); ++cell) {
    const vtkIdType* ids = nullptr;
    vtkIdType count = 0;
    read->GetCellPoints(cell, count, ids);
    std::array<Vec3d, 3> p;
    for (vtkIdType k = 0; k < 3; ++k) read->GetPoint(ids[k], p[k].data());
    for (int k = 0; k < 3; ++k) {
      const Vec3d along = p[(k + 1) % 3] - p[k], back = p[(k + 2) % 3] - p[k];
      finest.edge = std::min(finest.edge, along.length());
      const double angle = std::atan2(cross(along, back).length(), dot(along, back));
      finest.angle = std::min(finest.angle, angle * 180 / std::numbers::pi);
    }
  }
  return finest;
}

C3DTransformation translation(double x, double y, double z) {
  C3DTransformation motion;
  motion.translation = Vec3d(x, y, z);
  return motion;
}

C3DTransformation turnedAndMoved(double degrees, const Vec3d& axis, const Vec3d& to) {
  C3DTransformation motion = translation(to[0], to[1], to[2]);
  motion.setAxisAngleRotation(axis, degrees * std::numbers::pi / 180);
  return motion;
}

struct Placement {
  std::string name;
  C3DTransformation motion;
};

// One closed solid by CGAL's exact test and by VTK's edges and parts, of that volume where one is
// given, without fine facets, that keeps its clearance from the scan away from its rim, as its
// file holds it. Returns the volume by VTK.
double expectSoundFile(const CFlatMesh& guide, const CFlatMesh& scan, const std::string& name,
                       double volume = 0) {
  const test::ScratchFolder folder;
  const auto file = folder / "template.stl";
  EXPECT_TRUE(guide.writeBinaryStl(file));
  test::keepOutput(file, "TemplateAnywhere/" + name + ".stl");
  const test::CgalVerdict cgal = test::judgeWithCgal(guide);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
  const test::Verdict vtk = test::judgeWithVtk(guide);
  EXPECT_TRUE(vtk.isSolid()) << vtk;
  EXPECT_EQ(vtk.parts, 1) << vtk;
  if (volume > 0) {
    EXPECT_NEAR(vtk.volume, volume, 1e-3 * volume);
  }
  const Finest finest = finestFacets(file);
  EXPECT_GE(finest.edge, 0.001);
  EXPECT_GE(finest.angle, 0.1);
  CFlatMesh read;
  EXPECT_TRUE(read.readStl(file, true));
  test::ClearanceJudge judge(scan, 0.0745);
  const test::ClearanceReport clearance = judge.judge(read);
  EXPECT_GE(clearance.nearestAwayFromRim, 0.0745) << clearance;
  return vtk.volume;
}

// The wires along the phantom's teeth, a clamp and an arch.
const GuideSnapshot& phantomDesign() {
  static const GuideSnapshot design =
      test::phantomDesign(test::phantomScan(), {.clamp = true, .arch = true, .implants = false});
  return design;
}

const GuideResult& computedAtTheOrigin() {
  static const GuideResult result = [] {
    GuideObserver quiet;
    return computeGuideMesh(phantomDesign(), quiet);
  }();
  return result;
}

// Needles and caps, as a case of an older version may hold them, in a sound template: each where
// it leaves the template a sound solid, as a cap beside a thin wall may not.
CFlatMesh withFineFacets(const CFlatMesh& guide) {
  CFlatMesh fine(guide);
  const auto keepSound = [&fine](const auto& change) {
    CFlatMesh changed(fine);
    change(changed);
    if (Mesh::findSolidFaults(changed).isClosedSolid()) fine = std::move(changed);
  };
  for (int polygon = 100; polygon < 10'000; polygon += 1'000) {
    keepSound([polygon](CFlatMesh& mesh) { test::splitSide(mesh, polygon, 3e-4); });
    keepSound([polygon](CFlatMesh& mesh) { test::capSide(mesh, polygon + 500, 2e-6); });
  }
  return fine;
}

// The phantom's scan lies about the origin; far from it float coordinates are 15 nm apart at
// 200 mm and 30 nm at 500 mm.
TEST(TemplateAnywhere, ADesignGivesTheSameCleanSolidWhereverItsScanLies) {
  const GuideResult& atTheOrigin = computedAtTheOrigin();
  ASSERT_TRUE(atTheOrigin.ok()) << atTheOrigin.message.toStdString();
  const double volume =
      expectSoundFile(*atTheOrigin.templateMesh, *phantomDesign().scan, "at the origin");
  const std::vector<Placement> placements{
      {"200 mm along x", translation(200, 0, 0)},
      {"500 mm along z", translation(0, 0, -500)},
      {"turned and 200 mm along y", turnedAndMoved(37, {1, 2, 3}, {0, 200, 0})},
  };
  GuideObserver quiet;
  for (const Placement& placement : placements) {
    SCOPED_TRACE(placement.name);
    const GuideSnapshot moved = movedDesign(phantomDesign(), placement.motion);
    const GuideResult result = computeGuideMesh(moved, quiet);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    expectSoundFile(*result.templateMesh, *moved.scan, placement.name, volume);
  }
}

// The file of a template lies on the scan's own file, which a scanner may leave far from the
// origin and turned against the case. A template with needles and caps, as a case of an older
// version may hold one, is written there without them.
TEST(TemplateAnywhere, ATemplateWrittenFarFromTheOriginIsTheSameCleanSolid) {
  const GuideResult& atTheOrigin = computedAtTheOrigin();
  ASSERT_TRUE(atTheOrigin.ok()) << atTheOrigin.message.toStdString();
  CFlatMesh fine = withFineFacets(*atTheOrigin.templateMesh);
  ASSERT_GE(countFineFacets(fine, kFinestSide, kLeastCorner), 20);
  ASSERT_TRUE(Mesh::findSolidFaults(fine).isClosedSolid());
  const double volume = test::judgeWithVtk(fine).volume;
  for (const Placement& placement :
       {Placement{"written turned, 500 mm away",
                  turnedAndMoved(-61, {3, -1, 2}, {500, -300, -400})},
        Placement{"written 200 mm along z", translation(0.37, -0.61, -200.13)}}) {
    SCOPED_TRACE(placement.name);
    CFlatMesh guide(fine);
    transformMesh(guide, placement.motion);
    const GuideSnapshot moved = movedDesign(phantomDesign(), placement.motion);
    EXPECT_THAT(
        makeTemplateSolidForFile(guide, moved.scan.get(), TemplateSource::Computed).toStdString(),
        testing::IsEmpty());
    expectSoundFile(guide, *moved.scan, placement.name, volume);
  }
}

// The bytes of the mesh's binary STL file.
std::string stlBytes(const CFlatMesh& mesh) {
  const test::ScratchFolder folder;
  const auto file = folder / "mesh.stl";
  EXPECT_TRUE(mesh.writeBinaryStl(file));
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fine facets of the phantom's template are taken out while it is checked: the template that
// the computation hands over has none, and the step that would take them out after it leaves it as
// it is.
TEST(TemplateAnywhere, TheFineFacetsAreTakenOutWhileTheTemplateIsChecked) {
  GuideObserver quiet;
  struct KeptInTheFrame : TemplateTakeBack {
    void now(CFlatMesh&, const PlaceNaming&, bool) override {}
  } kept;
  const C3DTransformation frame = frameOfDesign(phantomDesign());
  const GuideResult run =
      guide_run::Run(movedDesign(phantomDesign(), frame), quiet, kept).compute();
  ASSERT_TRUE(run.ok()) << run.message.toStdString();
  EXPECT_EQ(countFineFacets(*run.templateMesh, kFinestSide, kLeastCorner), 0);
  EXPECT_TRUE(Mesh::findSolidFaults(*run.templateMesh).isClosedSolid());
  CFlatMesh back(*run.templateMesh);
  transformMeshKeepingVerticesApart(back, frame.inverse());
  const GuideResult& whole = computedAtTheOrigin();
  ASSERT_TRUE(whole.ok()) << whole.message.toStdString();
  EXPECT_TRUE(stlBytes(back) == stlBytes(*whole.templateMesh))
      << "the template was changed after the computation handed it over";
}

// Taken out of a sound template and judged only where they changed it, the fine facets go as the
// step that judges the template it gives as a whole takes them out.
TEST(TemplateAnywhere, FineFacetsTakenOutOfASoundSolidGoAsTheWholeStepTakesThemOut) {
  const GuideResult& atTheOrigin = computedAtTheOrigin();
  ASSERT_TRUE(atTheOrigin.ok()) << atTheOrigin.message.toStdString();
  CFlatMesh fine = withFineFacets(*atTheOrigin.templateMesh);
  ASSERT_GE(countFineFacets(fine, kFinestSide, kLeastCorner), 20);
  const CFlatMesh& scan = *phantomDesign().scan;
  CFlatMesh alone(fine);
  const TemplateFacets settled = settleTemplateFacets(alone, &scan);
  ASSERT_TRUE(settled.isSound(true));
  ASSERT_EQ(settled.fineFacets, 0);
  takeOutFineFacetsOfSolid(fine, scan, true);
  EXPECT_EQ(countFineFacets(fine, kFinestSide, kLeastCorner), 0);
  EXPECT_TRUE(stlBytes(fine) == stlBytes(alone)) << "not as the whole step takes them out";
}

// A template that the mending left without fine facets stays as it is when they are taken out,
// and one with a fine facet that the mending did not take out loses it.
TEST(TemplateAnywhere, FineFacetsTakenOutAfterTheMendingLeaveATemplateWithoutThemAsItIs) {
  const GuideResult& atTheOrigin = computedAtTheOrigin();
  ASSERT_TRUE(atTheOrigin.ok()) << atTheOrigin.message.toStdString();
  const CFlatMesh& scan = *phantomDesign().scan;
  CFlatMesh clean(*atTheOrigin.templateMesh);
  ASSERT_EQ(countFineFacets(clean, kFinestSide, kLeastCorner), 0);
  const std::string given = stlBytes(clean);
  takeOutFineFacetsOfSolid(clean, scan, true);
  EXPECT_TRUE(stlBytes(clean) == given);
  test::capSide(clean, 7'700, 3e-6);
  ASSERT_GT(countFineFacets(clean, kFinestSide, kLeastCorner), 0);
  takeOutFineFacetsOfSolid(clean, scan, true);
  EXPECT_EQ(countFineFacets(clean, kFinestSide, kLeastCorner), 0);
}

// A seeded design whose wires, computed where the scan lies turned and 500 mm away, fold into
// facets that cross: it is the same clean solid there as at the origin.
TEST(TemplateAnywhere, ASeededDesignTurnedFarAwayIsTheSameCleanSolid) {
  const C3DTransformation motion = turnedAndMoved(-61, {3, -1, 2}, {500, -300, -400});
  GuideObserver quiet;
  const GuideSnapshot design = test::phantomDesign(test::phantomScan(), test::seededDesign(3));
  const GuideResult atTheOrigin = computeGuideMesh(design, quiet);
  ASSERT_TRUE(atTheOrigin.ok()) << atTheOrigin.message.toStdString();
  const double volume =
      expectSoundFile(*atTheOrigin.templateMesh, *design.scan, "seed 3 at the origin");
  const GuideSnapshot moved = movedDesign(design, motion);
  const GuideResult far = computeGuideMesh(moved, quiet);
  ASSERT_TRUE(far.ok()) << far.message.toStdString();
  expectSoundFile(*far.templateMesh, *moved.scan, "seed 3 far away", volume);
}

// Two balls joined by a bar, computed near the origin with their poles 5 nm apart, which no side
// joins: taken back 448 mm and more away, where floats are 30 nm apart, the poles would round to
// one place, which a file's reader welds into a vertex where the surface touches itself.
TEST(TemplateAnywhere, VerticesThatRoundingIntoTheCaseWouldWeldAreKeptApart) {
  const CFlatMesh lower = test::sphereMesh({0, 0, 5}, 1, 12);
  const CFlatMesh upper = test::sphereMesh({0, 0, 7.000005f}, 1, 12);
  const CFlatMesh bar = test::boxMesh({0.7f, -0.2f, 5}, {1.4f, 0.2f, 7});
  const MeshUnion united = uniteMeshes({&lower, &upper, &bar});
  ASSERT_TRUE(united.mesh) << united.failure;
  const CFlatMesh& balls = *united.mesh;
  GuideSnapshot design;
  design.scan = std::make_shared<CFlatMesh>(test::boxMesh({440, -330, -400}, {456, -310, -390}));
  GuideObserver quiet;
  const GuideResult result = computeInFrameNearOrigin(
      design, quiet, [&balls](const GuideSnapshot&, GuideObserver&, TemplateTakeBack&) {
        GuideResult built;
        built.status = GuideStatus::built;
        built.templateMesh = std::make_unique<CFlatMesh>(balls);
        return built;
      });
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  const CFlatMesh& guide = *result.templateMesh;
  EXPECT_TRUE(Mesh::findSolidFaults(guide).isClosedSolid());
  // The poles stay two vertices, each within the few steps of the float grid there that keep them
  // apart.
  const Point3d poles = Point3d(0, 0, 6) - frameOfDesign(design).translation;
  int atThePoles = 0;
  for (int vertex = 0; vertex < guide.getNumberOfVertices(); ++vertex) {
    atThePoles += (Point3d(guide.getVertex(vertex)) - poles).length() < 2.5e-4;
  }
  EXPECT_EQ(atThePoles, 2);
  const test::CgalVerdict cgal = test::judgeWithCgal(guide);
  EXPECT_TRUE(cgal.closed);
  EXPECT_EQ(cgal.crossingPairs, 0u);
}

// A facet that no sound change takes out within the clearance is not written: the refusal names
// where, by the element and the depth, places within 3 mm of each other as one, and asks for no
// change of the design.
TEST(TemplateAnywhere, FineFacetsThatStayAreNamedInTheRefusal) {
  const CFlatMesh scan = test::sphereMesh({0, 0, -30}, 30, 96);
  const PlaceNaming naming{{{Box3f(Point3f{-5, -5, -3}, Point3f{5, 5, 0}), 1, "the buccal wire"}},
                           {0, 0, 1}};
  EXPECT_TRUE(fineFacetsRefusal({}, scan, naming, "the template").isEmpty());
  const std::string refusal =
      fineFacetsRefusal({{1, 1, -2}, {1.5, 1, -2}, {15, 15, -1}}, scan, naming, "the template")
          .toStdString();
  EXPECT_THAT(refusal, testing::StartsWith("The template could not be built: in the coordinates of "
                                           "the model scan the template keeps 3 facet(s) finer "
                                           "than 1 µm or 0.1° at the buccal wire, 2.0 mm below the "
                                           "tips of the teeth; at the template, "));
  // What keeps a change from taking them out.
  EXPECT_THAT(refusal, testing::HasSubstr("which no change could take out without coming nearer to "
                                          "the model scan, moving the surface by more than 0.01 mm "
                                          "or folding it"));
  EXPECT_THAT(refusal, test::endsAsTheProgramsFault());
}

// A splinter 16 mm long and 20 µm thick beside the scan, whose long sides are needles of 0.07°
// that no change takes out without moving the surface by more than 10 µm and leaves a solid: the
// computation is refused, at the origin and far from it, where it was written with a warning.
TEST(TemplateAnywhere, ATemplateThatKeepsFineFacetsIsRefused) {
  for (const Vec3d& at : {Vec3d(0, 0, 0), Vec3d(0, 0, 500)}) {
    GuideSnapshot design;
    design.scan = std::make_shared<CFlatMesh>(
        test::boxMesh(Point3f(at + Vec3d(-20, -20, -10)), Point3f(at + Vec3d(20, 20, 0))));
    GuideObserver quiet;
    const GuideResult result = computeInFrameNearOrigin(
        design, quiet, [](const GuideSnapshot& inFrame, GuideObserver&, TemplateTakeBack&) {
          const Point3f low = inFrame.scan->getBoundingBox().max + Vec3f(-28, -20, 0.1f);
          const Box3f box(low, low + Vec3f(16, 0.02f, 0.02f));
          GuideResult built;
          built.status = GuideStatus::built;
          built.templateMesh = std::make_unique<CFlatMesh>(test::boxMesh(box.min, box.max));
          auto naming = std::make_shared<PlaceNaming>();
          naming->pieces.push_back({box, 1, "the buccal wire"});
          naming->up = Vec3d(0, 0, 1);
          built.naming = naming;
          return built;
        });
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.templateMesh);
    const std::string message = result.message.toStdString();
    EXPECT_THAT(message, testing::HasSubstr("facet(s) finer than 1 µm or 0.1° at the buccal wire"));
    EXPECT_THAT(message, test::endsAsTheProgramsFault());
  }
}

// Two boxes through each other beside a scan 500 mm away, which no settling in the case makes one
// solid: the refusal names the place where they cross and what may help there, since the same
// design gives the same template.
TEST(TemplateAnywhere, ATemplateThatIsNoSolidInTheCaseIsRefusedWithThePlace) {
  GuideSnapshot design;
  design.scan = std::make_shared<CFlatMesh>(test::boxMesh({-20, -20, 490}, {20, 20, 500}));
  GuideObserver quiet;
  const GuideResult result = computeInFrameNearOrigin(
      design, quiet, [](const GuideSnapshot& inFrame, GuideObserver&, TemplateTakeBack&) {
        const Point3f top = inFrame.scan->getBoundingBox().max;
        auto boxes = std::make_unique<CFlatMesh>(
            test::boxMesh(top + Vec3f(-30, -4, 2), top + Vec3f(-26, 0, 5)));
        boxes->appendMesh(test::boxMesh(top + Vec3f(-28, -2, 3), top + Vec3f(-24, 2, 6)));
        GuideResult built;
        built.status = GuideStatus::built;
        auto naming = std::make_shared<PlaceNaming>();
        naming->pieces.push_back({boxes->getBoundingBox(), 1, "the buccal wire"});
        naming->up = Vec3d(0, 0, 1);
        built.naming = naming;
        built.templateMesh = std::move(boxes);
        return built;
      });
  EXPECT_FALSE(result.ok());
  const std::string message = result.message.toStdString();
  EXPECT_THAT(message, testing::StartsWith("The template could not be built: in the coordinates of "
                                           "the model scan the template is no sound solid: "));
  EXPECT_THAT(message, testing::HasSubstr("facets that cross each other, at the buccal wire"));
  EXPECT_THAT(message, test::endsAsTheProgramsFault());
}

// A support that the scan cuts in two goes with the part that carries the most of its surface,
// however the case is turned; whether a box about the part left out holds the sleeve's axis
// depends on the turn.
TEST(TemplateAnywhere, ASleeveSupportGoesWithThePartThatCarriesMostOfItHoweverTurned) {
  const CFlatMesh support = test::boxMesh({-2, -2, 0}, {2, 2, 5});
  const CFlatMesh scan = test::sphereMesh({0, 0, -30}, 20);
  struct Case {
    std::string name;
    CFlatMesh kept, loose;
    bool leftOut;
  };
  const std::vector<Case> cases{
      {"the part kept carries more", test::boxMesh({-2, -2, 0}, {2, 0.4f, 5}),
       test::boxMesh({-2, 0.6f, 0}, {2, 2, 5}), false},
      {"the part left out carries more", test::boxMesh({-2, -2, 0}, {20, -1.2f, 5}),
       test::boxMesh({-2, -1, 0}, {2, 2, 5}), true},
  };
  for (const Case& c : cases) {
    for (const double degrees : {0.0, 45.0, 30.0}) {
      SCOPED_TRACE(c.name + ", turned by " + std::to_string(degrees) + "°");
      const C3DTransformation motion = turnedAndMoved(degrees, {0, 0, 1}, {0, 0, 0});
      auto guide = std::make_unique<CFlatMesh>(c.kept);
      guide->appendMesh(c.loose);
      transformMesh(*guide, motion);
      CFlatMesh turned(support);
      transformMesh(turned, motion);
      std::vector<QString> warnings;
      const std::set<int> leftOut =
          keepLargestPart(guide, {{0, 36, &turned}}, scan, {{}, {0, 0, 1}}, warnings);
      EXPECT_EQ(leftOut.contains(0), c.leftOut);
      EXPECT_EQ(warnings.size(), 1u);
      EXPECT_EQ(!warnings.empty() && warnings[0].contains("The sleeve support of tooth 36 is not "
                                                          "joined to the template"),
                c.leftOut);
      EXPECT_NEAR(test::judgeWithVtk(*guide).volume, test::judgeWithVtk(c.kept).volume, 1e-4);
    }
  }
}

// Every support that goes with a part left out is named: two held by one loose part, and one that
// thin loose shells carry more of together than the part kept does, though each carries less.
TEST(TemplateAnywhere, EverySleeveSupportLeftOutIsNamed) {
  const CFlatMesh scan = test::sphereMesh({0, 0, -30}, 20);
  const CFlatMesh mesial = test::boxMesh({-2, -1, 0}, {0, 2, 5});
  const CFlatMesh distal = test::boxMesh({0, -1, 0}, {2, 2, 5});
  const CFlatMesh bar = test::boxMesh({0, 0, 0}, {3, 1, 1});
  struct Case {
    std::string name;
    std::vector<CFlatMesh> parts;  ///< The part kept first.
    std::vector<SupportSolid> supports;
  };
  const std::vector<Case> cases{
      {"one loose part holds two supports",
       {test::boxMesh({-2, -2, 0}, {20, -1.2f, 5}), test::boxMesh({-2, -1, 0}, {2, 2, 5})},
       {{0, 36, &mesial}, {1, 37, &distal}}},
      {"loose shells carry more together",
       {test::boxMesh({0, 0, 0}, {1.2f, 1, 1}), test::boxMesh({1.25f, 0, 0}, {3, 1, 0.05f}),
        test::boxMesh({1.25f, 0, 0.95f}, {3, 1, 1}),
        test::boxMesh({1.25f, 0, 0.06f}, {3, 0.05f, 0.94f}),
        test::boxMesh({1.25f, 0.95f, 0.06f}, {3, 1, 0.94f})},
       {{0, 36, &bar}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto guide = std::make_unique<CFlatMesh>();
    for (const CFlatMesh& part : c.parts) guide->appendMesh(part);
    std::vector<QString> warnings;
    const std::set<int> leftOut =
        keepLargestPart(guide, c.supports, scan, {{}, {0, 0, 1}}, warnings);
    EXPECT_EQ(leftOut.size(), c.supports.size());
    for (const SupportSolid& support : c.supports) {
      const QString name = QString("tooth %1").arg(support.toothNumber);
      EXPECT_TRUE(std::ranges::any_of(warnings, [&](const QString& w) { return w.contains(name); }))
          << name.toStdString();
    }
    EXPECT_NEAR(test::judgeWithVtk(*guide).volume, test::judgeWithVtk(c.parts[0]).volume, 1e-4);
  }
}

}  // namespace
