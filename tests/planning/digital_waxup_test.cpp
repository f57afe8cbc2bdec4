#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_objects.h"
#include "planning/selection/selection.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/mesh_shapes.h"

namespace {

using enum oxaGuiCommand;

/// A version with a wax-up of three teeth, each with a surface of the case named for it.
class DigitalWaxupInTheCase : public PlanningTest {
 protected:
  DigitalWaxupInTheCase() {
    session.setMode(kEditingMode, false, false);
    oxaDWaxup& waxup = doc.anatomy().getDigitalWaxup();
    const CFlatMesh cube = test::boxMesh({0, 0, 0}, {1, 1, 1});
    for (const ToothKey& key : {ToothKey{3, 6}, {3, 5}, {4, 6}}) {
      auto surface = std::make_shared<oxaPolyData>();
      surface->setPolyData(meshToPolyData(&cube));
      getOxaUserData(surface.get(), "vtkPolyData");
      setObjectUserDataName(surface.get(), waxupToothName(key).toStdString());
      session.model().addObject(surface, false, waxupToothName(key));
      waxup.findTooth(key);
      waxup.setToothGeometry(key, surface.get());
      teeth[key] = surface.get();
    }
  }

  bool hasTooth(ToothKey key) const {
    const oxaDWaxup* waxup = doc.anatomy().findDigitalWaxup();
    return waxup && waxup->hasToothAt(key);
  }

  std::map<ToothKey, oxaPolyData*> teeth;
};

TEST_F(DigitalWaxupInTheCase, TheVersionHasOneWaxupThatKnowsItsTeeth) {
  EXPECT_EQ(&doc.anatomy().getDigitalWaxup(), doc.anatomy().findDigitalWaxup());
  EXPECT_TRUE(hasTooth({3, 5}));
  EXPECT_FALSE(hasTooth({3, 7}));
}

TEST_F(DigitalWaxupInTheCase, TheCommandsStepThroughTheTeethInACircle) {
  doc.selection().activateModelObject(teeth[{4, 6}], false, false);
  doc.executeCommand(ActivateNextDigitalWaxup);
  EXPECT_EQ(doc.selection().getActiveObject(), (teeth[{3, 5}]));
  doc.executeCommand(ActivatePrevDigitalWaxup);
  EXPECT_EQ(doc.selection().getActiveObject(), (teeth[{4, 6}]));
}

TEST_F(DigitalWaxupInTheCase, DeletingAToothsSurfaceTakesItOutAndItsUndoPutsItBack) {
  oxaPolyData* surface = teeth[{3, 6}];
  ONX_Model_Object record;
  doc.objects().removeObjectById(record, surface->ModelObjectId());
  EXPECT_FALSE(hasTooth({3, 6}));
  ASSERT_TRUE(session.model().restoreRemovedObject(surface, session.model().currentLayerIndex()));
  doc.objects().reinsertObject(surface);
  EXPECT_TRUE(hasTooth({3, 6}));
  EXPECT_EQ(doc.anatomy().findDigitalWaxup()->teeth().at({3, 6}).polyData, surface);
}

TEST_F(DigitalWaxupInTheCase, AReadWaxupFindsItsTeethsSurfacesByName) {
  oxaDWaxup read;
  read.findTooth({3, 5});
  read.findTooth({4, 7});
  read.relink(session.model(), session.model().currentLayerIndex());
  EXPECT_EQ(read.teeth().at({3, 5}).polyData, (teeth[{3, 5}]));
  EXPECT_EQ(read.teeth().at({4, 7}).polyData, nullptr);
}

}  // namespace
