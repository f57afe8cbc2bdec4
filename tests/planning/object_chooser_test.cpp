/*
 * Drives the object chooser as a user would and checks its rows and what a pick does to the
 * selection and the model. The fixture fills the case, chooser() shows the dialog and waits until
 * its list is open, and pick() chooses a row and lets any pending deletion run. Rows come in the
 * order in which the fixture adds the objects, so row 0 is the scan, row 1 the implant's body and
 * row 2 the object without a mesh.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/points.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/document/case_dialogs.h"
#include "planning/document/object_chooser_host.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/mesh_shapes.h"

#include <vtkPolyData.h>

namespace {

class ObjectChooser : public PlanningTest {
 protected:
  ObjectChooser() {
    const CFlatMesh box = test::boxMesh({0, 0, 0}, {1, 1, 1});
    scan = doc.objects().addPolyData(meshToPolyData(&box), "ModelLJ", QColor(0, 200, 0));
    auto implant = std::make_shared<oxaImplant>(3, 6);
    getOxaUserData(&implant->mesh);
    implant->mesh.setPolyData(meshToPolyData(&box));
    implantBody = &implant->mesh;
    session.model().addObject(implant);
    auto bare = std::make_shared<oxaPolyData>();
    empty = bare.get();
    session.model().addObject(bare);
    session.model().addObject(std::make_shared<oxaPointList>());
  }

  DlgSelectObject& chooser() {
    DlgSelectObject* shown = doc.caseDialogs().showObjectChooser();
    // Its list opens from a timer of no delay, and takes the activation from then on.
    test::awaitTimersDue(std::chrono::milliseconds(1));
    EXPECT_TRUE(shown->comboBox->view()->isVisible());
    return *shown;
  }

  // Setting the index from code does not emit activated, so the signal is emitted by hand.
  // Deletions put off with deleteLater then run before the return, so do not touch the chooser
  // afterwards.
  static void pick(DlgSelectObject& chooser, int row) {
    chooser.comboBox->setCurrentIndex(row);
    emit chooser.comboBox->activated(row);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Borrowed pointers to objects that the model holds; they may dangle once a test has deleted the
  // object.
  oxaPolyData* scan = nullptr;
  oxaPolyData* implantBody = nullptr;
  oxaPolyData* empty = nullptr;
};

TEST_F(ObjectChooser, ListsEachMeshOnceWithItsPolygonsAndAnImplantByItsBody) {
  DlgSelectObject& shown = chooser();
  QStringList rows;
  for (int i = 0; i < shown.comboBox->count(); ++i) rows << shown.comboBox->itemText(i);
  const QString implantName = getObjectUserDataNameW(implantBody);
  // A box has 6 faces of 2 triangles, hence 12. The object without a mesh reads -1 with an empty
  // name, and the point list gets no row.
  EXPECT_EQ(rows, QStringList({"name=ModelLJ #poly=12", "name=" + implantName + " #poly=12",
                               "name= #poly=-1"}));
  pick(shown, 2);
}

TEST_F(ObjectChooser, APickActivatesAndShiftDeletes) {
  pick(chooser(), 0);
  EXPECT_EQ(doc.selection().getExplicitlyActiveObject(), scan);

  QWidget anywhere;
  // The activated signal carries just a row, so Shift must be down before the pick, and is
  // released afterwards so that it does not stay held for later tests.
  QTest::keyPress(&anywhere, Qt::Key_Shift, Qt::ShiftModifier);
  pick(chooser(), 0);
  QTest::keyRelease(&anywhere, Qt::Key_Shift);
  const auto left = listChooseableObjects(session.model());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, implantBody->ModelObjectId()) << "the scan went";
}

TEST_F(ObjectChooser, AMeshThatWentWhileItWasOpenIsLeftAlone) {
  // With a known object active beforehand, a selection left alone can be told from one that was
  // emptied.
  doc.selection().activateModelObject(empty, false, false);
  DlgSelectObject& shown = chooser();
  // Copied out first, because scan must not be read once the delete command has run.
  const ON_UUID id = scan->ModelObjectId();
  doc.executeCommand(oxaGuiCommand::eDeleteObject, 0, id);
  ASSERT_EQ(session.model().findObjectByUuid(id), nullptr);
  pick(shown, 0);
  EXPECT_EQ(doc.selection().getExplicitlyActiveObject(), empty);
  EXPECT_EQ(listChooseableObjects(session.model()).size(), 2u);
}

}  // namespace
