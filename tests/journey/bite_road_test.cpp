// A newcomer's road on the CT of a patient who bites, with a chin rest under the chin, a crown of
// metal and grey values that are not HU: the CT is imported as the shell's demo starts the program,
// the arch drawn on the teeth, and the jaw's scan matched by four pairs of cusps and fitted, with
// the lower jaw as the case or the upper. The pictures of the steps are left in build/bite-road
// and build/bite-road-upper.
#include <gmock/gmock.h>

#include <QFileDialog>
#include <QPushButton>
#include <array>
#include <optional>

#include "controls/tool_button.h"

#include <vtkActor.h>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "mainwindow/point_matching.h"
#include "mainwindow/steps/submenu_entries.h"
#include "planning/alignment/other_jaw.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/compare/point_picking.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tools/phantom/phantom.h"
#include "views/matching/mesh_view.h"
#include "views/view.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/markers/mesh_marker_set.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

class BiteRoad : public PhantomWindow {
 protected:
  explicit BiteRoad(const phantom::Bite& rows = {})
      : PhantomWindow(folderOfThisTest(), false, {}, true, rows) {}

  static std::string folderOfThisTest() {
    const auto& test = *testing::UnitTest::GetInstance()->current_test_info();
    if (test.value_param()) {
      std::string name = test.name();
      return "interlocking-road-" + name.substr(name.find('/') + 1);
    }
    return std::string(test.name()).find("Upper") == std::string::npos ? "bite-road"
                                                                       : "bite-road-upper";
  }

  void SetUp() override {
    PhantomWindow::SetUp();
    const phantom::ScanOptions scan{
        .triangles = 100'000, .bite = true, .overbite = rows.overbite, .curve = rows.curve};
    phantom::writeStl(phantom::makeScan(scan), output / "phantom/scan.stl");
    phantom::ScanOptions upperScan = scan;
    upperScan.upper = true;
    phantom::writeStl(phantom::makeScan(upperScan), output / "phantom/upper-scan.stl");
    phantom::writeTruth(scan.scanToVolume, output / "phantom/truth.json", false, true,
                        phantom::biteVolumeOptions().canalStretches, rows);
    truth = PhantomTruth::read(output / "phantom/truth.json");
  }

  // From the start to the arch drawn on the jaw's teeth and approved, in the model step.
  void drawTheArch(bool upper) {
    expectTheSeries();
    startNewCase();
    picture("dicom-import");
    saveNewCase("printedTemplateRadioButton", upper);
    ASSERT_EQ(doc().session().currentJaw(), upper ? kUpperJaw : kLowerJaw);
    picture("first-save");
    click(named("Occlusion"));
    oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
    ASSERT_TRUE(axialSpline);
    // Where the arch was first guessed, nothing is cut.
    const auto guessed = findCaseJawSplit(doc());
    std::cerr << "arch never drawn: "
              << (guessed ? "cut at z=" + std::to_string(guessed->z) : std::string("nothing cut"))
              << '\n';
    EXPECT_FALSE(guessed);
    dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth, upper);
    EXPECT_TRUE(doc().anatomy().isArchPlaced(doc().session().currentJaw()));
    picture("arch-placed");
    const auto split = findCaseJawSplit(doc());
    ASSERT_TRUE(split);
    const auto& occlusion = truth.json["occlusion"];
    std::cerr << "arch drawn: cut at z=" << split->z
              << " where the rows meet between z=" << occlusion["low"]
              << " and z=" << occlusion["high"] << '\n';
    EXPECT_GE(split->z, occlusion["low"].get<double>() - 0.5);
    EXPECT_LE(split->z, occlusion["high"].get<double>() + 0.5);
    const auto archApproved =
        dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
    click(named("step model (common)"));
    EXPECT_TRUE(waitUntil([&] { return *archApproved; }));
  }

  // The jaw's scan imported, matched by four cusps on it and then the same on the CT, which the
  // matching shows cut where the rows meet so that the case's crowns are in sight, and fitted.
  // Returns how far the fitted scan lies from the phantom's at the farthest cusp of its jaw.
  // With `clearFirst`, the pairs are picked, cleared with "Clear points" and picked again.
  std::optional<double> matchTheScan(const std::string& file, const std::array<int, 4>& pairs,
                                     bool clearFirst = false) {
    oxaPolyData* scan = importScan(file);
    TLVTKView* scanView = scan ? startMatching() : nullptr;
    if (!scanView) return std::nullopt;
    const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
    PointMatching& matching = window().pointMatching();
    CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
    for (int round = clearFirst ? 0 : 1; round < 2; ++round) {
      if (round == 1 && clearFirst) {
        picture("point-pairs-before-clearing");
        click(*scanView->clearButton());
        EXPECT_EQ(matching.countMeshPicks() + matching.countVolumePicks(), 0);
      }
      for (const int fdi : pairs)
        clickAt(*scanView->renderer(), *scanView->renderWidget(),
                volumeToScan.apply(truth.cusp(fdi)));
      if (!awaitBoneSurface()) return std::nullopt;
      for (const int fdi : pairs) clickAt(volumeView, truth.cusp(fdi));
      EXPECT_EQ(matching.countMeshPicks(), 4);
      EXPECT_EQ(matching.countVolumePicks(), 4);
    }
    expectPicksOn(pairs);
    picture("point-pairs");
    if (!scanView->matchButton()->isEnabled() || !matchAndAcceptTheFit(*scanView, true))
      return std::nullopt;
    const ON_Xform placed = getObjectUserDataXform(scan);
    const bool upper = pairs.front() / 10 <= 2;
    double farthest = 0;
    for (const auto& tooth : truth.json["teeth"]) {
      if (!tooth["present"].get<bool>() || (tooth["fdi"].get<int>() / 10 <= 2) != upper) continue;
      const Point3d onCt = point(tooth["cusp"]);
      farthest = std::max(farthest, (point(placed * on(volumeToScan.apply(onCt))) - onCt).length());
    }
    std::cerr << "registration: " << farthest << " mm off at the farthest cusp of the jaw\n";
    return farthest;
  }

  // The picks on the CT each lie on the crown clicked: where it touches another, the other may be
  // the nearer.
  void expectPicksOn(const std::array<int, 4>& pairs) {
    MeshMarkerSet& onCt = *doc().pointPicking().getMeshMarkerSet(ViewType::Volume);
    for (int pick = 0; pick < 4; ++pick) {
      MeshMarkerSet::Vec at;
      ASSERT_TRUE(onCt.getMarkerPoint(pick, at));
      const phantom::Point onCtPoint{at[0], at[1], at[2]};
      auto nearest = phantom::nearestTooth(onCtPoint, true, 0, rows);
      std::cerr << "pick on " << pairs[pick] << " landed " << nearest.distance << " mm from "
                << nearest.fdi;
      if (nearest.fdi != pairs[pick]) {
        nearest = phantom::nearestTooth(onCtPoint, true, nearest.fdi, rows);
        std::cerr << ", " << nearest.distance << " mm from " << nearest.fdi;
      }
      std::cerr << '\n';
      EXPECT_EQ(nearest.fdi, pairs[pick]);
      EXPECT_LT(std::abs(nearest.distance), 1.0);
    }
  }

  PhantomTruth truth;
};

TEST_F(BiteRoad, ANewcomerMatchesTheLowerScanInACtOfBothJawsBiting) {
  const HangReporter hang(240s);
  ASSERT_NO_FATAL_FAILURE(drawTheArch(false));
  const auto farthest = matchTheScan("scan.stl", {47, 44, 32, 37});
  ASSERT_TRUE(farthest);
  EXPECT_LT(*farthest, 0.3) << "mm between the registered scan and the phantom's";
}

// The same CT with the maxilla as the case: the arch drawn on the upper teeth, the upper jaw's scan
// matched by four of its cusps, which the matching shows from below with the lower jaw cut away,
// and fitted; then default implants from the tooth chart.
TEST_F(BiteRoad, ANewcomerMatchesTheUpperScanWithTheMaxillaAsTheCase) {
  const HangReporter hang(240s);
  ASSERT_NO_FATAL_FAILURE(drawTheArch(true));
  const auto farthest = matchTheScan("upper-scan.stl", {17, 14, 22, 27});
  ASSERT_TRUE(farthest);
  EXPECT_LT(*farthest, 0.3) << "mm between the registered scan and the phantom's";

  const auto modelApproved = dialogs.expectMessage("model-approved", "'Model' approved?", "Yes");
  click(named("Implants"));
  EXPECT_TRUE(waitUntil([&] { return *modelApproved; }));
  // Every upper tooth stands: the chart's implants would stand in their roots. Neither is
  // inserted, and the user is told of each once why.
  const auto toldOf16 = dialogs.expectMessage(
      "implant-16-not-inserted",
      "At tooth 16 the arch runs through a tooth's crown, and no ridge of a gap was found above it",
      "OK");
  const auto toldOf15 = dialogs.expectMessage(
      "implant-15-not-inserted",
      "At tooth 15 the arch runs through a tooth's crown, and no ridge of a gap was found above it",
      "OK");
  ASSERT_TRUE(markImplantTeeth({16, 15}));
  ASSERT_TRUE(insertImplantsOnMarkedTeeth(0));
  EXPECT_TRUE(waitUntil([&] { return *toldOf16 && *toldOf15; }));
  picture("implants-refused");
}

struct RoadBite {
  double overbite;
  bool upper;
};

// The CT of a patient whose rows interlock along the whole arch, the upper incisors 2 or 4 mm over
// the lower ones: the matching shows the case's crowns with the other jaw cut away where the rows
// part, a pick after "Clear points" lands, and the case's scan is matched and fitted.
class InterlockingBiteRoad : public BiteRoad, public testing::WithParamInterface<RoadBite> {
 protected:
  InterlockingBiteRoad() : BiteRoad(phantom::Bite(GetParam().overbite)) {}
};

TEST_P(InterlockingBiteRoad, ANewcomerMatchesTheCasesScan) {
  const HangReporter hang(300s);
  const bool upper = GetParam().upper;
  ASSERT_NO_FATAL_FAILURE(drawTheArch(upper));
  const auto farthest = upper ? matchTheScan("upper-scan.stl", {17, 14, 22, 27}, true)
                              : matchTheScan("scan.stl", {47, 44, 32, 37}, true);
  ASSERT_TRUE(farthest);
  EXPECT_LT(*farthest, 0.3) << "mm between the registered scan and the phantom's";
}

INSTANTIATE_TEST_SUITE_P(, InterlockingBiteRoad,
                         testing::Values(RoadBite{2, false}, RoadBite{4, false}, RoadBite{2, true},
                                         RoadBite{4, true}),
                         [](const auto& info) {
                           return std::string(info.param.upper ? "upper" : "lower") + "Overbite" +
                                  std::to_string(static_cast<int>(info.param.overbite));
                         });

}  // namespace
