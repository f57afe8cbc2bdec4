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
#include "planning/arch/jaw_anatomy.h"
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
  const auto scanChosen = dialogs.expect(
      "scan-import", [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
      [](QWidget& dialog) { chooseInFileDialog(static_cast<QFileDialog&>(dialog), "scan.stl"); });
  click(entry(PRCommonImport));
  ASSERT_TRUE(waitUntil([&] { return *scanChosen && doc().objects().getModel(); }));
  picture("scan-imported");
  oxaPolyData& scan = *doc().objects().getModel();

  // Four cusps of the lower jaw on the scan, then the same on the CT, which the matching shows cut
  // where the rows meet, so that the lower crowns are in sight.
  click(entry(PRCommonAlign));
  auto* scanView = window().findChild<TLVTKView*>();
  ASSERT_TRUE(scanView && waitUntil([&] { return scanView->isVisible(); }));
  click(*findButton(*scanView, "Pick point"));
  const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
  const int pairs[] = {47, 44, 32, 37};
  for (const int fdi : pairs)
    clickAt(*scanView->renderer(), *scanView->renderWidget(), volumeToScan.apply(truth.cusp(fdi)));
  const BoneSurface& bone = doc().volumeRendering().surface();
  ASSERT_TRUE(waitUntil([&] {
    return !bone.isCalculating() && bone.getSurfaceActor() &&
           bone.getSurfaceActor()->GetVisibility();
  }));
  CTarveluneView& volumeView = *doc().sliceViews().getVolumeView();
  for (const int fdi : pairs) clickAt(volumeView, truth.cusp(fdi));
  PointMatching& matching = window().pointMatching();
  EXPECT_EQ(matching.countMeshPicks(), 4);
  EXPECT_EQ(matching.countVolumePicks(), 4);
  picture("point-pairs");
  ASSERT_TRUE(scanView->matchButton()->isEnabled());

  const auto fitAccepted = dialogs.expect(
      "fine-fit", [](QWidget& dialog) { return qobject_cast<DlgFitControl*>(&dialog) != nullptr; },
      [this](QWidget& dialog) {
        auto& fit = static_cast<DlgFitControl&>(dialog);
        ASSERT_TRUE(waitUntil([&] { return fit.state() == DlgFitControl::State::Finished; }));
        picture("fine-fit");
        click(*fit.findChild<QPushButton*>("acceptButton"));
      });
  click(*scanView->matchButton());
  ASSERT_TRUE(waitUntil([&] { return *fitAccepted && !window().findChild<DlgFitControl*>(); }));
  picture("scan-registered");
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

}  // namespace
