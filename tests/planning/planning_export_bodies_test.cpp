#include <gmock/gmock.h>

#include <vtkFeatureEdges.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <numbers>

#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/planning/export_fixtures.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

// The lab's further files go beside the planning's, whatever the chosen folder is called.
TEST_F(PlanningExport, TheAbutmentsGoBesideInAFolderNamedWithStl) {
  oxaImplant& planned = *getImplants(model, Scope::CurrentVersion).front();
  ASSERT_TRUE(planned.setLength1Abutment(2) && planned.setLength2Abutment(4) &&
              planned.setDiamAbutment(3));
  const QString chosen = qPath(folder / "prints.stl");
  ASSERT_TRUE(QDir().mkpath(chosen));
  prompts.files = {{chosen}};
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
  const auto [exportFolder, name] = exported(chosen);
  EXPECT_TRUE(QFile::exists(exportFolder + '/' + name + "-all-abutments.stl"))
      << QDir(exportFolder).entryList().join(' ').toStdString();
}

TEST_F(PlanningExport, ScanPostsAndAbutmentsGoBesideInTheSameFrame) {
  auto [exportFolder, name] = exportWithAbutment(15);
  const QString base = exportFolder + '/' + name;
  // Without scan abutments or scan bodies there are no scan posts.
  EXPECT_FALSE(QFile::exists(base + "-all-scanposts.stl"));

  // The scan and a closed stand-in of the implant: within its radius from -10 to 0 in its frame.
  keepOutput((base + "-all-abutments.stl").toStdString(), "all-abutments.stl");
  const auto abutments = readStl(base + "-all-abutments.stl");
  const vtkIdType scanCells = readStl(original)->GetNumberOfCells();
  ASSERT_GT(abutments->GetNumberOfCells(), scanCells);
  const ON_Xform toImplant = (kModelPlacement.Inverse() * kImplantPlacement).Inverse();
  double reach = 0, lowest = 0;
  for (vtkIdType i = 0; i < abutments->GetNumberOfPoints(); ++i) {
    double p[3];
    abutments->GetPoint(i, p);
    const ON_3dPoint local = toImplant * ON_3dPoint(p[0], p[1], p[2]);
    if (std::hypot(local.x, local.y) > 2.5 || local.z > 0.01 || local.z < -10.01) continue;
    reach = std::max(reach, std::hypot(local.x, local.y));
    lowest = std::min(lowest, local.z);
  }
  EXPECT_NEAR(reach, 2, 1e-3);
  EXPECT_NEAR(lowest, -10, 1e-3);
  // The abutment's segments end where its sizes put them: the caps' centres lie on the file.
  const double tilt = 15 * std::numbers::pi / 180;
  const ON_3dPoint joint(0, 0, 2), top(0, -4 * std::sin(tilt), 2 + 4 * std::cos(tilt));
  for (const ON_3dPoint& local : {joint, top}) {
    const ON_3dPoint expected = toImplant.Inverse() * local;
    double at[3] = {expected.x, expected.y, expected.z};
    double found[3];
    abutments->GetPoint(abutments->FindPoint(at), found);
    EXPECT_LT(std::hypot(found[0] - at[0], found[1] - at[1], found[2] - at[2]), 1e-3);
  }

  // Scan abutments make a scan-post file, in the scan's frame too.
  const double corner[3] = {1, 2, 3};
  place(addMesh(model, "ScanAbutments"), ballStoredUnder(kModelPlacement, corner), kModelPlacement);
  ScratchFolder again;
  prompts.files = {{qPath(again.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  std::tie(exportFolder, name) = exported(qPath(again.path()));
  const QString posts = exportFolder + '/' + name + "-all-scanposts.stl";
  const auto all = readStl(exportFolder + "/Components of " + name +
                           "-all-scanposts.stl/all-scanbodys-" + name + ".stl");
  ASSERT_GT(all->GetNumberOfPoints(), 0);
  EXPECT_LT(distance(centreOf(all), corner), 1e-3);
  // Each body once: the file of all of them is a component, not a second copy in the whole.
  EXPECT_EQ(readStl(posts)->GetNumberOfCells(), scanCells + all->GetNumberOfCells());
}

// Two segments in one line are one cylinder in the lab's file: no caps face to face inside it.
TEST_F(PlanningExport, AnAbutmentInOneLineIsOneBodyWithoutAWallInside) {
  const auto [exportFolder, name] = exportWithAbutment(0);
  CFlatMesh file;
  ASSERT_TRUE(file.readStl((exportFolder + '/' + name + "-all-abutments.stl").toStdString()));
  EXPECT_EQ(test::judgeWithVtk(file).nonManifoldEdges, 0);
}

// The volume that two cylinders of radius r share: the first from the origin up the z axis for h1,
// the second from its top for h2, tilted by `degrees` about the x axis towards -y. Counted on a
// grid of cells 5 µm wide over the first one's box.
double overlapOfSegments(double r, double h1, double h2, double degrees) {
  const double tilt = degrees * std::numbers::pi / 180, step = 0.005;
  const double dy = -std::sin(tilt), dz = std::cos(tilt);
  long inside = 0;
  for (double x = -r + step / 2; x < r; x += step) {
    for (double y = -r + step / 2; y < r; y += step) {
      if (x * x + y * y > r * r) continue;
      for (double z = step / 2; z < h1; z += step) {
        const double u = z - h1, along = y * dy + u * dz;
        const double across = x * x + y * y + u * u - along * along;
        if (along >= 0 && along <= h2 && across <= r * r) ++inside;
      }
    }
  }
  return inside * step * step * step;
}

// A tilted abutment is its two segments united: one closed body in the file's coordinates, without
// their overlap counted twice, where two shells would cross each other at the joint. Tilted by a
// degree, the union's facets cross in floats until they are mended; turned right back, the
// segments' walls lie on each other.
TEST_F(PlanningExport, ATiltedAbutmentIsOneClosedBodyOfItsSegmentsUnion) {
  oxaImplant& planned = *getImplants(model, Scope::CurrentVersion).front();
  ASSERT_TRUE(planned.setLength1Abutment(2) && planned.setLength2Abutment(4) &&
              planned.setDiamAbutment(3));
  const double r = 1.5, full = std::numbers::pi * r * r * 6;
  const ON_Xform toFile = kModelPlacement.Inverse();
  // The abutment's part of the file and the volume of its body.
  const auto abutment = [&](double angle) -> std::pair<std::unique_ptr<CFlatMesh>, double> {
    planned.setAngleAbutment(angle);
    const QString path = qPath(folder.path()) + QString("/abutments %1.stl").arg(angle);
    EXPECT_TRUE(doc.exports().exportAbutmentsStl(path, "4711", &toFile));
    const double tilt = angle * std::numbers::pi / 180;
    const ON_3dPoint top =
        toFile * kImplantPlacement * ON_3dPoint(0, -4 * std::sin(tilt), 2 + 4 * std::cos(tilt));
    vtkNew<vtkPolyDataConnectivityFilter> part;
    part->SetInputData(readStl(path));
    part->SetExtractionModeToClosestPointRegion();
    part->SetClosestPoint(top.x, top.y, top.z);
    part->Update();
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(part->GetOutput());
    mass->Update();
    return {polyDataToFlatMesh(part->GetOutput()), mass->GetVolume()};
  };
  // The straight one is one cylinder; the file's facets leave this much of the round one.
  const double faceted = abutment(0).second / full;
  ASSERT_NEAR(faceted, 1, 0.01);
  for (const double angle : {1.0, 15.0, -25.0, 90.0, 180.0}) {
    SCOPED_TRACE(angle);
    const auto [mesh, volume] = abutment(angle);
    ASSERT_TRUE(mesh);
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(*mesh);
    EXPECT_TRUE(faults.isClosedSolid())
        << faults.parts << " parts, " << faults.openEdges << " open, " << faults.overfullEdges
        << " overfull edges, " << faults.intersectingPairs << " crossing pairs";
    // The facets cut the shared part a little otherwise than the whole round body.
    const double overlap = overlapOfSegments(r, 2, 4, std::abs(angle));
    EXPECT_NEAR(volume, faceted * (full - overlap), 0.005 + 2 * (1 - faceted) * overlap)
        << "overlap " << overlap;
  }
  EXPECT_EQ(prompts.shown.size(), 0u) << prompts.text();
}

TEST_F(PlanningExport, TheBiteSplineIsAThinTubeThroughItsPointsInTheFilesFrame) {
  const ON_3dPoint ends[] = {{-20, 10, 4}, {22, 12, 5}};
  model.setCaseAttribute("3 -20 10 4", "BiteSplineP0", true);
  model.setCaseAttribute("3 1 -14 6", "BiteSplineP1", true);
  model.setCaseAttribute("3 22 12 5", "BiteSplineP2", true);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const auto tube =
      readStl(exportFolder + "/Components of " + name + "-all.stl/BiteSpline-" + name + ".stl");
  ASSERT_GT(tube->GetNumberOfPoints(), 20);
  // Its end rings stand 0.1 mm about the spline's end points, as the scan's frame has them.
  for (const ON_3dPoint& end : ends) {
    const ON_3dPoint local = kModelPlacement.Inverse() * end;
    double at[3] = {local.x, local.y, local.z}, found[3];
    tube->GetPoint(tube->FindPoint(at), found);
    EXPECT_NEAR(std::hypot(found[0] - at[0], found[1] - at[1], found[2] - at[2]), 0.1, 1e-3);
  }
}

using ExportNames = PlanningExport;

// A lab takes each component for the part its name says: the sleeve is a closed body it can print
// or subtract, and three scan bodies are three files.
TEST_F(ExportNames, TheSleeveIsClosedAndEachScanBodyHasAFileOfItsTooth) {
  for (const int position : {4, 5}) {
    const auto other = std::make_shared<oxaImplant>(3, position);
    getOxaUserData(&other->mesh);
    setObjectUserDataXform(
        &other->mesh, ON_Xform::Translation({-8.0 * (6 - position), 0, 0}) * kImplantPlacement);
    other->setDiameterText("4.0");
    other->setLengthText("10");
    model.addObject(other);
  }
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    oxaPolyData* body = addMesh(model, "ScanBody", tetrahedron());
    setAttribute(body, toQString(implant->ModelObjectId()), "AbutmentOfImplant");
  }
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const QString parts = exportFolder + "/Components of " + name + "-all.stl/";
  for (const char* tooth : {"34", "35", "36"}) {
    SCOPED_TRACE(tooth);
    EXPECT_TRUE(QFile::exists(parts + "ScanBody " + tooth + '-' + name + ".stl"));
    const auto sleeve = readStl(parts + "Sleeve-" + tooth + '-' + name + ".stl");
    ASSERT_GT(sleeve->GetNumberOfCells(), 20);
    vtkNew<vtkFeatureEdges> open;
    open->SetInputData(sleeve);
    open->BoundaryEdgesOn();
    open->NonManifoldEdgesOn();
    open->FeatureEdgesOff();
    open->ManifoldEdgesOff();
    open->Update();
    EXPECT_EQ(open->GetOutput()->GetNumberOfCells(), 0);
  }
  EXPECT_FALSE(QFile::exists(parts + "ScanBody-" + name + ".stl"));
}

}  // namespace
