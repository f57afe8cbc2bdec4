#include <gmock/gmock.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QUndoStack>
#include <tuple>
#include "casefile/document.h"
#include "casefile/mesh_conversions.h"
#include "casefile/poly_data.h"
#include "casefile/user_data.h"
#include "casefile/user_strings.h"
#include "guide/design/design_points.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/stent/template_workflow.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/viewed_document.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/phantom.h"

namespace test {
namespace {

using enum oxaGuiCommand;

class TemplateWindow : public testing::Test, public ViewedDocument {
 protected:
  TemplateWindow() {
    showPhantom();
    session.setCurrentJaw(kLowerJaw);
    doc.account().settings.cf602Flag = true;
    phantom::ScanOptions options;
    options.scanToVolume = phantom::Pose{};
    options.triangles = 40'000;
    const CFlatMesh scan = meshOf(phantom::makeScan(options));
    doc.objects().addPolyData(meshToPolyData(&scan), getModelObjectName(kLowerJaw),
                              QColor(230, 220, 200));
    doc.workflow().setGuiCommand(StentDesign);
    doc.runGuiCommand(StentDesign, kCommandOn);
    lookFrom({0, -120, 10});
  }

  void lookFrom(const Point3d& eye) {
    vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
    camera->SetPosition(eye.data());
    camera->SetFocalPoint(0, 0, -3);
    camera->SetViewUp(0, 0, 1);
    volume.getRenderer()->ResetCameraClippingRange();
    volume.renderView(true);
  }

  /// Clicks where the cheek's side of the tooth shows in the 3-D view.
  void clickAt(int fdi, double z) {
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi != fdi) continue;
      const double along = phantom::toArch(tooth.neck[0], tooth.neck[1]).along;
      const auto p = phantom::fromArch({along, 0.5}, z);
      const QPoint at = pixelOf(volume, Point3d(p.x(), p.y(), p.z()));
      mouse(volume, QEvent::MouseButtonPress, at);
      mouse(volume, QEvent::MouseButtonRelease, at);
    }
  }

  oxaStent& stent() { return *doc.templateWorkflow().getStent(); }
};

TEST_F(TemplateWindow, ClicksInTheThreeDViewPlaceTheFrontWiresPointsOnTheScan) {
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  for (const int fdi : {42, 41, 31, 32}) clickAt(fdi, -3.5);
  const auto& points = stent().getCurrentPoints();
  ASSERT_EQ(points.size(), 4U);
  for (const DesignPoint& point : points) {
    const auto& p = point.worldPosition;
    EXPECT_LT(std::abs(phantom::distanceToScanSurface({p[0], p[1], p[2]})), 0.1);
    EXPECT_EQ(point.object, doc.objects().getModel()->ModelObjectId());
  }
}

TEST_F(TemplateWindow, TheWorkingDirectionIsTheThreeDViewsAndUndoGivesTheOldOneBack) {
  Vec3d before;
  ASSERT_TRUE(stent().getWorkingDirection(before));
  EXPECT_NEAR((before - Vec3d{0, 0, 1}).length(), 0, 1e-12);  // the lower jaw's default
  const QByteArray design = stent().writeDesignText();
  lookFrom({0, -3, 97});  // straight from above, 100 mm over the focal point
  ASSERT_TRUE(doc.runGuiCommand(StentWorkingDir, kCommandOn));
  Vec3d now;
  ASSERT_TRUE(stent().getWorkingDirection(now));
  const Vec3d expected = Vec3d{0, -3, 100}.normalized();  // focal point towards the camera
  EXPECT_NEAR((now - expected).length(), 0, 1e-9);

  lookFrom({0, -120, 10});  // a redo keeps the direction that was taken
  QUndoStack& undo = doc.workflow().getUndoStack();
  ASSERT_EQ(undo.count(), 1);
  undo.undo();
  EXPECT_EQ(stent().writeDesignText(), design);
  undo.redo();
  ASSERT_TRUE(stent().getWorkingDirection(now));
  EXPECT_NEAR((now - expected).length(), 0, 1e-9);
}

// Answers the questions that come up one after the other with these entries; an empty one
// confirms what the question offers. Each question's offer is appended to `offered`.
void answerInTurn(std::vector<QString> entries, std::shared_ptr<QStringList> offered) {
  QTimer::singleShot(0, [entries = std::move(entries), offered]() mutable {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    *offered << field->text();
    if (!entries.front().isEmpty()) field->setText(entries.front());
    entries.erase(entries.begin());
    if (!entries.empty()) answerInTurn(std::move(entries), offered);
    dialog->accept();
  });
}

TEST_F(TemplateWindow, TheReductionSurfaceLiesAtTheAskedElevationOverTheImplantsAndReplacesTheOld) {
  doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 -30 10 -4 0 -25 -4 30 10 -4 -1.5 ");
  const ON_Xform tilted = ON_Xform::Rotation(0.2, {1, 0, 0}, {0, 0, 0});
  std::vector<ON_Xform> placements;
  for (const auto& [quadrant, position, x, y] :
       {std::tuple{4, 4, -14.0, -19.0}, std::tuple{3, 4, 14.0, -19.0}}) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    placements.push_back(ON_Xform::Translation({x, y, -12}) * tilted);
    setObjectUserDataXform(&implant->mesh, placements.back());
    session.model().addObject(implant);
  }
  const CFlatMesh scan = meshOf(phantom::makeScan({.triangles = 2000}));
  oxaPolyData* earlier = doc.objects().insertSurfaceObject(&scan, "red.surf-1");
  ASSERT_NE(earlier, nullptr);
  const ON_UUID earlierId = earlier->ModelObjectId();

  auto offered = std::make_shared<QStringList>();
  answerInTurn({"1500", "", ""}, offered);
  ASSERT_TRUE(doc.templateWorkflow().insertReductionSurface()) << prompts.text();
  EXPECT_EQ(*offered, (QStringList{"1000", "12000", "3 3 5 20"}));
  EXPECT_EQ(session.model().findObjectByUuid(earlierId), nullptr) << "the earlier one goes";
  const oxaPolyData* surface = session.findObjectByName("red.surf-1.5");
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(attributeText(surface, "user_defined_stl"), "true");
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  EXPECT_EQ(attributeText(version, "reductionSurfaceElevation"), "1500");
  EXPECT_EQ(attributeText(version, "reductionSurfaceExtension"), "12000");
  EXPECT_EQ(attributeText(version, "reductionSurfacExtensionList"), "3 3 5 20");

  // 1.5 mm along each implant's axis from its origin.
  const auto mesh = polyDataToFlatMesh(surface->getMesh());
  for (const ON_Xform& placement : placements) {
    const ON_3dPoint origin = placement * ON_3dPoint(0, 0, 0);
    const ON_3dVector axis = placement * ON_3dVector(0, 0, 1);
    const auto hit =
        findNearestForwardHit(*mesh, Point3f(float(origin.x), float(origin.y), float(origin.z)),
                              Vec3f(float(axis.x), float(axis.y), float(axis.z)));
    ASSERT_TRUE(hit);
    const ON_3dPoint at((*hit)[0], (*hit)[1], (*hit)[2]);
    EXPECT_NEAR(at.DistanceTo(origin), 1.5, 0.05);
  }

  // The next time offers the stored values; a cancel ends it without a change.
  offered->clear();
  QTimer::singleShot(0, [offered] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    *offered << dialog->findChild<QLineEdit*>()->text();
    dialog->reject();
  });
  EXPECT_FALSE(doc.templateWorkflow().insertReductionSurface());
  EXPECT_EQ(*offered, QStringList{"1500"});
  EXPECT_EQ(session.findObjectByName("red.surf-1.5"), surface);
}

}  // namespace
}  // namespace test
