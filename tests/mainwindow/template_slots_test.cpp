#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>
#include <vtkSTLWriter.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/mesh/flat_mesh.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/test_files.h"
#include "views/view.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/stent_signals.h"
#include "widgets/guide/volume_poly_data.h"

namespace {

const ON_Xform kModelPlacement =
    ON_Xform::Translation({5, -3, 2}) * ON_Xform::Rotation(0.7, {0, 0, 1}, {0, 0, 0});

/// The tetrahedron of `test::tetrahedron`, each face cut into n × n triangles: as many as a jaw's
/// scan holds at the least, and the same corners.
vtkSmartPointer<vtkPolyData> finelyCutTetrahedron(double size, int n = 12) {
  const vtkSmartPointer<vtkPolyData> coarse = test::tetrahedron(size);
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> triangles;
  for (const auto& face : test::kTetrahedronFaces) {
    double a[3], b[3], c[3];
    coarse->GetPoint(face[0], a);
    coarse->GetPoint(face[1], b);
    coarse->GetPoint(face[2], c);
    // Point (i, j) lies i steps from a towards b and j towards c.
    const auto at = [&](int i, int j) {
      double p[3];
      for (int k = 0; k < 3; ++k) p[k] = a[k] + (b[k] - a[k]) * i / n + (c[k] - a[k]) * j / n;
      return points->InsertNextPoint(p);
    };
    for (int i = 0; i < n; ++i) {
      for (int j = 0; i + j < n; ++j) {
        const vtkIdType lower[3] = {at(i, j), at(i + 1, j), at(i, j + 1)};
        triangles->InsertNextCell(3, lower);
        if (i + j + 1 < n) {
          const vtkIdType upper[3] = {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
          triangles->InsertNextCell(3, upper);
        }
      }
    }
  }
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->SetPoints(points);
  mesh->SetPolys(triangles);
  return mesh;
}

/// The exchange of a surface's mesh for that of a file, from the window's menu entries.
class ExchangeTest : public WindowTest {
 protected:
  ExchangeTest() {
    model = doc.objects().addPolyData(test::tetrahedron(2), getModelObjectName(kLowerJaw));
    setObjectUserDataXform(model, kModelPlacement);
    const auto writer = vtkSmartPointer<vtkSTLWriter>::New();
    // Of a jaw's size and triangles: the import refuses a scan that cannot be one.
    writer->SetInputData(finelyCutTetrahedron(30));
    writer->SetFileName(file.c_str());
    writer->Write();
  }

  /// Answers the question whether the file comes from an export.
  static void answerOrigin(const char* answer) {
    QTimer::singleShot(0, [answer] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QLineEdit*>()->setText(answer);
      dialog->accept();
    });
  }

  // How near the mesh, under `placement`, comes to the point with one of its vertices.
  static double gapTo(const oxaPolyData* object, const ON_Xform& placement, ON_3dPoint target) {
    double gap = 1e9;
    for (vtkIdType i = 0; i < object->getMesh()->GetNumberOfPoints(); ++i) {
      double p[3];
      object->getMesh()->GetPoint(i, p);
      gap = std::min(gap, (placement * ON_3dPoint(p[0], p[1], p[2])).DistanceTo(target));
    }
    return gap;
  }

  test::ScratchFolder folder;
  const std::string file = (folder / "scan.stl").string();
  oxaPolyData* model = nullptr;
};

TEST_F(ExchangeTest, AFileOfTheCasesFrameIsMovedIntoTheModelsOwn) {
  prompts.files = {{QString::fromStdString(file)}};
  answerOrigin("2");
  window->exchangeModelData();
  // Shown where the file has it: the model's placement carries the moved mesh back.
  EXPECT_LT(gapTo(model, kModelPlacement, {30, 0, 0}), 1e-5);
  EXPECT_LT(gapTo(model, kModelPlacement, {0, 0, 30}), 1e-5);
  EXPECT_GT(gapTo(model, ON_Xform::Identity(), {30, 0, 0}), 1);
  EXPECT_TRUE(getObjectUserDataXform(model) == kModelPlacement);
  EXPECT_TRUE(session.isModified());
}

TEST_F(ExchangeTest, AnExportedTemplateTakesTheModelsPlacementAndItsFileAsItIs) {
  oxaPolyData* stent =
      doc.objects().addPolyData(test::tetrahedron(1), getStentObjectName(kLowerJaw));
  prompts.files = {{QString::fromStdString(file)}};
  answerOrigin("1");
  window->Stent1();
  EXPECT_LT(gapTo(stent, ON_Xform::Identity(), {30, 0, 0}), 1e-6) << "the file as it is";
  EXPECT_TRUE(getObjectUserDataXform(stent) == kModelPlacement);
}

TEST_F(ExchangeTest, WithoutTheObjectNothingIsAskedFor) {
  answerOrigin("1");
  window->ExchangeWaxupData();
  EXPECT_THAT(prompts.text(), testing::HasSubstr("need existing data to exchange it."));
  EXPECT_TRUE(prompts.fileRequests.empty());
}

// A locked version keeps the surfaces that its plans and template were made from: each exchange
// says why it stops, before it asks anything.
TEST_F(ExchangeTest, ALockedVersionExchangesNoSurface) {
  oxaPolyData* stent =
      doc.objects().addPolyData(test::tetrahedron(1), getStentObjectName(kLowerJaw));
  doc.objects().addPolyData(test::tetrahedron(1), getWaxupObjectName(kLowerJaw));
  doc.executeCommand(oxaGuiCommand::eLockLayer, session.getActiveVersionIndex());
  ASSERT_TRUE(session.isVersionLocked());
  session.SetModifiedFlag(false);
  const vtkPolyData* modelMesh = model->getMesh();
  const vtkPolyData* stentMesh = stent->getMesh();
  const ON_Xform stentPlacement = getObjectUserDataXform(stent);
  const std::pair<const char*, void (MainWindow::*)()> exchanges[] = {
      {"model", &MainWindow::exchangeModelData},
      {"template", &MainWindow::Stent1},
      {"wax-up", &MainWindow::ExchangeWaxupData}};
  for (const auto& [surface, exchange] : exchanges) {
    SCOPED_TRACE(surface);
    prompts.shown.clear();
    prompts.files = {{QString::fromStdString(file)}};
    // Where the question came after all, the exchange goes on to show what it changed.
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->findChild<QLineEdit*>()->setText("2");
        dialog->accept();
      }
    });
    (window.get()->*exchange)();
    QApplication::processEvents();
    EXPECT_THAT(prompts.text(), testing::HasSubstr("This version of the case is locked"));
    EXPECT_TRUE(prompts.fileRequests.empty());
    EXPECT_EQ(model->getMesh(), modelMesh);
    EXPECT_EQ(stent->getMesh(), stentMesh);
    EXPECT_TRUE(getObjectUserDataXform(stent) == stentPlacement);
    EXPECT_FALSE(session.isModified());
  }
}

TEST_F(WindowTest, AComputationStoppedFromOutsideFreesTheWindowWithoutAResult) {
  StentDisplay& display = doc.templateWorkflow().display();
  display.stentSignals().mucosaThreadFinished(
      std::shared_ptr<const CFlatMesh>(polyDataToFlatMesh(test::tetrahedron(2))));
  ASSERT_EQ(display.previewObjects().size(), 1U);
  vtkRenderer* renderer = doc.sliceViews().getVolumeView()->getRenderer();
  ASSERT_TRUE(renderer->HasViewProp(display.previewObjects().front()->getActor()));
  WindowShell& shell = window->shell();
  shell.showComputationProgress(1, 20);
  shell.ComputeStentStarted();
  ObjectPanel& panel = window->middleToolbars().panel();
  panel.progressBar().setEnabled(false);
  ASSERT_FALSE(window->stepBar().toolbar().buttonsEnabled());
  ASSERT_FALSE(panel.opacitySlider().isEnabled());

  // Only the meta-object system reaches it.
  ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "ComputeStentTerminated"));
  settle();
  EXPECT_TRUE(window->stepBar().toolbar().buttonsEnabled());
  for (ObjectPanel* each : {&panel, &window->middleToolbars().maximizedPanel()}) {
    EXPECT_TRUE(each->opacitySlider().isEnabled());
  }
  EXPECT_TRUE(panel.progressBar().isEnabled());
  EXPECT_FALSE(renderer->HasViewProp(display.previewObjects().front()->getActor()));
  EXPECT_EQ(doc.objects().getStentSurface(), nullptr);
}

}  // namespace
