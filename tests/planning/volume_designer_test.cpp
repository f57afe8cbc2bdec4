/*
 * Drives contour-based volume design through GUI commands and checks the outcome in three places:
 * the clouds that the designer holds, the volume that a cloud links, and the objects that the case
 * lists under "DesignVolume-0". One helper makes a cloud with contours, another collects the
 * case's volumes of that name, so a leftover or a duplicate shows in the count. Within a test the
 * builds, undos and deletions run on one document, so each step starts from the state that the
 * previous one left.
 */
#include "planning/volume_design/volume_designer.h"

#include <vtkPolyData.h>

#include <QUndoStack>

#include "casefile/document/document.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "planning/workflow/workflow.h"
#include "support/commands/gui_command.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/sphere_contours.h"

namespace {

using enum oxaGuiCommand;
using DesignVolume = PlanningTest;

/// A new volume with the contours of a sphere of radius 8 on 7 planes.
oxaPointCloud& newSphereVolume(CTarveluneDoc& doc) {
  doc.executeCommand(VolumeEditNewVolume);
  // Without an index the designer hands out the current cloud, which right after the command is
  // the new one.
  oxaPointCloud& cloud = *doc.volumeDesigner().getPointCloud();
  EXPECT_TRUE(test::drawSphereContours(cloud, {0, 0, 0}, 8, 7));
  return cloud;
}

// Joins the mesh list and the records of that name by object pointer. A record whose object is no
// listed mesh drops out, and a mesh is counted once per record, so a size of 1 means one mesh
// under one record.
std::vector<oxaPolyData*> designVolumesOf(const oxaDocument& model) {
  std::vector<oxaPolyData*> found;
  for (oxaPolyData* object : model.getPolyDataList(Scope::CurrentVersion)) {
    for (const ONX_Model_Object& record :
         model.findObjectRecordsByName("DesignVolume-0", Scope::CurrentVersion)) {
      if (record.m_object.get() == object) found.push_back(object);
    }
  }
  return found;
}

TEST_F(DesignVolume, OnlyTheNewVolumeCommandMakesPointCloudsAndNextCyclesThem) {
  VolumeDesigner& designer = doc.volumeDesigner();
  // Asked before a cloud exists, the designer answers with null, -1 and false. The count of 0
  // afterwards shows that asking made no cloud.
  EXPECT_EQ(designer.getPointCloud(-1), nullptr);
  EXPECT_EQ(designer.getCurrentPointCloudPlane(), -1);
  EXPECT_FALSE(designer.removeSelectedPointCloudPlane());
  EXPECT_EQ(designer.countPointClouds(), 0);

  for (int i = 0; i < 3; ++i) doc.executeCommand(VolumeEditNewVolume);
  ASSERT_EQ(designer.countPointClouds(), 3);
  EXPECT_EQ(designer.currentPointCloud(), 2);
  EXPECT_EQ(designer.getPointCloud(2)->colour(), contourColour(2));
  std::vector<int> visited;
  // From cloud 2 the first step wraps to 0, then come 1 and 2, and the fourth wraps to 0 again.
  for (int i = 0; i < 4; ++i) {
    doc.executeCommand(VolumeEditNextVolume);
    visited.push_back(designer.currentPointCloud());
  }
  EXPECT_EQ(visited, (std::vector{0, 1, 2, 0}));
  EXPECT_EQ(designer.getPointCloud(7), nullptr);
  EXPECT_EQ(designer.countPointClouds(), 3);
}

TEST_F(DesignVolume, TheFinalVolumeReplacesThePreviewAndAFailedBuildKeepsIt) {
  const test::CapturedDiagnostics quiet;
  oxaPointCloud& cloud = newSphereVolume(doc);
  oxaDocument& model = session.model();

  doc.executeCommand(VolumeEditPreviewVolume);
  ASSERT_EQ(designVolumesOf(model).size(), 1u) << prompts.text();
  oxaPolyData* preview = cloud.designVolume();
  ASSERT_EQ(designVolumesOf(model).front(), preview);
  // The id is copied now because the final build takes the preview out of the case; the lookup by
  // id then proves that it went.
  const ON_UUID previewId = preview->ModelObjectId();

  doc.executeCommand(VolumeEditFinalVolume);
  ASSERT_EQ(designVolumesOf(model).size(), 1u);
  oxaPolyData* final = cloud.designVolume();
  EXPECT_EQ(designVolumesOf(model).front(), final);
  EXPECT_EQ(model.findObjectByUuid(previewId), nullptr);
  const vtkIdType cells = final->getMesh()->GetNumberOfCells();

  // Planes are removed until the call returns false, which leaves a cloud without contours, so
  // that the next build has to fail.
  while (cloud.removePlane(-1)) {
  }
  prompts.shown.clear();
  doc.executeCommand(VolumeEditFinalVolume);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("no contour"));
  ASSERT_EQ(designVolumesOf(model).size(), 1u);
  EXPECT_EQ(cloud.designVolume(), final);
  EXPECT_EQ(final->getMesh()->GetNumberOfCells(), cells);
}

TEST_F(DesignVolume, UndoAndRedoLeaveACloudOneVolumeAndTheCaseTheSameOne) {
  const test::CapturedDiagnostics quiet;
  oxaPointCloud& cloud = newSphereVolume(doc);
  oxaDocument& model = session.model();
  QUndoStack& history = doc.workflow().getUndoStack();
  // After each step the case holds exactly the volume that the cloud links, or none at all.
  const auto holds = [&](const oxaPolyData* expected, const char* step) {
    SCOPED_TRACE(step);
    const std::vector<oxaPolyData*> shown = designVolumesOf(model);
    if (!expected) {
      EXPECT_TRUE(shown.empty()) << shown.size() << " design volumes";
      // After an undo the cloud may still link a volume, as long as the case no longer finds that
      // volume by its id.
      EXPECT_TRUE(!cloud.designVolume() ||
                  !model.findObjectByUuid(cloud.designVolume()->ModelObjectId()));
      return;
    }
    // A failed ASSERT leaves just this lambda, not the test; it guards front() against an empty
    // list.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), expected);
    EXPECT_EQ(cloud.designVolume(), expected);
  };

  doc.executeCommand(VolumeEditPreviewVolume);
  oxaPolyData* preview = cloud.designVolume();
  ASSERT_NE(preview, nullptr) << prompts.text();
  doc.executeCommand(VolumeEditFinalVolume);
  oxaPolyData* final = cloud.designVolume();
  ASSERT_NE(final, preview);
  holds(final, "final");

  history.undo();
  holds(preview, "final undone");
  history.undo();
  holds(nullptr, "preview undone");
  history.redo();
  holds(preview, "preview redone");
  history.redo();
  holds(final, "final redone");

  // The deletion joins the same history as the builds. After the next preview, one undo takes back
  // that preview and a second one the deletion.
  doc.executeCommand(eDeleteObject, kCommandOff, final->ModelObjectId());
  holds(nullptr, "final deleted");
  doc.executeCommand(VolumeEditPreviewVolume);
  oxaPolyData* second = cloud.designVolume();
  holds(second, "preview after the deletion");
  history.undo();
  holds(nullptr, "second preview undone");
  history.undo();
  holds(final, "deletion undone");
  // Built while the restored final is in the case, so its undo must bring back that very object
  // and not a rebuilt one.
  doc.executeCommand(VolumeEditPreviewVolume);
  holds(cloud.designVolume(), "preview over the restored final");
  EXPECT_NE(cloud.designVolume(), final);
  history.undo();
  holds(final, "that preview undone");
}

TEST_F(DesignVolume, AContourWithoutACurveIsLeftOutAndTheUserToldOfIt) {
  const test::CapturedDiagnostics quiet;
  oxaPointCloud& cloud = newSphereVolume(doc);
  // What Delete leaves of a contour: one node, and two on one spot.
  for (const int nodes : {1, 2}) {
    oxaPointCloud::pointsInPlane plane;
    plane.point = {0, 0, 3};
    plane.normal = {0, 0, 1};
    // Both nodes get the same coordinates, so two of them span no more length than one does.
    plane.nodes.assign(nodes, Point3d(1, 2, 3));
    ASSERT_TRUE(cloud.appendPlane(cloud.planeCount(), plane));
  }
  doc.executeCommand(VolumeEditFinalVolume);
  // The sphere's own seven contours still yield a volume; the two bad ones are reported, not
  // fatal.
  EXPECT_NE(cloud.designVolume(), nullptr);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("contourwidget without curve npts=1\n"
                                                 "contourwidget without curve npts=2"));
}

}  // namespace
