// A newcomer's road on the CT of a patient who bites, with a chin rest under the chin, a crown of
// metal and grey values that are not HU: the CT is imported as the shell's demo starts the program,
// the arch drawn on the teeth, and the lower jaw's scan matched by four pairs of cusps and fitted.
// The pictures of the steps are left in build/bite-road.
#include <gmock/gmock.h>

#include <QFileDialog>
#include <QPushButton>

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
  BiteRoad() : PhantomWindow("bite-road", false, {}, true) {}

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

  PhantomTruth truth;
};

TEST_F(BiteRoad, ANewcomerMatchesTheLowerScanInACtOfBothJawsBiting) {
  const HangReporter hang(240s);
  expectTheSeries();
  startNewCase();
  picture("dicom-import");
  saveNewCase();
  picture("first-save");

  click(named("Occlusion"));
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth);
  picture("arch-placed");

  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("step model (common)"));
  EXPECT_TRUE(waitUntil([&] { return *archApproved; }));
  oxaPolyData* imported = importScan("scan.stl");
  ASSERT_TRUE(imported);
  oxaPolyData& scan = *imported;

  // Four cusps of the lower jaw on the scan, then the same on the CT, which the matching shows cut
  // where the rows meet, so that the lower crowns are in sight.
  TLVTKView* scanView = startMatching();
  ASSERT_TRUE(scanView);
  const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
  const int pairs[] = {47, 44, 32, 37};
  for (const int fdi : pairs)
    clickAt(*scanView->renderer(), *scanView->renderWidget(), volumeToScan.apply(truth.cusp(fdi)));
  ASSERT_TRUE(awaitBoneSurface());
  CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
  for (const int fdi : pairs) clickAt(volumeView, truth.cusp(fdi));
  PointMatching& matching = window().pointMatching();
  EXPECT_EQ(matching.countMeshPicks(), 4);
  EXPECT_EQ(matching.countVolumePicks(), 4);
  picture("point-pairs");
  ASSERT_TRUE(scanView->matchButton()->isEnabled());

  ASSERT_TRUE(matchAndAcceptTheFit(*scanView, true));
  const ON_Xform placed = getObjectUserDataXform(&scan);
  double farthest = 0;
  for (const auto& tooth : truth.json["teeth"]) {
    if (!tooth["present"].get<bool>() || tooth["fdi"].get<int>() / 10 <= 2) continue;
    const Point3d onCt = point(tooth["cusp"]);
    farthest = std::max(farthest, (point(placed * on(volumeToScan.apply(onCt))) - onCt).length());
  }
  EXPECT_LT(farthest, 0.3) << "mm between the registered scan and the phantom's";
  std::cerr << "registration: " << farthest << " mm off at the farthest lower cusp\n";
}

// The same CT with the maxilla as the case: the arch drawn on the upper teeth, the upper jaw's scan
// matched by four of its cusps, which the matching shows from below with the lower jaw cut away,
// and fitted; then default implants from the tooth chart.
TEST_F(BiteRoad, ANewcomerMatchesTheUpperScanWithTheMaxillaAsTheCase) {
  const HangReporter hang(240s);
  expectTheSeries();
  startNewCase();
  saveNewCase("printedTemplateRadioButton", true);
  ASSERT_EQ(doc().session().currentJaw(), kUpperJaw);
  picture("first-save");

  click(named("Occlusion"));
  oxaSplineWidgetOcclusion* axialSpline = doc().anatomy().getAxialOcclusionSplineWidget();
  ASSERT_TRUE(axialSpline);
  dragArchOntoTeeth(*axialSpline, *doc().sliceViews().getAxialView(), truth, true);
  EXPECT_TRUE(doc().anatomy().isArchPlaced(kUpperJaw));
  picture("arch-placed");
  const auto split = findCaseJawSplit(doc());
  ASSERT_TRUE(split);
  std::cerr << "upper jaw's arch drawn: cut at z=" << split->z
            << " where the rows meet between z=" << truth.json["occlusion"]["low"]
            << " and z=" << truth.json["occlusion"]["high"] << '\n';
  EXPECT_GE(split->z, truth.json["occlusion"]["low"].get<double>() - 0.5);
  EXPECT_LE(split->z, truth.json["occlusion"]["high"].get<double>() + 0.5);

  const auto archApproved = dialogs.expectMessage("arch-approved", "'Occlusion' approved?", "Yes");
  click(named("step model (common)"));
  EXPECT_TRUE(waitUntil([&] { return *archApproved; }));
  oxaPolyData* imported = importScan("upper-scan.stl");
  ASSERT_TRUE(imported);
  oxaPolyData& scan = *imported;

  TLVTKView* scanView = startMatching();
  ASSERT_TRUE(scanView);
  const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
  const int pairs[] = {17, 14, 22, 27};
  for (const int fdi : pairs)
    clickAt(*scanView->renderer(), *scanView->renderWidget(), volumeToScan.apply(truth.cusp(fdi)));
  ASSERT_TRUE(awaitBoneSurface());
  CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
  for (const int fdi : pairs) clickAt(volumeView, truth.cusp(fdi));
  PointMatching& matching = window().pointMatching();
  EXPECT_EQ(matching.countMeshPicks(), 4);
  EXPECT_EQ(matching.countVolumePicks(), 4);
  picture("point-pairs");
  ASSERT_TRUE(scanView->matchButton()->isEnabled());

  ASSERT_TRUE(matchAndAcceptTheFit(*scanView, true));
  const ON_Xform placed = getObjectUserDataXform(&scan);
  double farthest = 0;
  for (const auto& tooth : truth.json["teeth"]) {
    if (!tooth["present"].get<bool>() || tooth["fdi"].get<int>() / 10 > 2) continue;
    const Point3d onCt = point(tooth["cusp"]);
    farthest = std::max(farthest, (point(placed * on(volumeToScan.apply(onCt))) - onCt).length());
  }
  EXPECT_LT(farthest, 0.3) << "mm between the registered scan and the phantom's";
  std::cerr << "registration: " << farthest << " mm off at the farthest upper cusp\n";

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
