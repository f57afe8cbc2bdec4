#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <array>
#include <numbers>
#include <ranges>
#include <tuple>
#include <vector>
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/design/design_points.h"
#include "guide/split/reduction_surface.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/captured_vtk_errors.h"
#include "tests/support/event_waits.h"
#include "tests/support/render_requests.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/phantom.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/stent_widget.h"
#include "widgets/guide/volume_poly_data.h"
#include "widgets/objects/mesh_display.h"

namespace test {
namespace {

using enum oxaGuiCommand;

/// Records what the computation asks of the window.
class ProgressWindow final : public IWindowShell {
 public:
  void ComputeStentStarted() override { events.push_back("started"); }
  void ComputeStentFinished() override { events.push_back("finished"); }
  void showComputationProgress(int minimum, int maximum) override {
    ranges.emplace_back(minimum, maximum);
  }
  void setComputationProgressRange(int minimum, int maximum) override {
    ranges.emplace_back(minimum, maximum);
  }
  void setComputationProgress(int value) override { values.push_back(value); }

  std::vector<std::string> events;
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> values;
};

class TemplateWindow : public testing::Test, public ViewedDocument {
 protected:
  TemplateWindow() {
    doc.surroundings().window = &progress;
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

  /// Where the cheek's side of the tooth shows in the 3-D view.
  QPoint pixelAt(int fdi, double z) {
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi != fdi) continue;
      const double along = phantom::toArch(tooth.neck[0], tooth.neck[1]).along;
      const auto p = phantom::fromArch({along, 0.5}, z);
      return pixelOf(volume, Point3d(p.x(), p.y(), p.z()));
    }
    ADD_FAILURE() << "no tooth " << fdi;
    return {};
  }

  /// The mouse comes to the place, and clicks there.
  void clickAt(int fdi, double z) {
    const QPoint at = pixelAt(fdi, z);
    mouse(volume, QEvent::MouseMove, at);
    mouse(volume, QEvent::MouseButtonPress, at);
    mouse(volume, QEvent::MouseButtonRelease, at);
  }

  void designFrontWire() {
    doc.runGuiCommand(StentBuccalWire, kCommandOn);
    for (const int fdi : {42, 41, 31, 32}) clickAt(fdi, -3.5);
    ASSERT_EQ(stent().getCurrentPoints().size(), 4U);
  }

  Point3d cameraPosition() {
    return Point3d(volume.getRenderer()->GetActiveCamera()->GetPosition());
  }

  oxaStent& stent() { return *doc.templateWorkflow().getStent(); }
  StentDisplay& display() { return doc.templateWorkflow().display(); }
  bool inView(vtkActor* actor) { return actor && volume.getRenderer()->HasViewProp(actor); }
  vtkActor* modelActor() { return MeshDisplay::of(doc.objects().getModel())->viewActor(); }

  ProgressWindow progress;
};

// In a CT of the whole head the scan is a small part of the 3-D view, which shows the CT whole:
// opening the step brings the view to the scan, and leaves a closer look alone.
TEST_F(TemplateWindow, OpeningTheStepBringsASmallLookingScanIntoTheView) {
  const oxaPolyData* model = doc.objects().getModel();
  ASSERT_TRUE(model && model->getMesh());
  double bounds[6];
  model->getMesh()->GetBounds(bounds);
  const double diagonal =
      Vec3d(bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]).length();
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  ASSERT_TRUE(camera->GetParallelProjection());
  const auto reopenWithScale = [&](double scale) {
    doc.runGuiCommand(StentDesign, kCommandOff);
    camera->SetParallelScale(scale);
    doc.runGuiCommand(StentDesign, kCommandOn);
    return camera->GetParallelScale();
  };
  const double shown = reopenWithScale(4 * diagonal);
  // The scan fills more than half of the view's height, and all of it is in the view.
  EXPECT_LT(shown, diagonal);
  EXPECT_GE(shown, diagonal / 2);
  const QPoint middle =
      pixelOf(volume, Point3d((bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2,
                              (bounds[4] + bounds[5]) / 2));
  const QSize size = volume.getRenderWidget()->size();
  EXPECT_LT((middle - QPoint(size.width() / 2, size.height() / 2)).manhattanLength(),
            size.height() / 20);
  EXPECT_DOUBLE_EQ(reopenWithScale(diagonal / 3), diagonal / 3);
}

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

// The back-cut colours belong to the direction the template is put on in: a new direction, and its
// undo, colour the model scan anew.
TEST_F(TemplateWindow, ANewWorkingDirectionColoursTheModelAnew) {
  designFrontWire();
  volume.renderView();
  const auto colours = [&] {
    std::vector<std::array<double, 3>> all;
    auto* shown = vtkPolyData::SafeDownCast(modelActor()->GetMapper()->GetInputAsDataSet());
    vtkDataArray* array = shown ? shown->GetPointData()->GetArray("Colors") : nullptr;
    for (vtkIdType i = 0; array && i < array->GetNumberOfTuples(); ++i) {
      const double* c = array->GetTuple3(i);
      all.push_back({c[0], c[1], c[2]});
    }
    return all;
  };
  const auto fromAbove = colours();
  ASSERT_FALSE(fromAbove.empty());

  lookFrom({0, -120, 10});  // from the front, nearly level
  ASSERT_TRUE(doc.runGuiCommand(StentWorkingDir, kCommandOn));
  volume.renderView();
  const auto fromTheFront = colours();
  ASSERT_EQ(fromTheFront.size(), fromAbove.size());
  const auto differing =
      std::ranges::count_if(std::views::iota(std::size_t{0}, fromAbove.size()),
                            [&](std::size_t i) { return fromAbove[i] != fromTheFront[i]; });
  // A quarter turn of the direction changes how most of the scan's faces stand to it.
  EXPECT_GT(differing, std::ssize(fromAbove) / 4);

  doc.workflow().getUndoStack().undo();
  volume.renderView();
  EXPECT_EQ(colours(), fromAbove);
}

// An entry that empties the field: the answer is empty.
const QString kCleared = QStringLiteral("<cleared>");

// Answers the questions that come up one after the other with these entries; an empty one
// confirms what the question offers. Each question's offer is appended to `offered`.
void answerInTurn(std::vector<QString> entries, std::shared_ptr<QStringList> offered) {
  QTimer::singleShot(0, [entries = std::move(entries), offered]() mutable {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    *offered << field->text();
    if (entries.front() == kCleared) {
      field->clear();
    } else if (!entries.front().isEmpty()) {
      field->setText(entries.front());
    }
    entries.erase(entries.begin());
    if (!entries.empty()) answerInTurn(std::move(entries), offered);
    dialog->accept();
  });
}

// Implants in both jaws, the upper 14 above the lower 44: the lower jaw's reduction surface is
// built over the lower jaw's implants, and its pins stand at them alone. The upper implant shaped
// the surface and took a pin of its own, as every implant of the version did.
TEST_F(TemplateWindow, TheReductionSurfaceAndThePinsOfAJawAreThoseOfItsImplants) {
  doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 -30 10 -4 0 -25 -4 30 10 -4 -1.5 ");
  // As the application gives the implants their arch.
  ScopedImplantEnvironment environment;
  environment.archDirectionsAt = [this](const ON_3dPoint& point) {
    return doc.anatomy().archDirectionsAt(point);
  };
  const ON_Xform turned = ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {0, 0, 0});
  std::vector<ON_3dPoint> lowerOrigins;
  for (const auto& [quadrant, position, placement] :
       {std::tuple{4, 4, ON_Xform::Translation({-14, -19, -12})},
        std::tuple{3, 4, ON_Xform::Translation({14, -19, -12})},
        std::tuple{1, 4, ON_Xform::Translation({-14, -19, 14}) * turned}}) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    setObjectUserDataXform(&implant->mesh, placement);
    session.model().addObject(implant);
    if (quadrant >= 3) lowerOrigins.push_back(placement * ON_3dPoint(0, 0, 0));
  }
  const auto request = doc.templateWorkflow().reductionRequest(false);
  ASSERT_TRUE(request) << prompts.text();
  std::vector<ON_3dPoint> origins;
  for (const ReductionImplant& implant : request->implants)
    origins.push_back(implant.placement * ON_3dPoint(0, 0, 0));
  const auto byX = [](const ON_3dPoint& a, const ON_3dPoint& b) { return a.x < b.x; };
  std::ranges::sort(origins, byX);
  std::ranges::sort(lowerOrigins, byX);
  EXPECT_TRUE(origins == lowerOrigins) << origins.size() << " implants";

  const CFlatMesh sheet = meshOf(phantom::makeScan({.triangles = 2000}));
  doc.objects().insertSurfaceObject(&sheet, "red.surf-1");
  stent().applyReductionSurface(true);
  ASSERT_NE(stent().getReductionSurface(), nullptr);
  std::vector<int> pinned;
  for (const ConnectorImplant& implant : takeGuideSnapshot(stent(), {}).connectorImplants)
    pinned.push_back(implant.tooth);
  EXPECT_THAT(pinned, testing::UnorderedElementsAre(44, 34));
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
  // Inserted while the design's step is open, the design takes it at once and says that its
  // template will be split, where the next calculation used to leave it whole without a word.
  EXPECT_EQ(stent().getReductionSurface(), nullptr);
  prompts.answers = {QMessageBox::No};  // no provisional holder
  ASSERT_TRUE(doc.templateWorkflow().insertReductionSurface()) << prompts.text();
  EXPECT_EQ(*offered, (QStringList{"1000", "12000", "3 3 5 20"}));
  EXPECT_NE(stent().getReductionSurface(), nullptr);
  EXPECT_NE(prompts.text().find("compute a split template"), std::string::npos) << prompts.text();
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

  // An empty answer to the offsets builds a surface that prolongs nothing, and the version keeps
  // its list to offer. The values that the computation splits by are those that built the
  // surface: they kept the version's list, and no elevation could be named for it.
  answerInTurn({"", "", kCleared}, offered);
  ASSERT_TRUE(doc.templateWorkflow().insertReductionSurface()) << prompts.text();
  EXPECT_EQ(attributeText(version, "reductionSurfacExtensionList"), "3 3 5 20");
  const auto request = doc.templateWorkflow().reductionRequest(false);
  ASSERT_TRUE(request);
  EXPECT_THAT(request->prolongation, testing::IsEmpty());
  ReductionSurfaceRequest atItsElevation = *request;
  atItsElevation.elevationMicrons = 1500;
  const auto rebuilt = buildReductionSurface(atItsElevation);
  ASSERT_TRUE(rebuilt);
  const oxaPolyData* unprolonged = session.findObjectByName("red.surf-1.5");
  ASSERT_NE(unprolonged, nullptr);
  const auto inserted = polyDataToFlatMesh(unprolonged->getMesh());
  const Box3f& box = inserted->getBoundingBox();
  const Box3f& rebuiltBox = rebuilt->getBoundingBox();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(rebuiltBox.min[axis], box.min[axis], 1e-3) << axis;
    EXPECT_NEAR(rebuiltBox.max[axis], box.max[axis], 1e-3) << axis;
  }
}

TEST_F(TemplateWindow, ElementsAreDrawnInTheirColoursOverTheModelColouredByItsBackCuts) {
  lookFrom({0, -70, 12});
  designFrontWire();
  volume.renderView();
  const oxaVolumePolyData* wire = display().findElementByType("BuccalWire-1");
  ASSERT_NE(wire, nullptr);
  ASSERT_TRUE(inView(wire->getActor()));
  EXPECT_TRUE(wire->getActor()->GetVisibility());
  EXPECT_DOUBLE_EQ(wire->getActor()->GetProperty()->GetOpacity(), 0.5);  // the one at work
  // The model shows how it stands to the working direction.
  auto* coloured = vtkPolyData::SafeDownCast(modelActor()->GetMapper()->GetInputAsDataSet());
  ASSERT_NE(coloured, nullptr);
  EXPECT_NE(coloured->GetPointData()->GetArray("Colors"), nullptr);

  doc.runGuiCommand(StentBuccalWire, kCommandOff);
  volume.renderView();
  double colour[3];
  wire->getActor()->GetProperty()->GetColor(colour);
  EXPECT_NEAR(colour[0], 182 / 255.0, 1e-12);
  EXPECT_NEAR(colour[1], 161 / 255.0, 1e-12);
  EXPECT_DOUBLE_EQ(wire->getActor()->GetProperty()->GetOpacity(), 1.0);

  // The picture: where the wire runs, the view shows it while the design step is open.
  volume.hideVolumesExcept(nullptr);
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  if (camera->GetParallelProjection()) camera->SetParallelScale(14);
  camera->SetFocalPoint(0, -20, -3);
  volume.getRenderer()->ResetCameraClippingRange();
  const QString shown = QString::fromStdString(testing::TempDir()) + "template-design.png";
  ASSERT_TRUE(volume.saveImage(shown));
  doc.runGuiCommand(StentDesign, kCommandOff);
  volume.renderView();
  EXPECT_FALSE(wire->getActor()->GetVisibility());
  EXPECT_EQ(modelActor()->GetMapper(), MeshDisplay::of(doc.objects().getModel())->mapper());
  const QString hidden = QString::fromStdString(testing::TempDir()) + "template-closed.png";
  ASSERT_TRUE(volume.saveImage(hidden));
  const QImage with(shown), without(hidden);
  const Point3d middle = wire->points[1].worldPosition + 1.7 * wire->points[1].worldNormal;
  QPoint at = pixelOf(volume, middle);
  at.ry() = with.height() * at.y() / volume.getRenderWidget()->height();
  at.rx() = with.width() * at.x() / volume.getRenderWidget()->width();
  const QColor a = with.pixelColor(at), b = without.pixelColor(at);
  EXPECT_GT(
      std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()),
      60);
}

TEST_F(TemplateWindow, ADraggedPointFollowsTheMouseOntoTheScanAndOneUndoPutsItBack) {
  const test::CapturedVtkErrors vtkErrors;
  designFrontWire();
  const DesignPoint before = stent().getCurrentPoints()[1];
  volume.renderView();
  const oxaVolumePolyData* wire = display().findElementByType("BuccalWire-1");
  ASSERT_NE(wire, nullptr);
  double boundsBefore[6];
  wire->polyData()->GetBounds(boundsBefore);

  // Over its marker the point is chosen, and the press takes hold of it.
  const QPoint from = pixelOf(volume, before.worldPosition);
  mouse(volume, QEvent::MouseMove, from);
  ASSERT_TRUE(stent().hasCurrentPoint());
  EXPECT_EQ(stent().currentPointPosition(), 1);
  EXPECT_TRUE(display().markerShown());
  const Point3d eye = cameraPosition();
  const int undoSteps = doc.workflow().getUndoStack().count();
  drag(volume, from, pixelAt(41, -2.0));

  const DesignPoint after = stent().findElementByType("BuccalWire-1")->points[1];
  const auto& p = after.worldPosition;
  EXPECT_LT(std::abs(phantom::distanceToScanSurface({p[0], p[1], p[2]})), 0.1);
  EXPECT_GT((after.worldPosition - before.worldPosition).length(), 1.0);
  EXPECT_EQ(after.object, doc.objects().getModel()->ModelObjectId());
  EXPECT_EQ((cameraPosition() - eye).length(), 0);  // the camera stayed
  volume.renderView();
  double boundsAfter[6];
  display().findElementByType("BuccalWire-1")->polyData()->GetBounds(boundsAfter);
  EXPECT_GT(std::abs(boundsAfter[5] - boundsBefore[5]), 0.5);  // the preview went along

  QUndoStack& undo = doc.workflow().getUndoStack();
  ASSERT_EQ(undo.count(), undoSteps + 1);
  undo.undo();
  const DesignPoint back = stent().findElementByType("BuccalWire-1")->points[1];
  EXPECT_LT((back.worldPosition - before.worldPosition).length(), 1e-9);
  undo.redo();
  const DesignPoint again = stent().findElementByType("BuccalWire-1")->points[1];
  EXPECT_LT((again.worldPosition - after.worldPosition).length(), 1e-9);

  EXPECT_EQ(vtkErrors.text(), "");  // no display pipeline ran without its input
}

// Seen from the patient's right, the point of a wire on the left molar lies right behind the
// right molar: a click on the molar in front adds a point there, and does not take hold of the
// hidden one.
TEST_F(TemplateWindow, AClickOnTheScanIsNotTakenByAPointHiddenBehindIt) {
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  lookFrom({120, 0, -3});
  for (const int fdi : {34, 37}) clickAt(fdi, -3.5);
  ASSERT_EQ(stent().getCurrentPoints().size(), 2U);
  const Point3d hidden = stent().getCurrentPoints()[1].worldPosition;
  lookFrom({-120, 0, -3});
  ASSERT_LT((pixelOf(volume, hidden) - pixelAt(47, -3.5)).manhattanLength(), 3);
  clickAt(47, -3.5);
  const auto& points = stent().getCurrentPoints();
  ASSERT_EQ(points.size(), 3U);
  EXPECT_EQ(std::ranges::count_if(points,
                                  [&](const DesignPoint& point) {
                                    return (point.worldPosition - hidden).length() < 1e-9;
                                  }),
            1)
      << "the hidden point moved";
  const auto added = std::ranges::find_if(
      points, [](const DesignPoint& point) { return point.worldPosition[0] < 0; });
  ASSERT_NE(added, points.end());
  const auto& p = added->worldPosition;
  EXPECT_LT(std::abs(phantom::distanceToScanSurface({p[0], p[1], p[2]})), 0.1);
}

// A point's hover and drag cost one render of the 3-D view for all the moves before it.
class RenderBurstsOfTheTemplate : public TemplateWindow {
 protected:
  void settle() { counted.settle(); }

  ViewRenders counted{doc.ui(), renderWindows()};
  RenderRequests& requests = counted.requests;
  int& renders = counted.renders.count;
};

TEST_F(RenderBurstsOfTheTemplate, APointsHoverAndDragGoThroughTheQueue) {
  designFrontWire();
  const DesignPoint before = stent().getCurrentPoints()[1];
  volume.renderView();
  const QPoint from = pixelOf(volume, before.worldPosition);
  mouse(volume, QEvent::MouseMove, QPoint(20, 20));
  settle();

  mouse(volume, QEvent::MouseMove, from);
  ASSERT_TRUE(display().markerShown());
  EXPECT_EQ(renders, 0) << "the point's marker came";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "for the point's marker";

  settle();
  const QPoint to = pixelAt(41, -2.0);
  mouse(volume, QEvent::MouseButtonPress, from);
  for (int step = 1; step <= 10; ++step) {
    mouse(volume, QEvent::MouseMove, from + (to - from) * step / 10, {}, Qt::LeftButton);
  }
  EXPECT_EQ(renders, 0) << "while the point was dragged";
  requests.deliver();
  EXPECT_EQ(requests.threeD, 1) << "for the ten moves";
  mouse(volume, QEvent::MouseButtonRelease, to);
  const DesignPoint after = stent().findElementByType("BuccalWire-1")->points[1];
  EXPECT_GT((after.worldPosition - before.worldPosition).length(), 1.0);
}

TEST_F(TemplateWindow, APressThatHitsNothingTurnsTheCameraAndTheWidgetOnlyListensToAKindAtWork) {
  oxaStentWidget* widget = doc.templateWorkflow().getStentWidget();
  EXPECT_FALSE(widget->GetEnabled());
  int disabled = 0;
  vtkNew<vtkCallbackCommand> count;
  count->SetClientData(&disabled);
  count->SetCallback(
      [](vtkObject*, unsigned long, void* client, void*) { ++*static_cast<int*>(client); });
  widget->AddObserver(vtkCommand::DisableEvent, count);

  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  EXPECT_TRUE(widget->GetEnabled());
  const Point3d eye = cameraPosition();
  const QPoint corner(20, 20);  // nothing there but the background
  mouse(volume, QEvent::MouseMove, corner);
  EXPECT_FALSE(display().markerShown());
  drag(volume, corner, corner + QPoint(60, 0));
  EXPECT_GT((cameraPosition() - eye).length(), 1.0);
  EXPECT_TRUE(stent().getCurrentPoints().empty());

  doc.runGuiCommand(StentBuccalWire, kCommandOff);
  EXPECT_FALSE(widget->GetEnabled());
  widget->SetEnabled(0);
  EXPECT_EQ(disabled, 1);
}

TEST_F(TemplateWindow, CalculateShowsItsProgressAndPreviewThenTheTemplate) {
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  for (const int fdi : {44, 43, 42, 41, 31, 32, 33, 34}) clickAt(fdi, -3.5);
  doc.runGuiCommand(StentBuccalWire, kCommandOff);
  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  ASSERT_TRUE(doc.templateWorkflow().isComputing());
  volume.renderView();
  EXPECT_FALSE(display().findElementByType("BuccalWire-1")->getActor()->GetVisibility());
  EXPECT_TRUE(test::waitUntil([&] { return !doc.templateWorkflow().isComputing(); }));

  EXPECT_EQ(progress.events, (std::vector<std::string>{"started", "finished"}));
  ASSERT_GE(progress.ranges.size(), 2U);
  EXPECT_EQ(progress.ranges.front(), std::pair(1, 20));
  const int steps = progress.ranges.back().second;
  EXPECT_GE(steps, 7);
  ASSERT_FALSE(progress.values.empty());
  EXPECT_TRUE(std::ranges::is_sorted(progress.values));
  EXPECT_EQ(progress.values.back(), steps);

  // The preview of the template went into the view while it grew, and out again at the end.
  EXPECT_NE(display().resultPreview().polyData(), nullptr);
  EXPECT_EQ(display().resultPreview().type(), "Stent-Preview");
  EXPECT_FALSE(inView(display().resultPreview().getActor()));
  oxaPolyData* surface = doc.objects().getStentSurface();
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(MeshDisplay::of(surface), nullptr);
  EXPECT_TRUE(inView(MeshDisplay::of(surface)->viewActor()));
  volume.renderView();
  EXPECT_FALSE(display().findElementByType("BuccalWire-1")->getActor()->GetVisibility());
}

TEST_F(TemplateWindow, AMucosalPlateIsShownUntilThePreviewGoes) {
  volume.renderView();
  phantom::ScanOptions small;
  small.triangles = 2'000;
  const CFlatMesh plate = test::meshOf(phantom::makeScan(small));
  display().stentSignals().mucosaThreadFinished(std::make_shared<const CFlatMesh>(plate));
  display().stentSignals().updatePreview(nullptr);  // ignored
  ASSERT_EQ(display().previewObjects().size(), 1U);
  const oxaVolumePolyData& solid = *display().previewObjects().front();
  EXPECT_EQ(solid.type(), "Mucosa-Support-Solid");
  EXPECT_EQ(solid.polyData()->GetNumberOfPolys(), plate.getNumberOfPolygons());
  EXPECT_TRUE(inView(solid.getActor()));
  display().removePreviewActors();
  EXPECT_FALSE(inView(solid.getActor()));
  display().removePreviewActors();
  EXPECT_EQ(display().previewObjects().size(), 1U);
}

// A click on a sleeve support while an arch is drawn starts the arch on the support, which then
// follows the implant; an arch from there to a wire that ends a tooth short of the support holds
// it in the template.
TEST_F(TemplateWindow, AnArchFromASleeveSupportToTheWireHoldsItInTheTemplate) {
  doc.runGuiCommand(StentDesign, kCommandOff);
  const phantom::ImplantSite& site =
      *std::ranges::find(phantom::truth().implantSites, 35, &phantom::ImplantSite::fdi);
  auto implant = std::make_shared<oxaImplant>(3, 5);
  const Vec3d z = Vec3d(site.axis[0], site.axis[1], site.axis[2]).normalized();
  const Vec3d x = cross(Vec3d{0, 1, 0}, z).normalized();
  const Vec3d y = cross(z, x);
  const double rows[16] = {x[0], y[0], z[0], site.crest[0], x[1], y[1], z[1], site.crest[1],
                           x[2], y[2], z[2], site.crest[2], 0,    0,    0,    1};
  setObjectUserDataXform(&implant->mesh, ON_Xform(rows));
  session.model().addObject(implant);
  doc.runGuiCommand(StentDesign, kCommandOn);
  lookFrom({0, -120, 10});
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  for (const int fdi : {43, 42, 41, 31, 32, 33, 34}) clickAt(fdi, -3.5);
  const Point3d wireEnd = stent().getCurrentPoints().back().worldPosition;
  doc.runGuiCommand(StentBuccalWire, kCommandOff);

  const SleeveSizes sleeve = implant->getSleeveSizes();
  const ON_3dPoint middle = getObjectUserDataXform(&implant->mesh) *
                            ON_3dPoint(0, 0, sleeve.distance + sleeve.length / 2);
  lookFrom({120, middle.y, 10});  // from the patient's left
  doc.runGuiCommand(StentArcs, kCommandOn);
  for (const Point3d& at : {Point3d(middle.x, middle.y, middle.z), wireEnd}) {
    const QPoint pixel = pixelOf(volume, at);
    mouse(volume, QEvent::MouseMove, pixel);
    mouse(volume, QEvent::MouseButtonPress, pixel);
    mouse(volume, QEvent::MouseButtonRelease, pixel);
  }
  const std::vector<DesignPoint> arch = stent().getCurrentPoints();
  doc.runGuiCommand(StentArcs, kCommandOff);
  ASSERT_EQ(arch.size(), 2U);
  EXPECT_EQ(arch.front().object, implant->ModelObjectId());

  ASSERT_TRUE(doc.runGuiCommand(StentFinish));
  EXPECT_TRUE(test::waitUntil([&] { return !doc.templateWorkflow().isComputing(); }));
  EXPECT_NE(doc.objects().getStentSurface(), nullptr);
}

}  // namespace
}  // namespace test
