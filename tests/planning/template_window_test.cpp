#include <gmock/gmock.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QUndoStack>
#include "casefile/document.h"
#include "casefile/mesh_conversions.h"
#include "casefile/poly_data.h"
#include "guide/design/design_points.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/case/case_objects.h"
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

}  // namespace
}  // namespace test
