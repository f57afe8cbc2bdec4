/*
 * Drives the volume comparison through the commands a user would give: import two surface scans,
 * fit the later onto the earlier by picked points, outline a region and analyse it. The fixture
 * writes generated plates to a scratch folder and feeds their paths to the import prompt, so both
 * scans pass through real STL files. Commands, picks and results share one case, so their order
 * matters: a pick goes to whichever picking command was switched on last. Results are read back
 * from the clipboard, the prompts' text and the case's objects.
 */
#include <gmock/gmock.h>

#include <vtkActor.h>
#include <QClipboard>
#include <QGuiApplication>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "planning/analysis/volume_comparison.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/picked_points.h"
#include "planning/compare/point_picking.h"
#include "planning/objects/case_objects.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "views/picking/point_on_mesh.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::Not;

// A 30 x 30 mm plate from (-5, -5); the second carries a plateau 1 mm high over the 20 x 20 mm
// from (0, 0), the region that is compared.
CFlatMesh plate(bool plateau) {
  CFlatMesh mesh = test::gridMesh(30);
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    Point3f point = mesh.getVertex(vertex) - Vec3f(5, 5, 0);
    // Both borders count as inside, so vertices at exactly 0 and 20 are raised too. The flat top
    // then spans the full 20 x 20 mm, and the slope down to the plate lies outside it.
    const bool inside = point[0] >= 0 && point[0] <= 20 && point[1] >= 0 && point[1] <= 20;
    if (plateau && inside) point[2] = 1;
    mesh.setVertex(vertex, point);
  }
  return mesh;
}

class VolumeComparisonCommands : public PlanningTest {
 protected:
  VolumeComparisonCommands() { doc.workflow().setProcessType(kVolumeCompare, false); }

  // Gives back the last surface in the case's list, or null when the list is empty; the tests
  // check the name to know which import they hold.
  oxaPolyData* import(const CFlatMesh& mesh, const std::string& name) {
    EXPECT_TRUE(mesh.writeBinaryStl(folder / name));
    prompts.files = {{QString::fromStdString((folder / name).string())}};
    doc.executeCommand(VCSurfacesImport);
    const auto surfaces = findVcSurfaces(doc);
    return surfaces.empty() ? nullptr : surfaces.back();
  }

  // A point where the surface lies in the case now, for a point of its mesh.
  CPointOnMesh pickAt(oxaPolyData* surface, const Point3f& own) const {
    // Picks are in world coordinates. Taking the mesh's own point through the object's current
    // transform lets the same corner be named on both scans, wherever each one lies.
    const ON_3dPoint world = getObjectUserDataXform(surface) * ON_3dPoint(own[0], own[1], own[2]);
    const CPointOnMesh::Vec point{world.x, world.y, world.z}, normal{0, 0, 1};
    return CPointOnMesh(&point, &normal, viewActorOf(surface), surface);
  }

  const test::ScratchFolder folder;
};

TEST_F(VolumeComparisonCommands, ImportedFittedAndAnalysedTheRegionHoldsALayerOfItsArea) {
  oxaPolyData* reference = import(plate(false), "before.stl");
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(getObjectUserDataNameW(reference), "VCSurface-1");
  // The first import also gives the case its file name; the path is kept below to show that the
  // second import leaves it alone.
  EXPECT_THAT(session.getFilePath().toStdString(),
              testing::ContainsRegex("VolCF-[0-9-]+-vol\\.oxa$"));
  EXPECT_TRUE(doc.objects().isPositionLocked(reference));
  const QString path = session.getFilePath();

  oxaPolyData* compared = import(plate(true), "after.stl");
  ASSERT_NE(compared, nullptr);
  EXPECT_EQ(getObjectUserDataNameW(compared), "VCSurface-2");
  // The first surface is locked as the fixed reference, while the second must stay free to be
  // moved by the fit.
  EXPECT_FALSE(doc.objects().isPositionLocked(compared));
  EXPECT_EQ(session.getFilePath(), path);

  // The later scan lies elsewhere, and the rough fit brings it back by four points of the plate.
  const ON_Xform away =
      ON_Xform::Translation({12, -7, 3}) * ON_Xform::Rotation(0.6, {0.2, 1, 0.3}, {1, 2, 3});
  doc.objects().setObjectTransform(compared, away, ViewType::Unassigned, false);
  MeshDisplay::of(compared)->refresh();
  doc.executeCommand(VCSurfacesFitRough, kCommandOn);
  const std::vector<Point3f> corners{{-5, -5, 0}, {25, -5, 0}, {20, 25, 0}, {-3, 10, 0}};
  // All four corners lie outside the plateau, at z = 0 on both meshes, so they match exactly. They
  // are picked in the same order on each surface, and their uneven outline fits itself in only one
  // way.
  for (const Point3f& corner : corners) doc.pointPicking().pickVcPoint(pickAt(reference, corner));
  for (const Point3f& corner : corners) doc.pointPicking().pickVcPoint(pickAt(compared, corner));
  doc.executeCommand(VCSurfacesFitRoughDoFit);
  const ON_Xform fitted = getObjectUserDataXform(compared);
  // This corner was not among the picks, so its return to its own place shows that the whole
  // transform was undone.
  const ON_3dPoint far = fitted * ON_3dPoint(25, 25, 0);
  EXPECT_NEAR(far.DistanceTo(ON_3dPoint(25, 25, 0)), 0, 1e-3);

  doc.executeCommand(VCAnalyseDefineRegion, kCommandOn);
  DlgVCPoints* dialog = doc.pointPicking().pointDialog();
  ASSERT_NE(dialog, nullptr);
  // The outline runs 0.01 mm outside the plateau, which keeps the vertices at 0 and 20 within it
  // rather than on its edge.
  for (const Point3f& corner : {Point3f(-0.01f, -0.01f, 0), Point3f(20.01f, -0.01f, 0),
                                Point3f(20.01f, 20.01f, 0), Point3f(-0.01f, 20.01f, 0)})
    doc.pointPicking().pickVcPoint(pickAt(reference, corner));
  doc.executeCommand(VCAnalyseDefineRegionDoAnalyse);
  EXPECT_THAT(prompts.text(), Not(HasSubstr("Please ensure")));

  const std::string clipboard = QGuiApplication::clipboard()->text().toStdString();
  // 20 x 20 mm raised by 1 mm makes 400 mm^3, all of it increase; spread over the 400 mm^2 it
  // gives the mean distance of 1.
  EXPECT_THAT(clipboard, HasSubstr("Volume of projected sub-Mesh=400mm^3"));
  EXPECT_THAT(clipboard, HasSubstr("comparison results for Surface:1 with Surface:2\n\tmean "
                                   "dist:1, Increase:400 Decrease:0"));
  const auto layers = collectVCSurfaces(session, true);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(getObjectUserDataNameW(layers[0]), "VCSurface-Analyse-1");
  QString pairs;
  // The layer records which surfaces it came from, by the numbers in their names.
  EXPECT_TRUE(getStringAttribute(layers[0], pairs, "VC-compared-pairs"));
  EXPECT_EQ(pairs, "surfaces-compared= (1,2)");
}

TEST_F(VolumeComparisonCommands, WithoutTwoShownSurfacesTheAnalysisSaysWhatItNeeds) {
  oxaPolyData* reference = import(plate(false), "before.stl");
  ASSERT_NE(reference, nullptr);
  doc.executeCommand(VCAnalyseDefineRegion, kCommandOn);
  for (const Point3f& corner : {Point3f(0, 0, 0), Point3f(5, 0, 0), Point3f(5, 5, 0)})
    doc.pointPicking().pickVcPoint(pickAt(reference, corner));
  doc.executeCommand(VCAnalyseDefineRegionDoAnalyse);
  EXPECT_THAT(prompts.text(),
              HasSubstr("Please ensure that two volume surfaces to compare are visible."));
  // A refused analysis must leave no layer behind.
  EXPECT_TRUE(collectVCSurfaces(session, true).empty());

  // A cancelled chooser adds nothing.
  prompts.files = {{}};
  doc.executeCommand(VCSurfacesImport);
  EXPECT_EQ(findVcSurfaces(doc).size(), 1u);
}

}  // namespace
