// The measurements of a case through the program's window: the comparison of two scans of the
// phantom's jaw taken at different times, and the study menu's operations. What they leave in
// build/analyses, a folder a test with pictures of every step, is there to be looked at.
#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <numbers>

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include "analysis/pin_check.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/start.h"
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "controls/tool_button.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "implants/implant.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "mainwindow/main_window.h"
#include "planning/analysis/studies.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/compare/point_picking.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "shell/local_account.h"
#include "tests/analysis/scanned_pin.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tests/support/phantom_data.h"
#include "tests/support/sample_implant.h"
#include "tools/phantom/phantom.h"
#include "tools/sample_catalogue/shapes.h"
#include "tools/sample_meshes/sample_meshes.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

Point3d point(const phantom::Point& p) { return {p[0], p[1], p[2]}; }

// The scan's own surface straight above a point, found along +z by the phantom's distance.
Point3d onScanAbove(Point3d p) {
  for (double step = 1; step > 1e-3; step /= 2) {
    while (phantom::distanceToScanSurface({p[0], p[1], p[2] + step}) < 0) p[2] += step;
  }
  return p;
}

class AnalysesThroughTheWindow : public PhantomWindow {
 protected:
  // A folder a test: CTest runs them side by side.
  explicit AnalysesThroughTheWindow(bool brick = false)
      : PhantomWindow(std::string("analyses/") +
                          testing::UnitTest::GetInstance()->current_test_info()->name(),
                      brick) {}

  static constexpr double kRaise = 0.5;  ///< Of the later scan over the earlier, in mm.

  void SetUp() override {
    PhantomWindow::SetUp();
    phantom::Scan scan = phantom::makeScan({.scanToVolume = phantom::Pose{}});
    phantom::writeStl(scan, output / "phantom/earlier.stl");
    for (auto& vertex : scan.vertices) vertex[2] += static_cast<float>(kRaise);
    phantom::writeStl(scan, output / "phantom/later.stl");
  }

  /// Starts the program on a new comparison, as the shell starts it, with the first scan chosen
  /// in the chooser that it opens. The scans are picked by their whole paths: a comparison has no
  /// case whose folder the choosers would start in.
  void startComparison() {
    QDir::setCurrent(qPath(output / "phantom"));
    QFileDialog().setDirectory(QDir::currentPath());
    const auto chosen = chooseNext("earlier.stl");
    const CommandLine line = CommandLine::parse({"-p=" + server.pipeName(), "-volcf"});
    setUpLibraries(line);
    app = std::make_unique<CTarveluneApp>(line, prompts);
    ASSERT_EQ(startUp(*app), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return window().isVisible() && *chosen; }));
  }

  std::shared_ptr<bool> chooseNext(const QString& file) {
    return dialogs.expect(
        "chooser-" + file,
        [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [path = qPath(output / "phantom") + '/' + file](QWidget& dialog) {
          chooseInFileDialog(static_cast<QFileDialog&>(dialog), path);
        });
  }

  /// The step's button of the step bar, by the step's place in the row.
  void openStep(const char* button, oxaGuiCommand step) {
    click(named(button));
    EXPECT_TRUE(waitUntil([&] { return doc().stepBar().getActiveCommand() == step; }));
  }

  void picture(const QString& step, QWidget* also = nullptr) {
    settle();
    EXPECT_TRUE(waitUntil([&] { return firstSqueezed(window()).isEmpty(); }, 10s))
        << step.toStdString() << ": " << firstSqueezed(window()).toStdString();
    const QString name = QString("%1-%2").arg(++pictures, 2, 10, QChar('0')).arg(step);
    EXPECT_TRUE(window().grab().save(qPath(output / "steps") + "/" + name + ".png"));
    if (also) {
      EXPECT_TRUE(also->grab().save(qPath(output / "steps") + "/" + name + "-dialog.png"));
      EXPECT_TRUE(firstSqueezed(*also).isEmpty()) << firstSqueezed(*also).toStdString();
    }
    for (const QString& unexpected : dialogs.takeUnexpected())
      ADD_FAILURE() << "at " << step.toStdString() << " came up: " << unexpected.toStdString();
  }

  /// The sample catalogue's 4 x 10 mm implant at the tooth, standing as `placement` puts it.
  oxaImplant* insertSample(int fdi, const ON_Xform& placement) {
    oxaImplant* implant = doc().implants().insertImplantFromDescription(
        fdi / 10, fdi % 10, kSampleImplant, ImplantPlanner::Standing::ByCaller);
    if (implant)
      doc().objects().setObjectTransform(&implant->mesh, placement, ViewType::Unassigned, false);
    return implant;
  }

  int pictures = 0;
};

class AnalysesThroughTheWindowWithTheBrick : public AnalysesThroughTheWindow {
 protected:
  AnalysesThroughTheWindowWithTheBrick() : AnalysesThroughTheWindow(true) {}

  void SetUp() override {
    AnalysesThroughTheWindow::SetUp();
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json", true);
    truth = PhantomTruth::read(output / "phantom/truth.json");
    brickTruth = phantom::truth().brick;
  }

  PhantomTruth truth;
  phantom::Pose brickTruth;
};

TEST_F(AnalysesThroughTheWindow, TheLaterScanOfTheJawLiesItsRaiseAboveTheEarlierOne) {
  const HangReporter hang(240s);
  startComparison();
  ASSERT_TRUE(findVCSurface(doc().session(), 1));
  picture("earlier-scan");

  openStep("reference", VCSurfaces);
  const auto later = chooseNext("later.stl");
  click(entry(VCSurfacesImport));
  ASSERT_TRUE(waitUntil([&] { return *later && findVCSurface(doc().session(), 2); }));
  picture("later-scan");

  // The region about the gap at 35 and 36, picked on the scans in the 3-D view from above.
  const auto approved = dialogs.expectMessage("surfaces-approved", "approved?", "Yes");
  openStep("Occlusion", VCAnalyse);
  EXPECT_TRUE(*approved);
  click(entry(VCAnalyseDefineRegion));
  DlgVCPoints* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dialog = doc().pointPicking().pointDialog();
    return dialog && dialog->isVisible();
  }));
  CTarveluneView& view = *doc().sliceViews().getVolumeView();
  const auto& sites = phantom::truth().implantSites;
  const Point3d at35 = point(std::ranges::find(sites, 35, &phantom::ImplantSite::fdi)->crest);
  const Point3d at36 = point(std::ranges::find(sites, 36, &phantom::ImplantSite::fdi)->crest);
  const Vec3d along = (at36 - at35).normalized();
  const Vec3d across = cross(Vec3d(0, 0, 1), along).normalized();
  const Point3d middle = 0.5 * (at35 + at36);
  vtkCamera& camera = *view.getRenderer()->GetActiveCamera();
  camera.SetFocalPoint(middle.data());
  camera.SetPosition((middle + Vec3d(0, 0, 120)).data());
  camera.SetViewUp(along.data());
  view.getRenderer()->ResetCameraClippingRange();
  view.renderView(true);
  const Point3d corners[] = {at35 - 2.0 * along - 2.5 * across, at36 + 2.0 * along - 2.5 * across,
                             at36 + 2.0 * along + 2.5 * across, at35 - 2.0 * along + 2.5 * across};
  for (const Point3d& corner : corners) {
    clickAt(*view.getRenderer(), *view.getRenderWidget(),
            onScanAbove(corner) + Vec3d(0, 0, kRaise));
    settle();
  }
  ASSERT_EQ(dialog->pickedPoints().size(), 4u);
  picture("region-picked", dialog);

  auto* analyse = dialog->findChild<QPushButton*>("pushButton_Action");
  ASSERT_TRUE(analyse && analyse->isEnabled());
  click(*analyse);
  ASSERT_TRUE(waitUntil([&] { return !collectVCSurfaces(doc().session(), true).empty(); }));
  picture("region-analysed", dialog);

  // Straight down through the raised scan the distance is the raise everywhere.
  const QString report = QApplication::clipboard()->text();
  EXPECT_TRUE(report.contains("measuring differences between VCSurface 1 and VCSurface 2"))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QString("Mean Distance=%1 mm").arg(kRaise))) << report.toStdString();
  EXPECT_TRUE(report.contains("comparison results for Surface:1 with Surface:2"));
  auto* results = dialog->findChild<QPlainTextEdit*>("plainTextEdit_Results");
  ASSERT_TRUE(results && results->isVisible());
  EXPECT_TRUE(results->toPlainText().contains("Volume Summary"));
}

// With the study menu, which the shell's settings bring: a post scan of the jaw with the sample
// catalogue's scan body on an implant that stands 0.3 mm beside its plan and 1.5 degrees off.
TEST_F(AnalysesThroughTheWindow, TheStudyMenuFindsTheScanBodyOfThePostScan) {
  const HangReporter hang(240s);
  setAccountSetting({"menuOptions"}, "4");
  expectTheSeries();
  startNewCase();
  saveNewCase();

  const ON_Xform planned = test::implantPlacementAt(36);
  oxaImplant* implant = insertSample(36, planned);
  ASSERT_TRUE(implant);
  const ON_Xform realised = planned * ON_Xform::Translation({0.3, 0, 0}) *
                            ON_Xform::Rotation(1.5 * std::numbers::pi / 180, {0, 1, 0}, {0, 0, 0});
  {
    CFlatMesh post = test::meshOf(phantom::makeScan({.scanToVolume = phantom::Pose{}}));
    CFlatMesh body = sample::scanBody(3.4, 0.6, 8);
    transformMesh(body, toTransformation(realised));
    post.appendMesh(body);
    ASSERT_TRUE(post.writeBinaryStl(output / "phantom/post.stl"));
  }
  QString shown;
  doc().studies().postScan.openResultFile = [&shown](const QString& path) {
    shown = path;
    return true;
  };

  QMenu* study = nullptr;
  for (QMenu* menu : window().menuBar()->findChildren<QMenu*>()) {
    if (menu->title() == "&ZAZ Study Precision") study = menu;
  }
  ASSERT_TRUE(study);
  study->popup(window().mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(waitUntil([&] { return study->isVisible(); }));
  EXPECT_TRUE(study->grab().save(qPath(output / "steps") + "/study-menu.png"));
  study->close();
  const auto entry = [&](const QString& text) {
    for (QAction* action : study->actions()) {
      if (action->text() == text) return action;
    }
    throw std::runtime_error("no entry " + text.toStdString());
  };

  const auto chosen = chooseNext("post.stl");
  entry("Kessat import Post model scan")->trigger();
  ASSERT_TRUE(waitUntil([&] { return *chosen; }));
  picture("post-scan");

  const auto asked = dialogs.expect(
      "cylindrical",
      [](QWidget& dialog) { return qobject_cast<QInputDialog*>(&dialog) != nullptr; },
      [](QWidget& dialog) {
        auto& input = static_cast<QInputDialog&>(dialog);
        EXPECT_EQ(input.labelText(), "is the scan-body cylindrical?");
        input.setTextValue("0");
        input.accept();
      });
  const auto told = dialogs.expectMessage("results", "results of the numerical check", "OK");
  entry("Kessat Results")->trigger();
  ASSERT_TRUE(waitUntil([&] { return *asked && *told; }));
  picture("post-scan-analysed");

  const QString report = QApplication::clipboard()->text();
  EXPECT_TRUE(report.contains("Fitting Scan Abutment with Geometry with D=3.4 D1=2.8 h=8"))
      << report.toStdString();
  EXPECT_TRUE(report.contains("Check analyse for Implant position: 36")) << report.toStdString();
  EXPECT_TRUE(report.contains("Angle:\t\t1.5 degree.")) << report.toStdString();
  EXPECT_FALSE(shown.isEmpty());
  int pins = 0;
  for (const oxaPolyData* object : doc().session().model().getPolyDataList(Scope::CurrentVersion))
    pins += getObjectUserDataNameW(object) == "CheckPin";
  EXPECT_EQ(pins, 1);

  // The other studies of the menu each say what they lack in this case.
  const std::tuple<const char*, const char*, const char*> lacking[] = {
      {"tissue-study", "Analyze 'Roduri Talix/Nouj'", "please have the first iso-surface imported"},
      {"planning-study", "2/4 Corwe/Ballastre compare", "we need the bone of the planning aligned"},
      {"position-study", "&Analyze Implant Position", "on either side of the active one"},
      {"study-implants", "&Insert Study Implants", "The catalogue has no Astra Tech OsseoSpeed S"}};
  for (const auto& [name, text, said] : lacking) {
    const auto answered = dialogs.expectMessage(name, said, "OK");
    entry(text)->trigger();
    EXPECT_TRUE(waitUntil([&] { return *answered; })) << text;
  }
  picture("studies-told");

  // With a neighbour on either side, 36 is measured against them: 35 in its gap, and one a
  // tooth's width beyond 36 along the gap.
  const ON_Xform at35 = test::implantPlacementAt(35);
  const ON_3dVector step = planned * ON_3dPoint(0, 0, 0) - at35 * ON_3dPoint(0, 0, 0);
  ASSERT_TRUE(insertSample(35, at35));
  ASSERT_TRUE(insertSample(37, ON_Xform::Translation(step) * planned));
  doc().selection().activateModelObject(&implant->mesh, false, false);
  const auto measured = dialogs.expectMessage("position-measured", "output: see Clipboard", "OK");
  entry("&Analyze Implant Position")->trigger();
  ASSERT_TRUE(waitUntil([&] { return *measured; }));
  picture("position-measured");
  EXPECT_TRUE(
      QApplication::clipboard()->text().contains("Deviation analysis for implant position: 36"));
  EXPECT_TRUE(doc().session().model().findObjectByName("NominalImplantPosition-36"));
}

// The template check of a case with the brick: the scan of the manufactured template shows the
// brick's scanned faces and a pin in each sleeve, the pin of 36 tilted by 3 degrees about the
// buccal direction and moved 0.5 mm mesially; the scanner left it all a little aside.
TEST_F(AnalysesThroughTheWindowWithTheBrick, TheCheckFindsEachPinInTheScanOfTheTemplate) {
  const HangReporter hang(240s);
  expectTheSeries();
  startNewCase();
  saveNewCase("xOneDrillDeviceRadioButton");
  click(named("Occlusion"));
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth);
  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("reference"));
  ASSERT_TRUE(waitUntil([&] { return *archApproved; }));
  // Where the brick's fit puts it (the brick road walks that): where the phantom put it.
  oxaPolyData* brick = doc().objects().getLegoBrick(doc().session().currentJaw());
  ASSERT_TRUE(brick);
  const ON_Xform brickPlace = test::xformOf(brickTruth);
  doc().objects().setObjectTransform(brick, brickPlace, ViewType::Unassigned, true);
  for (const int fdi : {36, 46}) ASSERT_TRUE(insertSample(fdi, test::implantPlacementAt(fdi)));

  // The scan, in the scanner's frame: a small motion away from the case's.
  const ON_Xform scanner =
      ON_Xform::Translation({0.4, -0.3, 0.2}) *
      ON_Xform::Rotation(1.5 * std::numbers::pi / 180, {1, 1, 0}, brickPlace * ON_3dPoint(0, 0, 0));
  CFlatMesh scan = sampleBrick(false);
  transformMesh(scan, toTransformation(scanner * brickPlace));
  for (const oxaImplant* implant : doc().implants().getImplants()) {
    const CheckPinModel pin{
        .radius = standardCheckPinRadius(implant->getSurgicalKitEnum(), implant->getDiameter(),
                                         implant->getInnerRadiusSleeve()),
        .length = 19,
        .top = implant->getDistSleeve() + implant->getLengthSleeve() + 21};
    ON_Xform realised = implant->getPlacement();
    if (implant->getFdiNumber() == 36) {
      // Mesial runs along the arch towards its middle, buccal out of it. The tilt is about the
      // shoulder, turned so that the pin's top goes distally, against the shift: so the top stays
      // within the fit's reach of 2 mm.
      const ON_3dPoint shoulder = realised * ON_3dPoint(0, 0, 0);
      const auto frame = doc().anatomy().archFrameAt(shoulder);
      ASSERT_TRUE(frame);
      const ON_3dVector mesial(-frame->tangent[0], -frame->tangent[1], -frame->tangent[2]);
      const ON_3dVector buccal(-frame->side[0], -frame->side[1], -frame->side[2]);
      const ON_3dPoint top = realised * ON_3dPoint(0, 0, pin.top);
      ON_Xform tilt = ON_Xform::Rotation(3 * std::numbers::pi / 180, buccal, shoulder);
      if (ON_DotProduct(tilt * top - top, mesial) > 0)
        tilt = ON_Xform::Rotation(-3 * std::numbers::pi / 180, buccal, shoulder);
      realised = ON_Xform::Translation(0.5 * mesial) * tilt * realised;
    }
    scan.appendMesh(*test::scannedPin(pin, scanner * realised));
  }
  ASSERT_TRUE(scan.writeBinaryStl(output / "phantom/check.stl"));

  const auto referenceApproved =
      dialogs.expectMessage("reference-approved", "'Reference' approved?", "Yes");
  click(named("Check"));
  ASSERT_TRUE(waitUntil([&] { return *referenceApproved; }));
  picture("check-step");
  const auto chosen = chooseNext("check.stl");
  click(entry(CheckImport));
  ASSERT_TRUE(waitUntil([&] { return *chosen && doc().objects().getCheckSurface(); }));
  picture("check-surface");
  click(entry(CheckFit));
  ASSERT_TRUE(waitUntil([&] {
    return getObjectUserDataXform(doc().objects().getCheckSurface()) != ON_Xform::Identity();
  }));
  picture("check-surface-fitted");
  const auto told = dialogs.expectMessage("check-results", "numerical check results", "OK");
  click(entry(CheckAnalyse));
  ASSERT_TRUE(waitUntil([&] { return *told; }));
  picture("implants-checked");

  const QString report = QApplication::clipboard()->text();
  const int at36 = report.indexOf("Check analyse for Implant position: 36");
  const int at46 = report.indexOf("Check analyse for Implant position: 46");
  ASSERT_GE(at36, 0) << report.toStdString();
  ASSERT_GE(at46, 0) << report.toStdString();
  const QString of36 = report.mid(at36, at46 > at36 ? at46 - at36 : -1);
  // At the shoulder the shift alone; at the apex, 10 mm down, the tilt too: 0.5 + 10 sin 3 degrees.
  EXPECT_TRUE(of36.contains("Shoulder point:\nMesial:0.5 mm\nBuccal:0 mm\n")) << of36.toStdString();
  EXPECT_TRUE(of36.contains("Angle:\t\t3 degree.")) << of36.toStdString();
  EXPECT_TRUE(of36.contains("Apical point (apex of the implant):\nMesial:\t1.02 mm\n"))
      << of36.toStdString();
  const QString of46 = report.mid(at46, at36 > at46 ? at36 - at46 : -1);
  EXPECT_TRUE(of46.contains("Angle:\t\t0 degree.")) << of46.toStdString();
  int checked = 0;
  for (const oxaPolyData* object : doc().session().model().getPolyDataList(Scope::CurrentVersion))
    checked += getObjectUserDataNameW(object) == "CheckImplant";
  EXPECT_EQ(checked, 2);
}

}  // namespace
