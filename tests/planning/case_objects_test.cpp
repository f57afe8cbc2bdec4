/*
 * Checks how objects of a case are found, locked, coloured and added through CaseObjects. The
 * tests put named meshes into the session's model and ask for them by role, so names, the current
 * jaw and the user mesh attribute decide the answers. A colour is held both by the object and by
 * the model, and the tests compare the two after a change, also across undo and redo.
 */
#include "planning/objects/case_objects.h"

#include <gmock/gmock.h>
#include <vtkProperty.h>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "planning/objects/undo_objects.h"
#include "planning/workflow/workflow.h"
#include "tests/casefile/samples.h"
#include "tests/planning/planning_fixture.h"
#include "widgets/objects/mesh_display.h"

namespace {

using testing::HasSubstr;

class CaseObjectsTest : public PlanningTest {
 protected:
  CaseObjects& objects = doc.objects();
  oxaDocument& model = session.model();

  // Gives the mesh the attribute of a user's surface as well as a name. Tests that lock or count
  // user surfaces build them with this instead of plain addMesh().
  oxaPolyData* userMesh(const char* name) {
    oxaPolyData* mesh = test::addMesh(model, name);
    setAttribute(mesh, "true", "user_defined_stl");
    return mesh;
  }
};

// A look-up reads the case and never adds to it.
TEST_F(CaseObjectsTest, LookUpsFindByRoleAndCreateNothing) {
  // Null results alone would not show an object added on the way, so the size of the table is
  // compared too.
  const auto before = model.m_object_table.size();
  EXPECT_EQ(objects.getModel(), nullptr);
  EXPECT_EQ(objects.getWaxup(), nullptr);
  EXPECT_EQ(objects.getCheckSurface(), nullptr);
  EXPECT_EQ(objects.getReductionSurface(true), nullptr);
  EXPECT_EQ(model.m_object_table.size(), before);

  // Scans of both jaws are present, so the current jaw has to pick the right one. The reference is
  // found despite the number after its name.
  session.setCurrentJaw(kLowerJaw);
  oxaPolyData* scan = test::addMesh(model, "CommonLJ");
  test::addMesh(model, "CommonUJ");
  oxaPolyData* faltrum = test::addMesh(model, "FaltrumReference-1");
  EXPECT_EQ(objects.getModel(), scan);
  EXPECT_EQ(objects.getEditionReferenceObject(), faltrum);
}

TEST_F(CaseObjectsTest, TwoReductionSurfacesAreNoneAndTheUserIsToldOnce) {
  oxaPolyData* first = userMesh("red.surf-1");
  EXPECT_EQ(objects.getReductionSurface(false), first);
  userMesh("red.surf-2");
  // With true the look-up stays silent about the second surface; with false it shows one message.
  // Both return null rather than pick one of the two.
  EXPECT_EQ(objects.getReductionSurface(true), nullptr);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(objects.getReductionSurface(false), nullptr);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("More than one reduction surface"));
}

TEST_F(CaseObjectsTest, LockingAllTwiceChangesNothingTheSecondTime) {
  oxaPolyData* a = userMesh("user_mesh-1");
  userMesh("user_mesh-2");
  // The result counts the meshes whose lock changed, not those that are locked: 2 at first, then
  // 0.
  EXPECT_EQ(objects.lockAllUserMeshes(true), 2);
  EXPECT_EQ(objects.lockAllUserMeshes(true), 0);
  EXPECT_TRUE(objects.isPositionLocked(a));
  EXPECT_TRUE(session.isModified());
  EXPECT_EQ(objects.lockAllUserMeshes(false), 2);
  EXPECT_FALSE(objects.isPositionLocked(a));

  EXPECT_FALSE(objects.isObjectLocked(a));
  objects.setObjectLocked(a, true);
  EXPECT_TRUE(objects.isObjectLocked(a));
  objects.setObjectLocked(a, false);
  EXPECT_FALSE(objects.isObjectLocked(a));
  EXPECT_FALSE(objects.setPositionLocked(nullptr, true));
}

TEST_F(CaseObjectsTest, UnlockedReferenceMarkersAreCountedBeyondTheFirst) {
  // Starts at a value no count can have, so the 0 below shows that it was written even with no
  // markers, which count as all locked.
  int beyondFirst = -1;
  EXPECT_TRUE(objects.areAllReferenceMarkersLocked(&beyondFirst));
  EXPECT_EQ(beyondFirst, 0);
  std::vector<oxaPolyData*> markers;
  for (const char* name :
       {"ReferenceMarkerUpperJaw-1", "ReferenceMarkerUpperJaw-2", "ReferenceMarkerUpperJaw-3"})
    markers.push_back(test::addMesh(model, name));
  ASSERT_EQ(model.getReferenceMarkers(Scope::CurrentVersion).size(), 3u);
  EXPECT_FALSE(objects.areAllReferenceMarkersLocked(&beyondFirst));
  // Three are unlocked, so two beyond the first. With two of them locked, one is left and the
  // number is 0 while the answer is still false: 0 does not mean that all are locked.
  EXPECT_EQ(beyondFirst, 2);
  objects.setPositionLocked(markers[0], true);
  objects.setPositionLocked(markers[1], true);
  EXPECT_FALSE(objects.areAllReferenceMarkersLocked(&beyondFirst));
  EXPECT_EQ(beyondFirst, 0);
  EXPECT_EQ(objects.lockAllReferenceMarkers(true), 1);
  EXPECT_TRUE(objects.areAllReferenceMarkersLocked(&beyondFirst));
}

TEST_F(CaseObjectsTest, DefaultColoursFollowTheKindAndTheCount) {
  EXPECT_EQ(objects.getDefaultSurfaceColor("VCSurface-1"), QColor(249, 214, 22));
  test::addMesh(model, "VCSurface-1");
  // One such surface is now in the model, so the next gets a different colour. The name ending in
  // a letter gets its own.
  EXPECT_EQ(objects.getDefaultSurfaceColor("VCSurface-2"), QColor(86, 142, 20));
  EXPECT_EQ(objects.getDefaultSurfaceColor("VCSurface-A"), QColor(0, 81, 186));
  EXPECT_EQ(objects.getDefaultSurfaceColor("CommonUJ"), QColor("#21ff06"));
  // An empty text gives the built-in colour for the lower jaw's model; a colour text replaces it.
  objects.setColorModelLJ("");
  EXPECT_EQ(objects.getDefaultSurfaceColor("CommonLJ"), QColor("#9980cc"));
  objects.setColorModelLJ("#102030");
  EXPECT_EQ(objects.getDefaultSurfaceColor("CommonLJ"), QColor("#102030"));
  EXPECT_EQ(objects.getDefaultSurfaceColor("anything"), QColor(242, 145, 0));
  userMesh("user_mesh-1");
  // The same unknown name gets another colour once the case holds a user mesh.
  EXPECT_EQ(objects.getDefaultSurfaceColor("anything"), QColor(221, 255, 0));
}

TEST_F(CaseObjectsTest, AColourTextOfTwoPartsReadsTheThirdAsZero) {
  oxaPolyData* mesh = test::addMesh(model, "user_mesh-1");
  EXPECT_TRUE(objects.setColorFromText(mesh, "10;20"));
  EXPECT_EQ(mesh->color(), ON_Color(10, 20, 0));
  EXPECT_EQ(model.getObjectColor(mesh), ON_Color(10, 20, 0));
  // Numbers are held within 0 to 255 and text that is no number reads as 0: 300 becomes 255, x and
  // -4 become 0.
  EXPECT_TRUE(objects.setColorFromText(mesh, "300;x;-4"));
  EXPECT_EQ(mesh->color(), ON_Color(255, 0, 0));
  EXPECT_FALSE(objects.setColorFromText(nullptr, "1;2;3"));
}

TEST_F(CaseObjectsTest, AColourChangeIsUndoneToTheColourBeforeEachRedo) {
  oxaPolyData* mesh = objects.addPolyData(test::tetrahedron(1), "user_mesh-1", QColor(1, 2, 3));
  QUndoStack& undo = doc.workflow().getUndoStack();
  // Pushing a command also carries it out, so the new colour is there without a call to redo().
  doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoChangeColor>(mesh->ModelObjectId(), "40;50;60", doc));
  EXPECT_EQ(undo.text(0), "the change of color.");
  EXPECT_EQ(mesh->color(), ON_Color(40, 50, 60));
  undo.undo();
  EXPECT_EQ(mesh->color(), ON_Color(1, 2, 3));
  EXPECT_EQ(model.getObjectColor(mesh), ON_Color(1, 2, 3));
  // Changed past the undo stack. The redo has to note this colour afresh, or the last undo would
  // bring back (1, 2, 3) instead of (7, 8, 9).
  objects.setColorFromText(mesh, "7;8;9");
  undo.redo();
  EXPECT_EQ(mesh->color(), ON_Color(40, 50, 60));
  undo.undo();
  EXPECT_EQ(mesh->color(), ON_Color(7, 8, 9));
}

TEST_F(CaseObjectsTest, AnAddedSurfaceIsNamedColouredAndInTheCurrentVersion) {
  EXPECT_EQ(objects.addPolyData(nullptr, "x"), nullptr);
  oxaPolyData* added = objects.addPolyData(test::tetrahedron(2), "user_mesh-1", QColor(1, 2, 3));
  ASSERT_TRUE(added);
  EXPECT_EQ(model.findObjectByName("user_mesh-1"), added);
  EXPECT_EQ(added->color(), ON_Color(1, 2, 3));
  EXPECT_EQ(model.getObjectColor(added), ON_Color(1, 2, 3));
  EXPECT_EQ(test::sizeOf(added), 2);
  EXPECT_TRUE(session.isModified());
}

// The face scan keeps its colour in the case but is drawn white in 3-D and in the slices.
TEST_F(CaseObjectsTest, AFaceScanIsDrawnWhiteWhateverItsColour) {
  // Both meshes get the same colour, so the name alone accounts for the difference in display.
  oxaPolyData* face = objects.addPolyData(test::tetrahedron(2), "FaceScan-1", QColor(10, 20, 30));
  oxaPolyData* other = objects.addPolyData(test::tetrahedron(2), "user_mesh-1", QColor(10, 20, 30));
  ASSERT_TRUE(face && other);
  EXPECT_EQ(face->color(), ON_Color(10, 20, 30));
  const MeshDisplay::Color white{1, 1, 1};
  EXPECT_EQ(MeshDisplay::of(face)->color(), white);
  EXPECT_NE(MeshDisplay::of(other)->color(), white);
  // VTK gives colour parts from 0 to 1, unlike the 0 to 255 of the object's own colour.
  double shown[3];
  MeshDisplay::of(face)->viewProperty()->GetColor(shown);
  EXPECT_EQ((MeshDisplay::Color{shown[0], shown[1], shown[2]}), white);
}

}  // namespace
