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

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

class BiteRoad : public PhantomWindow {
 protected:
  BiteRoad() : PhantomWindow(folderOfThisTest(), false, {}, true) {}

  static std::string folderOfThisTest() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return name.find("Upper") == std::string::npos ? "bite-road" : "bite-road-upper";
  }

  void SetUp() override {
    PhantomWindow::SetUp();
    const phantom::ScanOptions scan{.triangles = 100'000, .bite = true};
    phantom::writeStl(phantom::makeScan(scan), output / "phantom/scan.stl");
    phantom::ScanOptions upperScan = scan;
    upperScan.upper = true;
    phantom::writeStl(phantom::makeScan(upperScan), output / "phantom/upper-scan.stl");
    phantom::writeTruth(scan.scanToVolume, output / "phantom/truth.json", false, true,
                        phantom::biteVolumeOptions().canalStretches);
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
  std::optional<double> matchTheScan(const std::string& file, const std::array<int, 4>& pairs) {
    oxaPolyData* scan = importScan(file);
    TLVTKView* scanView = scan ? startMatching() : nullptr;
    if (!scanView) return std::nullopt;
    const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
    for (const int fdi : pairs)
      clickAt(*scanView->renderer(), *scanView->renderWidget(),
              volumeToScan.apply(truth.cusp(fdi)));
    if (!awaitBoneSurface()) return std::nullopt;
    CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
    for (const int fdi : pairs) clickAt(volumeView, truth.cusp(fdi));
    PointMatching& matching = window().pointMatching();
    EXPECT_EQ(matching.countMeshPicks(), 4);
    EXPECT_EQ(matching.countVolumePicks(), 4);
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

}  // namespace
