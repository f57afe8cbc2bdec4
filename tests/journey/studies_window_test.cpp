// The developer's and the research entries of the menus through the program's window, on the
// phantom: each is tried first as a user who has not prepared the case would, then on what it
// needs. The files they write and the pictures of every step are in build/studies.
#include <gmock/gmock.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <filesystem>
#include <set>

#include "casefile/document/document.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "export/cad/fq_waxup.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/analysis/studies.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_design/volume_designer.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/sample_implant.h"
#include "tests/support/vtk_verdict.h"
#include "tools/phantom/phantom.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;

class StudiesThroughTheWindow : public PhantomWindow {
 protected:
  // A folder a test: CTest runs them side by side.
  StudiesThroughTheWindow()
      : PhantomWindow(std::string("studies/") +
                      testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // Every menu of the program.
  void SetUp() override {
    PhantomWindow::SetUp();
    setAccountSetting({"menuOptions"}, "1024");
    phantom::writeTruth(phantom::ScanOptions{}.scanToVolume, output / "phantom/truth.json");
    truth = PhantomTruth::read(output / "phantom/truth.json");
  }

  QAction& menuEntry(const QString& menuTitle, const QString& text) {
    for (QMenu* menu : window().menuBar()->findChildren<QMenu*>()) {
      if (menu->title() != menuTitle) continue;
      for (QAction* action : menu->actions()) {
        if (action->text() == text) return *action;
      }
    }
    throw std::runtime_error("no entry " + text.toStdString());
  }

  /// Triggers the entry and waits for the answers armed before.
  void choose(const QString& menu, const QString& text,
              std::initializer_list<std::shared_ptr<bool>> answers) {
    menuEntry(menu, text).trigger();
    for (const auto& answer : answers) ASSERT_TRUE(waitUntil([&] { return *answer; }));
  }

  std::shared_ptr<bool> answerText(const char* name, std::optional<QString> answer) {
    return dialogs.expect(
        name, [](QWidget& dialog) { return qobject_cast<QInputDialog*>(&dialog) != nullptr; },
        [answer](QWidget& dialog) {
          auto& input = static_cast<QInputDialog&>(dialog);
          if (!answer) return input.reject();
          if (!answer->isNull()) input.setTextValue(*answer);
          input.accept();
        });
  }

  std::shared_ptr<bool> answerFile(const char* name, std::optional<QString> file) {
    return dialogs.expect(
        name, [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [file](QWidget& dialog) {
          auto& chooser = static_cast<QFileDialog&>(dialog);
          if (!file) return chooser.reject();
          chooseInFileDialog(chooser, *file);
        });
  }

  int countNamed(const QString& name) {
    int count = 0;
    for (const oxaPolyData* object : doc().session().model().getPolyDataList(Scope::CurrentVersion))
      count += getObjectUserDataNameW(object) == name;
    return count;
  }

  PhantomTruth truth;
};

// A crown on each of the phantom's teeth, open at its margin, as a wax-up of the lower jaw.
CFlatMesh waxupOfThePhantom() {
  CFlatMesh waxup;
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    const Point3f top(static_cast<float>(tooth.cusp[0]), static_cast<float>(tooth.cusp[1]),
                      static_cast<float>(tooth.cusp[2]));
    const Point3f centre = top - Vec3f(0, 0, 2.4f);
    CFlatMesh crown = test::sphereMesh(centre, 2.4, 12);
    std::vector<int> below;
    for (int polygon = 0; polygon < crown.getNumberOfPolygons(); ++polygon) {
      if (crown.getPolygonVertexPoint(polygon, 0).z() < centre.z() - 1e-4f)
        below.push_back(polygon);
    }
    crown.deletePolygons(below);
    crown.removeUnusedVertices();
    waxup.appendMesh(crown);
  }
  return waxup;
}

TEST_F(StudiesThroughTheWindow, EachEntryRefusesWhatItCannotUseAndWritesItsFiles) {
  const HangReporter hang(280s);
  expectTheSeries();
  startNewCase();
  saveNewCase();
  picture("case");

  // The photograph's scale: the case has none.
  choose("&Beta functions", "FRS change scale",
         {dialogs.expectMessage("no-picture", "no scaleable object found.", "OK")});

  // The fit study: no implant, then one but no volume of the designer.
  choose("&ZAZ Study Precision", "&Analyze I.Velk Study",
         {dialogs.expectMessage("velk-no-implant", "you have 0 implants now", "OK")});

  // The sleeve definition: a cancel changes nothing, a text that is no definition is told so.
  const std::size_t objects = doc().session().model().getPolyDataList(Scope::AllVersions).size();
  choose("&Projects", "execute sleeve definition", {answerText("sleeve-cancelled", std::nullopt)});
  EXPECT_EQ(doc().session().model().getPolyDataList(Scope::AllVersions).size(), objects);
  choose("&Projects", "execute sleeve definition",
         {answerText("sleeve-no-json", QString("no json")),
          dialogs.expectMessage("no-plate", "No calibration plate is written", "OK"),
          dialogs.expectMessage("no-bore", "The sleeve's bore cannot be built", "OK"),
          dialogs.expectMessage("no-sleeve", "The sleeve cannot be built", "OK")});
  EXPECT_EQ(doc().session().model().getPolyDataList(Scope::AllVersions).size(), objects);
  // The definition the dialog offers.
  choose("&Projects", "execute sleeve definition", {answerText("sleeve-sample", QString())});
  const QString plate = doc().studies().generators.platePath;
  ASSERT_FALSE(plate.isEmpty());
  fs::copy_file(plate.toStdString(), output / "calibration-plate.pol",
                fs::copy_options::overwrite_existing);
  CFlatMesh read;
  ASSERT_TRUE(read.readPol(plate.toStdString()));
  const test::Verdict verdict = test::judgeWithVtk(read);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);
  EXPECT_EQ(countNamed("SleeveBoreGeo"), 1);
  EXPECT_EQ(countNamed("SleeveGeo"), 1);
  picture("sleeve-definition");

  // The wax-up's teeth: a cancelled save writes nothing; with the arch on the phantom's teeth and
  // a crown on each, every tooth is named by its number.
  choose("&Projects", "FQ Register Waxup", {answerFile("waxup-cancelled", std::nullopt)});
  click(named("Occlusion"));
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth);
  ASSERT_TRUE(waxupOfThePhantom().writeBinaryStl(output / "phantom/waxup.stl"));
  choose("&File", "&Import Wax up STL", {answerFile("waxup-import", QString("waxup.stl"))});
  ASSERT_TRUE(waitUntil([&] { return doc().objects().getWaxup() != nullptr; }));
  picture("waxup");
  const fs::path file = output / "waxup.3dm";
  choose("&Projects", "FQ Register Waxup", {answerFile("waxup-saved", qPath(file))});
  ASSERT_TRUE(waitUntil([&] { return fs::exists(file); }));

  const nlohmann::json written = test::readWithRhino3dm(file)["objects"];
  const auto& teeth = phantom::truth().teeth;
  ASSERT_EQ(written.size(), teeth.size() + 1);
  EXPECT_EQ(written[0]["name"], "BiteSplineCurve");
  // The file is moved so that the spline's middle lies at its origin: each crown's box in it,
  // moved back by the mean of them all, lies on its own tooth.
  std::vector<Point3d> centres;
  Vec3d shift(0, 0, 0);
  for (std::size_t i = 1; i < written.size(); ++i) {
    const auto& box = written[i]["boundingBox"];
    const Point3d low = point(box["min"]), high = point(box["max"]);
    centres.push_back(low + 0.5 * (high - low));
    const phantom::Point& cusp = teeth[i - 1].cusp;
    shift += Point3d(cusp[0], cusp[1], cusp[2]) - centres.back();
  }
  shift /= static_cast<double>(centres.size());
  std::set<int> numbers;
  for (std::size_t i = 1; i < written.size(); ++i) {
    const Point3d at = centres[i - 1] + shift;
    const auto nearest = std::ranges::min_element(teeth, {}, [&](const phantom::Tooth& tooth) {
      return (flat(Point3d(tooth.cusp[0], tooth.cusp[1], tooth.cusp[2])) - flat(at)).length();
    });
    const std::string params = written[i]["geometryUserStrings"]["ToothParams"];
    EXPECT_EQ(params.substr(0, 4),
              std::to_string(nearest->fdi / 10) + ' ' + std::to_string(nearest->fdi % 10) + ' ')
        << params;
    numbers.insert(nearest->fdi);
  }
  EXPECT_EQ(numbers.size(), teeth.size());
  picture("waxup-written");
}

// The fit study from its menu entry, on the phantom's CT with the sample implant of 4 x 10 mm
// upright at an implant site and the body that the program ships for it; the reference points
// reach 5 mm up the axis, a flat scan lies 3 mm above the shoulder, and the clip curves lie far
// off. The top box, 8 x 3.5 x 3 mm beside the axis, keeps what the body does not take: more than
// a half disc of 1.75 mm and less than half the body's section, a 36-gon of radius 2.
class VelkSample : public StudiesThroughTheWindow {};

TEST_F(VelkSample, TheFitStudyRunsFromItsMenuEntryOnTheShippedBody) {
  const HangReporter hang(280s);
  expectTheSeries();
  startNewCase();
  saveNewCase();

  const phantom::Point& crest = phantom::truth().implantSites.at(0).crest;
  const Point3d zero(crest[0], crest[1], crest[2]);
  oxaImplant* implant = doc().implants().insertImplantFromDescription(
      3, 6, kSampleImplant, ImplantPlanner::Standing::ByCaller);
  ASSERT_NE(implant, nullptr);
  doc().objects().setObjectTransform(&implant->mesh,
                                     ON_Xform::Translation({zero.x(), zero.y(), zero.z()}),
                                     ViewType::Unassigned, false);
  CFlatMesh scan = test::gridMesh(20);
  for (int v = 0; v < scan.getNumberOfVertices(); ++v) {
    const Point3f p = scan.getVertex(v);
    scan.setVertex(
        v, Point3f(Point3d(zero.x() + 2 * p.x() - 20, zero.y() + 2 * p.y() - 20, zero.z() + 3)));
  }
  doc().objects().insertSurfaceObject(&scan, "surface scan");
  VolumeDesigner& designer = doc().volumeDesigner();
  for (int i = 0; i < 3; ++i) doc().executeCommand(oxaGuiCommand::VolumeEditNewVolume);
  const auto draw = [&](int volume, const std::vector<std::vector<Vec3d>>& curves) {
    oxaPointCloud& cloud = *designer.getPointCloud(volume);
    for (const auto& offsets : curves) {
      const Point3d first = zero + offsets.front();
      const double normal[3] = {0, 1, 0};
      cloud.setCurrentPlane(first.data(), normal);
      for (const Vec3d& offset : offsets) cloud.addPoint(zero + offset, false);
      ASSERT_GE(cloud.commitCurrentPlane(false), 0);
    }
  };
  draw(0, {{{0, 5, 0}, {0, 5, 2.5}, {0, 5, 5}}});
  draw(1, {{{100, -5, -10}, {100, 0, -10}, {100, 5, -10}},
           {{100, -5, 10}, {100, 0, 10}, {100, 5, 10}}});
  doc().session().options().m_nSliceViewMode = kAlongObject;

  choose("&ZAZ Study Precision", "&Analyze I.Velk Study",
         {answerText("velk-bottom", QString("4")),
          dialogs.expectMessage("velk-no-bottom-piece", "does not pass through the box", "OK")});
  const oxaPolyData* top = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (const oxaPolyData* object : doc().session().model().getPolyDataList(Scope::CurrentVersion))
      if (getObjectUserDataNameW(object).startsWith("ISaTop: ")) top = object;
    return top != nullptr;
  }));
  picture("velk-study");
  const double named = getObjectUserDataNameW(top).section(' ', 1, 1).toDouble();
  const double box = 8 * 3.5 * 3;
  const double bodySection = 36 * 2 * 2 * std::sin(std::numbers::pi / 18) / 2;
  EXPECT_GT(named, box - bodySection / 2 * 3);
  EXPECT_LT(named, box - std::numbers::pi * 1.75 * 1.75 / 2 * 3);
}

}  // namespace
