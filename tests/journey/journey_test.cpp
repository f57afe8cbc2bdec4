// The road that a user takes, from a CT to a printable template, through the program's window and
// a shell of its own: every step is a click on a real button, in a view or in a dialog. The
// results are checked against what the phantom says of itself. What it leaves in build/journey
// is there to be looked at: the case, the template, the plan and a picture of every step.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkMath.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkSTLReader.h>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/start.h"
#include "casefile/document/document.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "controls/click_label.h"
#include "controls/help_window.h"
#include "controls/picture_button.h"
#include "controls/tool_button.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/sleeve_sizes.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "mainwindow/bars/visibility_bar.h"
#include "mainwindow/main_window.h"
#include "mainwindow/point_matching.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/submenu_entries.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/notes/annotations.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "shell/local_account.h"
#include "shell/program_launcher.h"
#include "shell/shell_server.h"
#include "shell/shell_window.h"
#include "support/files/case_folders.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tests/support/camera_side.h"
#include "tests/support/pop_ups.h"
#include "tests/support/render_requests.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/matching/mesh_view.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/slice_space.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

/// The case ids in the shell's list.
std::vector<std::string> shellListedCases(QWidget& shell) {
  std::vector<std::string> ids;
  for (const QTreeWidget* list : shell.findChildren<QTreeWidget*>()) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      for (int column = 0; column < list->columnCount(); ++column) {
        ids.push_back(list->topLevelItem(i)->text(column).toStdString());
      }
    }
  }
  return ids;
}

/// Where a polyline passes a height, from its start.
std::vector<Point3d> crossingsAtHeight(const nlohmann::json& line, double z) {
  std::vector<Point3d> found;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point3d a = point(line[i]), b = point(line[i + 1]);
    if ((a[2] - z) * (b[2] - z) > 0 || a[2] == b[2]) continue;
    const double t = (z - a[2]) / (b[2] - a[2]);
    found.push_back(a + (b - a) * t);
  }
  return found;
}

/// Where on a slice view's plane a click at `world` lands: the pixel that `clickAt` takes, as the
/// view reads the mouse there.
Point3d landingOfClick(CTarveluneView& view, const Point3d& world) {
  const QPointF at = onScreen(view, world);
  const double ratio = view.getRenderWidget()->devicePixelRatioF();
  const int* size = view.getRenderer()->GetRenderWindow()->GetSize();
  const int display[2] = {qRound(at.x() * ratio), size[1] - 1 - qRound(at.y() * ratio)};
  return SliceSpace(view).pointAt(display);
}

/// From the phantom's canal to an implant's safety cylinder, which reaches `margin` beyond the
/// implant all round and below its apex; negative where the canal runs into it.
double clearanceFromCanal(const oxaImplant& implant, const nlohmann::json& canal, double radius) {
  const ON_Xform pose = getObjectUserDataXform(&implant.mesh);
  const Point3d top = point(pose * ON_3dPoint(0, 0, 0));
  const ON_3dVector up = pose * ON_3dVector(0, 0, 1);
  const Vec3d down = -Vec3d(up.x, up.y, up.z).normalized();
  const double margin = implant.getThickSafetyCylinder();
  const double reach = implant.getDiameter() / 2 + margin, depth = implant.getLength() + margin;
  double nearest = 1e9;
  for (std::size_t i = 0; i + 1 < canal.size(); ++i) {
    const Point3d a = point(canal[i]), b = point(canal[i + 1]);
    for (double t = 0; t <= 1; t += 0.01) {
      const Vec3d v = a + (b - a) * t - top;
      const double along = dot(v, down);
      const double outside = std::max((v - along * down).length() - reach, 0.0);
      const double beyond = along < 0 ? -along : std::max(along - depth, 0.0);
      nearest = std::min(nearest, std::hypot(outside, beyond));
    }
  }
  return nearest - radius;
}

class Journey : public PhantomWindow {
 protected:
  Journey() : PhantomWindow("journey") {}

  void SetUp() override {
    PhantomWindow::SetUp();
    phantom::writeStl(phantom::makeScan({.triangles = 60'000}), output / "phantom/scan.stl");
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json");
    truth = PhantomTruth::read(output / "phantom/truth.json");
  }

  /// The printable template, read by programs of their own: admesh finds one closed part, and
  /// VTK's reader gives its points, which are held against the phantom's scan (the template must
  /// not reach into the teeth or gums it seats on) and against each implant's sleeve (its bore
  /// leaves room for the sleeve along the implant's axis). The file is in the scan's own frame,
  /// which the phantom's pose takes onto the CT.
  void checkTemplate(const fs::path& stl) {
    const auto checked = test::runCommand("admesh '" + stl.string() + "'");
    ASSERT_EQ(checked.exitCode, 0) << checked.output;
    const auto figure = [&](const std::string& label) {
      const auto at = checked.output.find(label);
      if (at == std::string::npos) throw std::runtime_error("admesh gave no " + label);
      return std::stod(checked.output.substr(checked.output.find(':', at) + 1));
    };
    EXPECT_EQ(figure("Number of parts"), 1);
    for (const char* repair : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                               "Facets reversed", "Backwards edges"}) {
      EXPECT_EQ(figure(repair), 0) << repair;
    }
    EXPECT_GT(figure("Volume"), 100) << "mm³";
    // In the file's own float coordinates, by exact predicates: no facets cross, none pinches.
    CFlatMesh read;
    ASSERT_TRUE(read.readStl(stl, true));
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(read);
    EXPECT_TRUE(faults.isClosedSolid())
        << faults.intersectingPairs << " crossing pairs, " << faults.pinchedVertices
        << " pinched vertices, " << faults.parts << " parts";
    std::cerr << "template: " << figure("Number of facets") << " facets, " << figure("Volume")
              << " mm³\n";

    const auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(stl.c_str());
    reader->Update();
    vtkPoints* points = reader->GetOutput()->GetPoints();
    ASSERT_TRUE(points && points->GetNumberOfPoints() > 0);
    const Pose scanToVolume = Pose::fromJson(truth.json["scanToVolume"]);
    std::vector<Point3d> onCt;
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
      onCt.push_back(scanToVolume.apply(point(points->GetPoint(i))));
    }
    double deepest = 1e9;
    for (const Point3d& p : onCt) {
      deepest = std::min(deepest, phantom::distanceToScanSurface({p[0], p[1], p[2]}));
    }
    std::cerr << "template: " << deepest << " mm from the phantom's scan at the nearest\n";
    EXPECT_GT(deepest, -0.05) << "mm into the scan";
    for (const oxaImplant* implant : doc().implants().getImplants()) {
      const ON_Xform pose = getObjectUserDataXform(&implant->mesh);
      const Point3d top = point(pose * ON_3dPoint(0, 0, 0));
      const ON_3dVector up = pose * ON_3dVector(0, 0, 1);
      const Vec3d axis = Vec3d(up.x, up.y, up.z).normalized();
      const SleeveSizes sleeve = implant->getSleeveSizes();
      double nearest = 1e9;
      for (const Point3d& p : onCt) {
        const double along = dot(p - top, axis);
        if (along < sleeve.distance || along > sleeve.distance + sleeve.length) continue;
        nearest = std::min(nearest, (p - top - along * axis).length());
      }
      std::cerr << "template: the bore at " << implant->getFdiNumber() << " is " << nearest
                << " mm from the axis, for a sleeve of " << sleeve.outerRadius() << " mm\n";
      EXPECT_GT(nearest, sleeve.outerRadius() - 0.05) << implant->getFdiNumber();
      EXPECT_LT(nearest, sleeve.outerRadius() + 0.5) << implant->getFdiNumber();
    }
  }

  /// A copy of the case's folder, as `case/` beside the pictures.
  void keepCase(const QString& folder) {
    fs::remove_all(output / "case");
    fs::copy(folder.toStdString(), output / "case", fs::copy_options::recursive);
  }

  static std::string program() {
    return QCoreApplication::applicationDirPath().toStdString() + "/tarvelune";
  }

  /// The direction to the right in a view.
  static Vec3d across(CTarveluneView& view) {
    vtkCamera& camera = *view.getRenderer()->GetActiveCamera();
    double up[3], direction[3], right[3];
    camera.GetViewUp(up);
    camera.GetDirectionOfProjection(direction);
    vtkMath::Cross(direction, up, right);
    return {right[0], right[1], right[2]};
  }

  /// Takes the axial slice's line in the cross-section beside the crossing and pushes it to `z`.
  /// Control keeps a canal that is being marked from taking the press as a marker.
  void moveAxialSliceTo(double z) {
    CTarveluneView& section = *doc().sliceViews().getSagittalView();
    const auto crossing = section.getSliceCrossing();
    ASSERT_TRUE(crossing);
    // Along the line, away from the crossing, where the other line does not take the press.
    const Point3d from = crossing->point + across(section) * 30;
    Point3d to = from;
    to[2] = z;
    drag(section, from, to, Qt::ControlModifier);
    ASSERT_NEAR(doc().sliceViews().getAxialView()->getSliceCrossing()->point[2], z, 0.5);
  }

  PhantomTruth truth;
};

TEST_F(Journey, FromCtToPrintableTemplate) {
  // The run is stopped at 300 s; a hang tells first where it stands.
  const HangReporter hang(240s);
  // A folder of one series takes it without asking.
  const auto seriesFound = expectTheSeries();
  const auto cusp = [&](int fdi) { return truth.cusp(fdi); };
  startNewCase();
  const oxaVolumeData* volume = getVolumeData(doc().session().model());
  ASSERT_TRUE(volume);
  picture("dicom-import");

  // The first save makes the case: the form asks what for and whose.
  const QString caseFolder = saveNewCase();
  picture("first-save");
  EXPECT_TRUE(caseFolder.startsWith(account.caseFolder("")));

  // A note at the crossing of the slices, which the later saves keep. The "Notes" entry is in the
  // pop-up of the screenshot button, once there is a case.
  const auto noteEntered = dialogs.expect(
      "note-entry", [](QWidget& dialog) { return dialog.objectName() == "DlgNoteAddClass"; },
      [](QWidget& dialog) {
        dialog.findChild<QTextEdit*>("textEdit_keywords")->setPlainText("journey");
        dialog.findChild<QTextEdit*>("textEdit_Comment")->setPlainText("Journey note");
        click(*findButton(dialog, "OK"));
      });
  const auto notesClosed = dialogs.expect(
      "notes", [](QWidget& dialog) { return dialog.objectName() == "DlgNotesClass"; },
      [this](QWidget& dialog) {
        click(*dialog.findChild<QPushButton*>("pushButton_NewNoteCenter"));
        dialog.grab().save(qPath(output / "steps") + "/note-listed.png");
        picture("note-made");
        click(*findButton(dialog, "Cancel"));
      });
  ASSERT_TRUE(test::chooseInPopUp([&] { click(named("btn_12")); }, "Notes"));
  ASSERT_TRUE(waitUntil([&] { return *noteEntered && *notesClosed; }));
  ASSERT_EQ(doc().notes().notes().size(), 1u);
  EXPECT_EQ(doc().notes().notes().front()->commentText(0), "Journey note");
  {
    // The local shell keeps what it was told of the note with the case.
    QFile comments(caseFolder + "/case-comments.txt");
    ASSERT_TRUE(comments.open(QIODevice::ReadOnly));
    const QString told = QString::fromUtf8(comments.readAll());
    EXPECT_TRUE(told.contains("noteID=" + toQString(doc().notes().notes().front()->id) +
                              " keywords=journey comment=Journey note"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("caseStatus=0")) << told.toStdString();
  }

  // The arch: the step shows the spline in the axial view, whose ends go where the wisdom teeth
  // would stand, a molar behind the last ones, and whose middle goes between the front teeth.
  click(named("Occlusion"));
  picture("arch-step");
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  ASSERT_EQ(axialSpline->GetNumberOfHandles(), 3);
  CTarveluneView& axial = *doc().sliceViews().getAxialView();
  const nlohmann::json& arch = truth.json["arch"];
  dragArchOntoTeeth(*axialSpline, axial, truth);
  const PhantomArch phantomArch{arch};
  oxaDentalNotationWidget* rings = doc().anatomy().getDentalNotationWidget();
  ASSERT_TRUE(rings);
  EXPECT_LT(std::abs(lineUpArchEnds(*axialSpline, axial, *rings, truth)), 0.5)
      << "mm along the arch";
  picture("arch-placed");
  std::vector<Point3d> spline;
  {
    const auto line = vtkSmartPointer<vtkPolyData>::New();
    doc().anatomy().getOcclusionSplineWidget()->GetPolyData(line);
    for (vtkIdType i = 0; i < line->GetNumberOfPoints(); ++i)
      spline.push_back(point(line->GetPoint(i)));
  }
  // Between the last molars the spline follows the phantom's arch through the crowns.
  double worst = 0;
  for (const auto& along : arch) {
    const Point3d truePoint = point(along);
    if (truePoint[1] > cusp(47)[1]) continue;
    double nearest = 1e9;
    for (const Point3d& p : spline)
      nearest = std::min(nearest, (flat(p) - flat(truePoint)).length());
    worst = std::max(worst, nearest);
  }
  EXPECT_LT(worst, 3.0) << "mm from the phantom's arch";

  // The panorama along that arch, from the coronal view's button once the arch's step is left.
  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("Occlusion"));
  EXPECT_TRUE(waitUntil([&] { return *archApproved; }));
  auto* panoramaButton = named("vtk_frame_2").findChild<vtkButton*>();
  ASSERT_TRUE(panoramaButton);
  ASSERT_TRUE(waitUntil([&] { return panoramaButton->isVisible(); }));
  click(*panoramaButton);
  ASSERT_TRUE(waitUntil([&] { return doc().sliceViews().getPanoramaView() != nullptr; }));
  picture("panorama");

  // The model scan: imported from the folder that the program was started in, as the shell's demo
  // starts it, and placed on the jaw by its cusps; then fitted finely to the CT.
  click(named("step model (common)"));
  picture("model-step");
  oxaPolyData* imported = importScan("scan.stl");
  ASSERT_TRUE(imported);
  oxaPolyData& scan = *imported;

  // Rough placement by pairs: four cusps picked on the scan, in its own view, and four on the CT's
  // surface in the 3-D view, each from the left of the screen to its right, as a user who trusts
  // that both views show the jaw from the same side picks them.
  TLVTKView* scanView = startMatching();
  ASSERT_TRUE(scanView);
  const int pairs[] = {47, 44, 32, 37};
  const Pose scanToVolume = Pose::fromJson(truth.json["scanToVolume"]);
  const Pose volumeToScan = scanToVolume.inverse();
  const auto fromTheLeft = [](vtkRenderer& renderer, QWidget& widget, std::vector<Point3d> points) {
    std::ranges::sort(points, {},
                      [&](const Point3d& point) { return onScreen(renderer, widget, point).x(); });
    return points;
  };
  std::vector<Point3d> onScan, onCt;
  for (const int fdi : pairs) {
    // The view shows the scan as its file has it.
    onScan.push_back(volumeToScan.apply(cusp(fdi)));
    onCt.push_back(cusp(fdi));
  }
  for (const Point3d& point :
       fromTheLeft(*scanView->renderer(), *scanView->renderWidget(), onScan)) {
    clickAt(*scanView->renderer(), *scanView->renderWidget(), point);
  }
  CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
  PointMatching& matching = window().pointMatching();
  EXPECT_EQ(matching.countMeshPicks(), 4);
  // The bone's surface comes from a thread of its own; a user waits until it shows.
  ASSERT_TRUE(awaitBoneSurface());
  for (const Point3d& point :
       fromTheLeft(*volumeView.getRenderer(), *volumeView.getRenderWidget(), onCt)) {
    clickAt(volumeView, point);
  }
  EXPECT_EQ(matching.countVolumePicks(), 4);
  scanView->grab().save(qPath(output / "steps/scan-picks.png"));
  picture("point-pairs");
  ASSERT_TRUE(scanView->matchButton()->isEnabled());

  // Match lays the scan onto the CT's grey values at once; the fit's window tells when it is done.
  ASSERT_TRUE(matchAndAcceptTheFit(*scanView));
  // The scan lies where the phantom put it: its cusps and the far ends of its gums.
  const ON_Xform placed = getObjectUserDataXform(&scan);
  double farthest = 0;
  for (const auto& tooth : truth.json["teeth"]) {
    const Point3d onCt = point(tooth["cusp"]);
    const Point3d found = point(placed * on(volumeToScan.apply(onCt)));
    farthest = std::max(farthest, (found - onCt).length());
  }
  EXPECT_LT(farthest, 0.3) << "mm between the registered scan and the phantom's";
  std::cerr << "registration: " << farthest << " mm off at the farthest cusp\n";

  // A virtual tooth for the gap at 36, from the wax-up's step: its last entry opens the tooth chart
  // along the arch, and a click on the ring places the library's molar there, in hand, where the
  // phantom's tooth stood.
  const auto modelApproved = dialogs.expectMessage("model-approved", "'Model' approved?", "Yes");
  click(named("Waxup"));
  EXPECT_TRUE(*modelApproved);
  click(entry(DigitalWaxup));
  oxaDentalNotationWidget* waxupChart = doc().anatomy().getDentalNotationWidget();
  ASSERT_TRUE(waxupChart && waxupChart->GetEnabled());
  for (int button = 0; button < waxupChart->buttonCount(); ++button) {
    if (waxupChart->toothOf(button).number() == 36) clickAt(axial, waxupChart->centreOf(button));
  }
  oxaPolyData* waxupTooth = doc().session().findObjectByName("DigitalWaxup-36");
  ASSERT_TRUE(waxupTooth);
  EXPECT_EQ(doc().selection().getActiveObject(), waxupTooth);
  picture("waxup-tooth");
  {
    const Point3f centre = doc().anatomy().findDigitalWaxup()->teeth().at({3, 6}).centre;
    const Point3d rim =
        point(getObjectUserDataXform(waxupTooth) * ON_3dPoint(centre.x(), centre.y(), centre.z()));
    const double mesial =
        std::abs(phantomArch.along(truth.neck(36))) - std::abs(phantomArch.along(rim));
    EXPECT_LT(std::abs(mesial), 2.0) << "wax-up tooth 36: mm along the arch";
    std::cerr << "wax-up tooth 36: " << mesial << " mm mesial\n";
  }

  // Both nerves: two markers on each canal in the axial view, where the canal passes its slice
  // once on the way down and once on the way up to the chin; the second marker tracks the canal.
  // The slice goes to that height by its line in the cross-section.
  constexpr double kMarkerHeight = -26;
  const auto waxupApproved =
      dialogs.expectMessage("waxup-approved", "'Digital Waxup' approved?", "Yes");
  click(named("nerve"));
  EXPECT_TRUE(*waxupApproved);
  picture("nerve-step");
  for (const auto& [command, side, name] :
       {std::tuple{NerveRightDetection, 1, "right"}, {NerveLeftDetection, 0, "left"}}) {
    // Leaving the right canal for the left asks whether it is done.
    const auto rightApproved =
        side == 0 ? dialogs.expectMessage("right-nerve-approved", "'Right Nerve' approved?", "Yes")
                  : std::make_shared<bool>(true);
    click(entry(command));
    EXPECT_TRUE(waitUntil([&] { return *rightApproved; }));
    // Opening a canal brings the axial slice back to the arch.
    moveAxialSliceTo(kMarkerHeight);
    EXPECT_EQ(doc().nerves().markerCount(side), 0);
    const nlohmann::json& canal = truth.json["canals"][name];
    std::vector<Point3d> clicks;
    for (const Point3d& marker : crossingsAtHeight(canal, kMarkerHeight)) {
      clicks.push_back(landingOfClick(axial, marker));
      clickAt(axial, marker);
    }
    oxaNerve* nerve = doc().nerves().findNerve(side);
    ASSERT_TRUE(nerve);
    EXPECT_GE(nerve->markerCount(), 2) << name;
    ASSERT_TRUE(waitUntil([&] { return nerve->getCurve() && !doc().nerves().trackingProgress(); }));
    picture(QString("nerve-") + name);
    // The canal reaches both markers, wherever the search beside them set out from.
    const std::vector<Point3d> ends{nerve->markerPositions().front(),
                                    nerve->markerPositions().back()};
    for (const Point3d& click : clicks) {
      EXPECT_LT(std::min(distanceBetween(click, ends[0]), distanceBetween(click, ends[1])), 0.01)
          << name << " canal: mm from the click at " << click << " to its nearer end";
    }
    // Between its markers, where the canal runs below them, the tracked one keeps to its centre
    // line within half a voxel.
    double worst = 0;
    for (const auto& along : canal) {
      const Point3d onCanal = point(along);
      if (onCanal[2] > kMarkerHeight) continue;
      double t = closestCurveParam(*nerve->getCurve(), Vector(onCanal), 0.1);
      worst = std::max(worst, projectPointOnCurve(*nerve->getCurve(), Vector(onCanal), t));
    }
    EXPECT_LT(worst, kVoxel / 2) << name << " canal, mm";
    std::cerr << name << " canal: " << worst << " mm from the phantom's centre line\n";
  }

  // Implants in both gaps, two on the patient's left and one on the right: the step opens the
  // tooth chart along the arch in the axial view, whose rings of 35, 36 and 46 are marked, and the
  // insert entry places them.
  const auto nervesApproved = dialogs.expectMessage("left-nerve-approved", "approved?", "Yes");
  click(named("Implants"));
  picture("implant-step");
  // The step shows the chart and hides it again at once when no implant is there; the insert
  // entry brings it back.
  QString chartsHelp;
  oxaDentalNotationWidget* chart = markImplantTeeth({35, 36, 46}, &chartsHelp);
  ASSERT_TRUE(chart);
  picture("implant-teeth");
  // The help that comes with the chart says to click its rings, not the entry just clicked.
  EXPECT_THAT(chartsHelp.toStdString(), testing::HasSubstr("Click on the magenta-colored circles"));
  EXPECT_EQ(chart->markedTeeth().size(), 3u);
  // The implant is chosen once for all: the catalogue's dialog offers one that is kept.
  ASSERT_TRUE(insertImplantsOnMarkedTeeth(3));
  picture("implants-inserted");
  // The rings are gone, and with them the tooltip of the last one clicked.
  EXPECT_FALSE(axial.showTooltip(6, false, "Insert implant 46")) << "a tooltip was left behind";
  std::set<int> teeth;
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    teeth.insert(implant->getFdiNumber());
  }
  EXPECT_EQ(teeth, (std::set<int>{35, 36, 46}));
  // Each stands where the missing tooth stood, as far as the chart's rings tell: along the arch
  // within the rings' fixed spacing, its shoulder on the crest and its axis the tooth's, leaning
  // towards the tongue as the ridge does.
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    const int fdi = implant->getFdiNumber();
    const nlohmann::json& site = truth.site(fdi);
    const ON_Xform placed = getObjectUserDataXform(&implant->mesh);
    const Point3d shoulder = point(placed * ON_3dPoint(0, 0, 0));
    const ON_3dVector out = placed * ON_3dVector(0, 0, 1);
    const Point3d crest = point(site["crest"]);
    const Vec3d axis = point(site["axis"]) - Point3d();
    const double mesial =
        std::abs(phantomArch.along(crest)) - std::abs(phantomArch.along(shoulder));
    const double above = dot(shoulder - crest, axis);
    const double degrees =
        std::acos(std::clamp(dot(Vec3d(out.x, out.y, out.z).normalized(), axis), -1.0, 1.0)) * 180 /
        std::numbers::pi;
    EXPECT_LT(std::abs(mesial), 2.0) << fdi << ": mm along the arch";
    EXPECT_LT(std::abs(above), 1.0) << fdi << ": mm above the crest";
    EXPECT_LT(degrees, 4.0) << fdi << ": degrees off the tooth's axis";
    std::cerr << "implant " << fdi << ": " << mesial << " mm mesial, " << above
              << " mm above the crest, " << degrees << " degrees off the tooth's axis\n";
  }

  // The bottom bar shows the catalogue's scan body on each: along the implant's axis, its seating
  // face on the implant's top. Hidden again for the rest of the road.
  const auto scanBodyLabel = [&]() -> QWidget& {
    for (ClickLabel* label : window().visibilityBar().buttons()) {
      if (label->text() == "Scanbody") return *label;
    }
    throw std::runtime_error("no Scanbody on the bottom bar");
  };
  click(scanBodyLabel());
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    const int fdi = implant->getFdiNumber();
    const oxaPolyData* body = doc().implants().catalogueAbutments().findScanBodyObject(*implant);
    ASSERT_TRUE(body && body->getMesh()) << fdi;
    EXPECT_EQ(attributeText(body, "is_shown"), "true") << fdi;
    const ON_Xform placed = getObjectUserDataXform(&implant->mesh);
    const ON_3dVector up = placed * ON_3dVector(0, 0, 1);
    const ON_3dPoint top = placed * ON_3dPoint(0, 0, implant->mesh.getMesh()->GetBounds()[5]);
    const ON_Xform bodyAt = getObjectUserDataXform(body);
    double lowest = 1e9, off = 0;
    vtkPoints* points = body->getMesh()->GetPoints();
    for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
      double p[3];
      points->GetPoint(i, p);
      const ON_3dVector from = bodyAt * ON_3dPoint(p[0], p[1], p[2]) - top;
      const double along = ON_DotProduct(from, up);
      lowest = std::min(lowest, along);
      off = std::max(off, (from - along * up).Length());
    }
    EXPECT_NEAR(lowest, 0, 0.01) << fdi << ": mm of the body's lowest point above the implant";
    EXPECT_LT(off, implant->getDiameter()) << fdi << ": mm beside the implant's axis";
  }
  picture("scan-bodies");
  click(scanBodyLabel());

  // The nerve warning, in the info window beside the views, against the phantom's own canal on
  // each implant's side: the default 13 mm implant reaches within half a millimetre of it at 35
  // and is named; at 36 and 46 it keeps clear. At 35 it comes within hundredths of a millimetre of
  // the canal, and the warning measures against the tracked nerve, which keeps to the canal only
  // within half a voxel: whether it reads as proximity or as contact turns on where the arch's and
  // the markers' clicks fell on the screen's pixels. Either way it is named, and what it reports
  // agrees with the canal within that half voxel.
  const auto sideOf = [](const oxaImplant& implant) {
    return implant.getFdiNumber() / 10 == 3 ? "left" : "right";
  };
  const auto canalOf = [&](const oxaImplant& implant) -> const nlohmann::json& {
    return truth.json["canals"][sideOf(implant)];
  };
  const double canalRadius = truth.json["canals"]["radius"].get<double>();
  const auto nerveWarning = [&] {
    for (const HelpWindow* note : window().findChildren<HelpWindow*>()) {
      const auto* text = note->findChild<QTextEdit*>();
      if (note->isVisible() && text && text->toPlainText().contains("nerve"))
        return text->toPlainText();
    }
    return QString();
  };
  const auto reportClearances = [&](const char* when) {
    std::cerr << "nerve warning " << when << ": \"" << nerveWarning().toStdString() << "\"\n";
    for (const oxaImplant* implant : doc().implants().getImplants()) {
      std::cerr << "  " << implant->getFdiNumber() << " is "
                << clearanceFromCanal(*implant, canalOf(*implant), canalRadius)
                << " mm clear of the phantom's canal\n";
    }
  };
  ASSERT_TRUE(waitUntil([&] { return nerveWarning().contains("(implant 35"); }));
  reportClearances("after insertion");
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    const double clearance = clearanceFromCanal(*implant, canalOf(*implant), canalRadius);
    const QString name = QString("implant %1").arg(implant->getFdiNumber());
    EXPECT_EQ(nerveWarning().contains(name), clearance < 0.5) << implant->getFdiNumber();
    if (nerveWarning().contains("contact with the marker of the " + QString(sideOf(*implant)) +
                                " nerve (" + name + ",")) {
      EXPECT_LT(clearance, kVoxel / 2) << implant->getFdiNumber() << ": mm clear, yet in contact";
    }
    if (nerveWarning().contains("nerve = 0 mm (" + name + ")")) {
      EXPECT_GT(clearance, -kVoxel / 2) << implant->getFdiNumber() << ": mm clear, yet apart";
    }
  }

  // The last one inserted is the one chosen, and the cross-section passes through it: dragged
  // there along its axis until its apex is level with the canal, it runs into the canal, and the
  // user is told. Drawn back up, the warning for it goes.
  oxaImplant* sunk = doc().selection().getActiveImplant();
  ASSERT_TRUE(sunk);
  EXPECT_EQ(sunk->getFdiNumber(), 36);
  const nlohmann::json& sunkCanal = canalOf(*sunk);
  const QString sunkName = QString("implant %1").arg(sunk->getFdiNumber());
  CTarveluneView& crossSection = *doc().sliceViews().getSagittalView();
  oxaBoxWidget* contour = buildPipeline(sunk->mesh).widgets().findBoxWidget(crossSection);
  ASSERT_TRUE(contour && contour->hasContour());
  const auto shoulder = [&] { return point(getObjectUserDataXform(&sunk->mesh) * ON_3dPoint()); };
  const auto dragAlongAxis = [&](double millimetres) {
    const SliceSpace space(crossSection);
    const Point3d from = contour->getCenter();
    drag(crossSection, space.toSlice(from),
         space.toSlice(from + millimetres * contour->getZAxis()));
  };
  const Point3d stood = shoulder();
  const Point3d apex = stood - sunk->getLength() * contour->getZAxis();
  Point3d canal = point(sunkCanal[0]);
  for (const auto& along : sunkCanal) {
    if ((point(along) - apex).length() < (canal - apex).length()) canal = point(along);
  }
  const double sink = dot(apex - canal, contour->getZAxis());
  ASSERT_GT(sink, canalRadius);
  dragAlongAxis(-sink);
  EXPECT_NEAR((shoulder() - stood).length(), sink, 0.5) << "mm sunk";
  EXPECT_LT(clearanceFromCanal(*sunk, sunkCanal, canalRadius), 0);
  ASSERT_TRUE(waitUntil([&] { return nerveWarning().contains(sunkName); }));
  reportClearances("sunk");
  EXPECT_THAT(
      nerveWarning().toStdString(),
      testing::HasSubstr("Safety cylinder is in contact with the marker of the " +
                         std::string(sideOf(*sunk)) + " nerve (" + sunkName.toStdString() + ", "));
  // One line for each implant.
  EXPECT_EQ(nerveWarning().split(QRegularExpression("[\n\u2028]")).size(), 2)
      << nerveWarning().toStdString();
  picture("nerve-warning");
  // The drag is one step of undo, and the canal is checked again after either way.
  const Point3d sunkTo = shoulder();
  click(named("btnUndo"));
  EXPECT_LT((shoulder() - stood).length(), 1e-6) << "mm from where it stood";
  ASSERT_TRUE(waitUntil([&] { return !nerveWarning().contains(sunkName); }));
  click(named("btnRedo"));
  EXPECT_LT((shoulder() - sunkTo).length(), 1e-6) << "mm from where it was sunk";
  ASSERT_TRUE(waitUntil([&] { return nerveWarning().contains(sunkName); }));
  dragAlongAxis(sink);
  EXPECT_LT((shoulder() - stood).length(), 0.5) << "mm from where it stood";
  ASSERT_TRUE(waitUntil([&] { return !nerveWarning().contains(sunkName); }));
  reportClearances("drawn back");
  picture("nerve-warning-cleared");
  // The plan will tell of the implants that the warning finds in contact now.
  std::set<int> inContact;
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    const QString name = QString("implant %1").arg(implant->getFdiNumber());
    if (nerveWarning().contains(" nerve (" + name + ",")) inContact.insert(implant->getFdiNumber());
  }

  // The template: its step asks first whether the implants are done, which locks them. Seen from
  // the front, a buccal wire goes along the cheek's side of the front teeth from premolar to
  // premolar, and on past each gap; the sleeve supports of the implants come by themselves.
  const auto implantsApproved =
      dialogs.expectMessage("implants-approved", "'Implants' approved?", "Yes");
  click(named("Stent"));
  EXPECT_TRUE(*implantsApproved);
  picture("template-step");
  QComboBox* directions = nullptr;
  for (QComboBox* box : window().findChildren<QComboBox*>()) {
    if (box->isVisible() && box->findText("Front") >= 0) directions = box;
  }
  ASSERT_TRUE(directions);
  // The list says where the view looks from, as the steps before left it; "Front" is chosen from
  // it, and choosing the entry shown turns the view as well.
  vtkCamera& camera = *volumeView.getRenderer()->GetActiveCamera();
  EXPECT_EQ(directions->currentText(), test::sideLookedFrom(camera));
  directions->setFocus();
  const int front = directions->findText("Front");
  if (directions->currentIndex() == front) QTest::keyClick(directions, Qt::Key_Down);
  while (directions->currentIndex() != front) QTest::keyClick(directions, Qt::Key_Up);
  ASSERT_EQ(directions->currentText(), "Front");
  EXPECT_EQ(test::sideLookedFrom(camera), "Front");
  // Nearer, so that the points of the wire lie farther apart on the screen than a point's grip
  // reaches.
  zoom(volumeView, 6);
  const auto onCheekSide = [&](int fdi) { return besideTooth(truth, fdi); };
  click(entry(StentBuccalWire));
  for (const int fdi : {44, 43, 42, 41, 31, 32, 33, 34}) clickAt(volumeView, onCheekSide(fdi));
  EXPECT_EQ(doc().templateWorkflow().getStent()->getCurrentPoints().size(), 8u);
  // On along the gum of the gap to the molar behind it, seen from the patient's left.
  QTest::keyClick(directions, Qt::Key_Down);
  ASSERT_EQ(directions->currentText(), "Left");
  zoom(volumeView, 2);
  for (const int fdi : {35, 36, 37}) clickAt(volumeView, onCheekSide(fdi));
  EXPECT_EQ(doc().templateWorkflow().getStent()->getCurrentPoints().size(), 11u);
  picture("template-wire-left");
  // And from the premolar on the right over the gap at 46 to the molar behind it, seen from the
  // patient's right: the wire takes the points in their order along the arch.
  QTest::keyClick(directions, Qt::Key_Down);
  ASSERT_EQ(directions->currentText(), "Right");
  for (const int fdi : {45, 46, 47}) clickAt(volumeView, onCheekSide(fdi));
  EXPECT_EQ(doc().templateWorkflow().getStent()->getCurrentPoints().size(), 14u);
  picture("template-wire");
  click(entry(StentBuccalWire));
  // An arch from one sleeve support to the other in the left gap holds both in the template, and
  // carries its label; seen from the left again.
  const auto sleeveMiddle = [&](const oxaImplant& implant) {
    const ON_Xform pose = getObjectUserDataXform(&implant.mesh);
    const SleeveSizes sleeve = implant.getSleeveSizes();
    return point(pose * ON_3dPoint(0, 0, sleeve.distance + sleeve.length / 2));
  };
  QTest::keyClick(directions, Qt::Key_Up);
  ASSERT_EQ(directions->currentText(), "Left");
  click(entry(StentArcs));
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    if (implant->getFdiNumber() / 10 == 3) clickAt(volumeView, sleeveMiddle(*implant));
  }
  EXPECT_EQ(doc().templateWorkflow().getStent()->getCurrentPoints().size(), 2u);
  picture("template-arch");
  click(entry(StentArcs));

  // Calculate gives the template and tells what to check: nothing is left out of it.
  const auto calculated = expectTemplateCalculated();
  click(entry(StentFinish));
  ASSERT_TRUE(waitUntil([&] { return !doc().templateWorkflow().isComputing() && *calculated; }));
  picture("template-calculated");
  const oxaPolyData* guide = doc().objects().getStentSurface();
  ASSERT_TRUE(guide && guide->getMesh());
  const vtkIdType guideTriangles = guide->getMesh()->GetNumberOfPolys();

  // The surgical plan: the export step's entry prints it beside the case as a PDF and hands it to
  // the viewer, which here only takes note of it.
  QString shownPlan;
  doc().exports().showReport = [&](const QString& path) {
    shownPlan = path;
    return true;
  };
  const auto goneOn = dialogs.expectMessage("plan-unapproved-steps", "proceed anyway?", "Yes");
  click(named("Export"));
  picture("export-step");
  std::cerr << "printing the surgical plan\n";
  click(entry(ExportSurgicalPlan));
  ASSERT_TRUE(waitUntil([&] { return !shownPlan.isEmpty(); })) << "the plan never came";
  std::cerr << "plan printed: " << shownPlan.toStdString() << "\n";
  picture("plan-printed");
  ASSERT_TRUE(shownPlan.endsWith(".pdf")) << shownPlan.toStdString();
  fs::copy_file(shownPlan.toStdString(), output / "plan.pdf", fs::copy_options::overwrite_existing);
  EXPECT_EQ(test::readBytes(output / "plan.pdf").substr(0, 5), "%PDF-");
  // Read by a program of its own: the plan has a page for each implant, named by its tooth.
  const auto text = test::runCommand("pdftotext '" + (output / "plan.pdf").string() + "' -");
  for (const char* tooth : {"35", "36", "46"}) {
    EXPECT_THAT(text.output, testing::HasSubstr(std::string("Implant Position ") + tooth));
  }
  // It tells of a canal for those in contact with one, and only for them.
  for (const char* tooth : {"35", "36", "46"}) {
    EXPECT_EQ(text.output.find("Implant " + std::string(tooth) + ": its safety cylinder reaches") !=
                  std::string::npos,
              inContact.contains(std::stoi(tooth)))
        << tooth << "\n"
        << text.output;
  }
  if (inContact.empty()) {
    EXPECT_THAT(text.output, testing::Not(testing::HasSubstr("canal of the")));
  }
  // The patient by the name that the CT gives, on the form and in every page's footer.
  EXPECT_THAT(text.output, testing::HasSubstr(") Phantom Zoë\nNAME OF PATIENT"));
  EXPECT_THAT(text.output, testing::HasSubstr("Name:\n\nPhantom Zoë\n"));
  EXPECT_THAT(text.output, testing::Not(testing::HasSubstr("From: ")));

  // The template as a printable mesh: the export asks where to save it.
  const fs::path stl = output / "template.stl";
  fs::remove(stl);
  const auto stlSaved = dialogs.expect(
      "template-save",
      [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
      [&](QWidget& dialog) { chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(stl)); });
  std::cerr << "exporting the template\n";
  click(entry(ExportStent));
  ASSERT_TRUE(waitUntil([&] { return *stlSaved && fs::exists(stl); }))
      << "the template was not saved";
  picture("template-exported");
  checkTemplate(stl);

  // Left alone after all this, the window comes to rest: nothing keeps asking for renders. The
  // renders that the export asked for may come late on a busy machine; paints that the window
  // system asks for are not the program's and not counted.
  {
    const test::RenderRequests requests(doc().ui());
    int seen = -1;
    auto quietSince = std::chrono::steady_clock::now();
    const bool rested = waitUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          const int renders = requests.threeD + requests.slices;
          if (renders != seen) seen = renders, quietSince = now;
          return now - quietSince >= 5s;
        },
        30s);
    EXPECT_TRUE(rested) << seen << " renders asked for in 30 s, never 5 s without one";
  }

  // Quit through the window's own button, saving what was planned; the shell's list then holds the
  // case, and opening it from there brings back what was planned.
  const std::size_t implantCount = doc().implants().getImplants().size();
  const int rightMarkers = doc().nerves().markerCount(1),
            leftMarkers = doc().nerves().markerCount(0);
  const ON_Xform scanPlacement = getObjectUserDataXform(doc().objects().getModel());
  // Each implant's pose, article, kit and sleeve.
  struct Planned {
    ON_Xform pose;
    std::string article;
    int kit = 0;
    double sleeve = 0;
  };
  const auto plannedOf = [](const oxaImplant& implant) {
    return Planned{getObjectUserDataXform(&implant.mesh), implant.getOrderCode(),
                   implant.getSurgicalKitEnum(), implant.getDistSleeve()};
  };
  std::map<int, Planned> planned;
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    planned[implant->getFdiNumber()] = plannedOf(*implant);
  }
  // The template and the printed plan saved the case and locked its version: the button only
  // asks whether to leave.
  const auto left = dialogs.expectMessage("exit", "Exit planning software?", "OK");
  click(named("btnExit"));
  EXPECT_TRUE(waitUntil([&] { return *left; }));
  ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }));
  app.reset();

  const QString caseId = QDir(caseFolder).dirName();
  {
    ProgramLauncher launcher(qPath(fs::path(program())), account, prompts);
    ShellWindow shell(account, launcher, prompts);
    shell.show();
    ASSERT_TRUE(waitUntil([&] { return shell.isVisible(); }));
    shell.grab().save(qPath(output / "steps") +
                      QString("/%1-shell-lists-the-case.png").arg(++pictures, 2, 10, QChar('0')));
    EXPECT_THAT(shellListedCases(shell), testing::Contains(caseId.toStdString()));
  }
  const CommandLine reopen = CommandLine::parse(
      {"-p=" + server.pipeName(), findCaseFileInFolder(account.caseFolder(caseId))});
  // On a slow machine the autosave may have copied the case before the quit; the saved case is the
  // one to open.
  dialogs.expectMessage("reopen-autosave", "Load Autosave content", "No");
  app = std::make_unique<CTarveluneApp>(reopen, prompts);
  ASSERT_EQ(startUp(*app), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return window().isVisible(); }));
  picture("reopened");
  ASSERT_EQ(doc().notes().notes().size(), 1u);
  EXPECT_EQ(doc().notes().notes().front()->commentText(0), "Journey note");
  EXPECT_NE(doc().notes().notes().front()->marker, nullptr);
  // Nothing is changed yet: a new version or the exit must not offer to save.
  EXPECT_FALSE(doc().session().isModified());
  const oxaDWaxup* waxup = doc().anatomy().findDigitalWaxup();
  ASSERT_TRUE(waxup && waxup->hasToothAt({3, 6}));
  EXPECT_EQ(waxup->teeth().at({3, 6}).polyData,
            doc().session().findObjectByName("DigitalWaxup-36"));
  EXPECT_NE(waxup->teeth().at({3, 6}).polyData, nullptr);
  EXPECT_EQ(doc().implants().getImplants().size(), implantCount);
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    SCOPED_TRACE(implant->getFdiNumber());
    ASSERT_TRUE(planned.contains(implant->getFdiNumber()));
    const Planned& before = planned[implant->getFdiNumber()];
    const Planned after = plannedOf(*implant);
    EXPECT_EQ(after.article, before.article);
    EXPECT_EQ(after.kit, before.kit);
    EXPECT_EQ(after.sleeve, before.sleeve);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(after.pose[r][c], before.pose[r][c], 1e-9);
    }
  }
  const oxaPolyData* reopenedGuide = doc().objects().getStentSurface();
  ASSERT_TRUE(reopenedGuide && reopenedGuide->getMesh());
  EXPECT_EQ(reopenedGuide->getMesh()->GetNumberOfPolys(), guideTriangles);
  EXPECT_EQ(doc().nerves().markerCount(1), rightMarkers);
  EXPECT_EQ(doc().nerves().markerCount(0), leftMarkers);
  ASSERT_TRUE(doc().objects().getModel());
  const ON_Xform reread = getObjectUserDataXform(doc().objects().getModel());
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(reread[r][c], scanPlacement[r][c], 1e-9);
  }

  keepCase(caseFolder);
  // The case queries, run as the shell runs them, answer for this case.
  const auto information = test::runCommand("env -u DISPLAY '" + program() +
                                            "' -caseInformation=" + caseFolder.toStdString());
  EXPECT_EQ(information.exitCode, 0);
  EXPECT_THAT(information.output,
              testing::HasSubstr("\"caseID\":\"" + QDir(caseFolder).dirName().toStdString()));
}

}  // namespace
