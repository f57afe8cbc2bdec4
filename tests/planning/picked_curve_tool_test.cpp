/*
 * Checks that a document's notes make one picked curve on first request and return it afterwards,
 * and that the dialog holding that curve stays visible through Escape and close.
 */
#include <QKeyEvent>
#include <QTest>

#include "casefile/document/document.h"
#include "casefile/objects/picked_curve.h"
#include "dialogs/curve_on_mesh_dialog.h"
#include "planning/notes/annotations.h"
#include "tests/planning/planning_fixture.h"

namespace {

using PickedCurve = PlanningTest;

TEST_F(PickedCurve, TheCaseHasOneAndItsToolStaysOpenOnEscape) {
  // Cleared first, so that the flag checked below comes from creating the curve.
  session.SetModifiedFlag(false);
  oxaPickedCurve* curve = doc.notes().getOrCreatePickedCurve();
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(session.isModified());
  EXPECT_EQ(doc.notes().getOrCreatePickedCurve(), curve);
  // Counted over all versions, so a duplicate in another version fails too.
  EXPECT_EQ(session.model().objectsOf<oxaPickedCurve>(Scope::AllVersions).size(), 1u);

  EXPECT_FALSE(doc.notes().curveOnMesh());
  DlgCurveOnMesh& tool = *doc.notes().curveOnMeshDialog();
  EXPECT_EQ(&tool.curve(), curve);
  tool.show();
  QTest::keyClick(&tool, Qt::Key_Escape);
  tool.close();
  EXPECT_TRUE(tool.isVisible());
  EXPECT_TRUE(doc.notes().curveOnMesh());
  // Hidden directly, since close() has just left it visible.
  tool.hide();
}

}  // namespace
