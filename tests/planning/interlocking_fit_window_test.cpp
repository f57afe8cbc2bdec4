#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <map>
#include <random>

#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/fit_trials.h"
#include "tests/support/phantom_data.h"
#include "volume/volume_data.h"

namespace {

struct WindowBite {
  double curve;
  /// Of the seeded starts 8 mm and 15 degrees off, as the fit's own capture trials draw them,
  /// three from which the fit comes home only when it is told where the rows part.
  std::array<int, 3> farTrials;
};

// The window's own fit, as the model step starts it, on the scan of the lower jaw of a patient
// whose rows interlock along the whole arch, the lower row with its crowns' curve or half of it:
// the program finds the split between the rows itself and hands it to the fit, without which the
// upper crowns among the scan's pull it onto themselves from afar.
class InterlockingFitCapture : public PlanningTest, public testing::WithParamInterface<WindowBite> {
 protected:
  InterlockingFitCapture() {
    session.setCurrentJaw(kLowerJaw);
    const auto ct = std::make_shared<oxaVolumeData>();
    ct->setImage(bite(GetParam().curve));
    ct->computeHistogram();
    session.model().addObject(ct);
  }

  static ImagePointer bite(double curve) {
    static std::map<double, ImagePointer> made;
    ImagePointer& image = made[curve];
    if (!image) {
      phantom::VolumeOptions options = phantom::biteVolumeOptions(0.4);
      options.low = {-50, -50, -34};
      options.high = {50, 42, 24};
      options.overbite = 2;
      options.curve = curve;
      image = test::imageOf(phantom::makeVolume(options));
    }
    return image;
  }

  const phantom::ScanOptions options{.triangles = 30'000,
                                     .holes = 3,
                                     .islands = 3,
                                     .bite = true,
                                     .overbite = 2,
                                     .curve = GetParam().curve};
  const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};

TEST_P(InterlockingFitCapture, TheWindowsFitFindsTheSplitAndComesHomeFromFarStarts) {
  const std::array<int, 3>& farTrials = GetParam().farTrials;
  std::mt19937 random(1);
  std::vector<ON_Xform> starts;
  for (int trial = 0; trial <= farTrials.back(); ++trial)
    starts.push_back(test::startOff(mesh, truth, 8, 15, random));
  oxaPolyData* scan =
      doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(session.currentJaw()));
  for (const int trial : farTrials) {
    SCOPED_TRACE(trial);
    doc.objects().setObjectTransform(scan, starts[trial], ViewType::Unassigned, false);
    ASSERT_TRUE(doc.alignment().createFitJob(scan));
    CBestFitThread& fit = *doc.alignment().currentFit();
    ASSERT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
    EXPECT_TRUE(fit.fitOK());
    EXPECT_LT(test::farPointMiss(mesh, getObjectUserDataXform(scan), truth), test::kFalseMiss);
    fit.dialog().reject();
    ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  }
}

// With either jaw as the case, the window's fit takes the jaw that is not the case's for the other
// one, and parts them between the rows. Cut on the wrong side, the fit loses the case's own crowns
// while it brings the scan near from afar, yet from a near start it lands all the same: only the
// split itself tells.
TEST_P(InterlockingFitCapture, TheWindowsFitTakesTheJawThatIsNotTheCasesForTheOther) {
  const phantom::Truth::Parting& parting =
      phantom::biteTruth(phantom::Bite(2, GetParam().curve)).parting;
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    const bool upper = jaw == kUpperJaw;
    SCOPED_TRACE(upper ? "upper jaw" : "lower jaw");
    session.setCurrentJaw(jaw);
    const phantom::ScanOptions own{.triangles = 30'000,
                                   .bite = true,
                                   .upper = upper,
                                   .overbite = 2,
                                   .curve = GetParam().curve};
    const CFlatMesh ownMesh = test::meshOf(phantom::makeScan(own));
    oxaPolyData* scan =
        doc.objects().addPolyData(meshToPolyData(&ownMesh), getModelObjectName(jaw));
    doc.objects().setObjectTransform(scan, test::xformOf(own.scanToVolume), ViewType::Unassigned,
                                     false);
    ASSERT_TRUE(doc.alignment().createFitJob(scan));
    CBestFitThread& fit = *doc.alignment().currentFit();
    ASSERT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
    EXPECT_TRUE(fit.fitOK());
    ASSERT_TRUE(fit.otherJaw()) << "the fit was told of no split";
    // Where the truth holds both rows, one over the other, the case's row lies on the case's side
    // of the split and the other row beyond it, within a millimetre.
    int both = 0, parted = 0;
    for (int j = 0; j < parting.size[1]; ++j) {
      for (int i = 0; i < parting.size[0]; ++i) {
        const std::size_t at = static_cast<std::size_t>(j) * parting.size[0] + i;
        const double lower = parting.lowerTop[at], upperRow = parting.upperBottom[at];
        if (std::isnan(lower) || std::isnan(upperRow)) continue;
        ++both;
        const double x = parting.x + i * parting.step, y = parting.y + j * parting.step;
        const Point3d ownRow(x, y, upper ? upperRow : lower),
            otherRow(x, y, upper ? lower : upperRow);
        parted += fit.otherJaw()->beyond(ownRow) < 0 && fit.otherJaw()->beyond(otherRow) > -1;
      }
    }
    std::cerr << (upper ? "upper" : "lower") << " case: the split parts the rows in " << parted
              << " of " << both << " columns\n";
    EXPECT_GT(parted, 0.95 * both);
    fit.dialog().reject();
    ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(, InterlockingFitCapture,
                         testing::Values(WindowBite{1, {1, 5, 7}}, WindowBite{0.5, {1, 5, 7}}),
                         [](const auto& info) {
                           return info.param.curve < 1 ? "HalfCurve" : "FullCurve";
                         });

}  // namespace
