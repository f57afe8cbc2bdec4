/*
 * Runs the fit of a reference body, an implant and a scan against a computed phantom CT and checks
 * where the objects end up. The fixtures put the volume into the session's model; a test then
 * displaces the inserted body from its known placement, starts the fit, waits for its thread to
 * stop and closes its dialog. Closing decides the outcome: accepting keeps a good fit, rejecting
 * puts the body back. The job stays current until the dialog is closed, so the tests wait for it
 * to vanish before they look at the final placement.
 */
#include "planning/alignment/scan_alignment.h"

#include <gmock/gmock.h>

#include <numbers>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/brick_insertion.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "tests/casefile/samples.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/phantom_data.h"
#include "tools/sample_meshes/sample_meshes.h"
#include "tools/sample_meshes/sample_pyramid.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;

/// The phantom's lower jaw with the sample brick over its front teeth.
class BrickFit : public PlanningTest {
 protected:
  BrickFit() {
    // Static, so the costly volume is computed once per run and shared by the tests, while each
    // test wraps it in a volume object of its own. At 0.4 mm the box of 80 x 72 x 44 mm is about
    // 200 x 180 x 110 voxels.
    static const ImagePointer image = test::imageOf(phantom::makeVolume(
        {.voxelSize = 0.4, .low = {-40, -52, -20}, .high = {40, 20, 24}, .brick = true}));
    const auto ct = std::make_shared<oxaVolumeData>();
    ct->setImage(image);
    ct->computeHistogram();
    session.model().addObject(ct);
    session.setCurrentJaw(kLowerJaw);
  }

  // The largest distance, in mm, between where the current placement and the true one put the same
  // corner. The largest rather than the mean, so that a small remaining tilt shows at the corner
  // it moves most.
  double cornerMiss(const oxaPolyData* brick) const {
    const CFlatMesh mesh = sampleBrick(true);
    double most = 0;
    const ON_Xform placement = getObjectUserDataXform(brick);
    for (const Point3f& corner : mesh.vertices()) {
      const ON_3dPoint p(corner[0], corner[1], corner[2]);
      most = std::max(most, (placement * p - truth * p).Length());
    }
    return most;
  }

  // Only the image of the origin is taken from the truth, so its rotation is dropped: the brick
  // stands parallel to the axes at the true origin plus the offset, which is counted along the
  // axes of the CT.
  ON_Xform untilted(const ON_3dVector& offset) const {
    return ON_Xform::Translation(ON_3dVector(truth * ON_3dPoint(0, 0, 0)) + offset);
  }

  void moveTo(oxaPolyData* brick, const ON_Xform& placement) {
    doc.objects().setObjectTransform(brick, placement, ViewType::Unassigned, false);
  }

  // Starts the fit by the user's command and returns once its thread has stopped. The job is still
  // current then, so a test can read the result and must close the dialog itself; the reference is
  // not to be used after that.
  CBestFitThread& runFit() {
    doc.runGuiCommand(ReferenceFit);
    CBestFitThread* fit = doc.alignment().currentFit();
    EXPECT_NE(fit, nullptr) << prompts.text();
    if (fit) {
      EXPECT_TRUE(test::waitUntil([&] { return !fit->isRunning(); }));
    }
    return *fit;
  }

  // Initialized before the constructor's body runs. The same placement serves the pyramid, which
  // stands where the brick would.
  const ON_Xform truth = test::xformOf(phantom::truth().brick);
};

TEST_F(BrickFit, TheReferenceFitBringsTheInsertedBrickToItsPlaceInTheCt) {
  ASSERT_TRUE(insertBrick(doc, false));
  oxaPolyData* brick = doc.objects().getLegoBrick(kLowerJaw);
  ASSERT_NE(brick, nullptr);
  // Where the user has dragged it in the slices: upright as inserted, 8 degrees off the phantom's
  // brick, and 4 mm off.
  moveTo(brick, untilted({2.5, -2.4, 2.0}));
  // The offset alone is sqrt(2.5² + 2.4² + 2.0²) = 4.0 mm. Checking the start makes sure that the
  // small miss at the end is the work of the fit.
  ASSERT_GT(cornerMiss(brick), 3);

  // Locked against moving, it is not fitted.
  session.options().m_bMoveBrickAllowed = false;
  // Run directly and not through runFit(), which expects a job to be there.
  doc.runGuiCommand(ReferenceFit);
  EXPECT_THAT(prompts.text(), HasSubstr("The reference is locked and can not be modified."));
  EXPECT_FALSE(doc.alignment().currentFit());

  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& fit = runFit();
  ASSERT_TRUE(fit.fitOK()) << fit.dialog().resultText().toStdString();
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("optimized the position"));
  fit.dialog().accept();
  // The job may go only after further events have been handled, so the placement is measured once
  // no fit is current.
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_LT(cornerMiss(brick), 0.05);
  // The fit moves it: it may not be moved by hand while it runs, nor after.
  EXPECT_FALSE(session.options().m_bMoveBrickAllowed);
}

TEST_F(BrickFit, ABrickThatDoesNotComeToRestOnItsImageIsLeftWhereItWasWithTheReason) {
  ASSERT_TRUE(insertBrick(doc, false));
  oxaPolyData* brick = doc.objects().getLegoBrick(kLowerJaw);
  // 12 mm beside its image, where it comes to rest with a side on the image of another.
  const ON_Xform start = truth * ON_Xform::Translation(ON_3dVector(0.917, 0.207, 0.341) * 12);
  moveTo(brick, start);
  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& fit = runFit();
  EXPECT_FALSE(fit.fitOK());
  EXPECT_THAT(fit.dialog().resultText().toStdString(),
              AllOf(HasSubstr("% of the surface came to lie on the level"),
                    HasSubstr("was left where it was"), Not(HasSubstr("optimized"))));
  // Compared exactly: a failed fit must not leave even a small move behind. The same is checked
  // again below, since accepting the dialog must not apply the failed result either.
  EXPECT_EQ(getObjectUserDataXform(brick), start);
  // A level searched from so far off is not kept for the next fit.
  EXPECT_TRUE(attributeText(brick, "dBestfitLevel").isEmpty());
  fit.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_EQ(getObjectUserDataXform(brick), start);
}

// The edition that plans on the partner's pyramid, with the sample pyramid in the CT where the
// brick would stand and the model scan made on it, as the lab scans it, in the pyramid's frame.
class ReferenceBodySample : public BrickFit {
 protected:
  ReferenceBodySample() {
    // Set before any test body runs, so that insertBrick() already finds this edition.
    doc.account().edition = Edition(8);
    static const ImagePointer image = test::imageOf(phantom::makeVolume(
        {.voxelSize = 0.4, .low = {-40, -52, -20}, .high = {40, 20, 26}, .pyramid = true}));
    // The base constructor has already added a CT holding the brick. Its image is replaced instead
    // of adding a second volume, and the histogram is computed again to belong to the new image.
    oxaVolumeData* ct = getVolumeData(session.model());
    ct->setImage(image);
    ct->computeHistogram();
  }

  // The same measure as cornerMiss(), over the pyramid's corners.
  double pyramidMiss(const oxaPolyData* body) const {
    double most = 0;
    const ON_Xform placement = getObjectUserDataXform(body);
    for (const auto& [x, y, z] : sample_pyramid::corners())
      most =
          std::max(most, (placement * ON_3dPoint(x, y, z) - truth * ON_3dPoint(x, y, z)).Length());
    return most;
  }
};

TEST_F(ReferenceBodySample, ThePyramidIsInsertedFittedToItsImageAndTakesTheModelScanAlong) {
  ASSERT_TRUE(insertBrick(doc, false));
  oxaPolyData* body = doc.objects().getLegoBrick(kLowerJaw);
  ASSERT_NE(body, nullptr);
  // The call is the one that inserts the brick in the other tests; the name and the number of
  // points show that this edition gets the pyramid from it.
  EXPECT_EQ(getObjectUserDataNameW(body), "FaltrumReference");
  EXPECT_EQ(body->getMesh()->GetNumberOfPoints(), samplePyramid().getNumberOfVertices());
  const CFlatMesh scanned = samplePyramid();
  const oxaPolyData* model = test::addMesh(
      session.model(), getModelObjectName(kLowerJaw).toStdString(), meshToPolyData(&scanned));

  // Read from right to left: a tilt of 6 degrees (0.105 rad) about an axis through (0, 0, 5) in
  // the pyramid's frame, then a shift of 4.0 mm, then the true placement.
  moveTo(body, truth * ON_Xform::Translation({2.5, -2.4, 2.0}) *
                   ON_Xform::Rotation(6 * std::numbers::pi / 180, {0.3, 1, 0.2}, {0, 0, 5}));
  ASSERT_GT(pyramidMiss(body), 3);
  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& fit = runFit();
  ASSERT_TRUE(fit.fitOK()) << fit.dialog().resultText().toStdString() << prompts.text();
  EXPECT_THAT(fit.dialog().resultText().toStdString(), HasSubstr("optimized the position"));
  fit.dialog().accept();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_LT(pyramidMiss(body), 0.05);
  // The test places the pyramid alone, so equal transforms mean that the scan was taken along.
  EXPECT_EQ(getObjectUserDataXform(model), getObjectUserDataXform(body));

  // Fitted again and cancelled: the pyramid goes back where it was, and the scan with it.
  const ON_Xform before = truth * ON_Xform::Translation({0, 3, 0});
  moveTo(body, before);
  // Needed again because a fit leaves the reference locked, and a locked one is refused.
  session.options().m_bMoveBrickAllowed = true;
  CBestFitThread& again = runFit();
  // The second fit has to succeed first, or finding the pyramid at its old place after the
  // rejection would prove nothing.
  ASSERT_TRUE(again.fitOK());
  again.dialog().reject();
  ASSERT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  EXPECT_EQ(getObjectUserDataXform(body), before);
  EXPECT_EQ(getObjectUserDataXform(model), before);
}

// An implant is fitted by its smooth turned surface, a scan by its mesh.
class ImplantFit : public ImplantStep {};

TEST_F(ImplantFit, TakesTheImplantsTurnedSurfaceAndAScansMesh) {
  const auto ct = std::make_shared<oxaVolumeData>();
  // Coarse voxels will do, since no fitted position is checked here, just the kind of surface the
  // job takes.
  ct->setImage(test::imageOf(phantom::makeVolume({.voxelSize = 1})));
  ct->computeHistogram();
  session.model().addObject(ct);
  oxaImplant* implant = doc.implants().insertImplantFromDescription(3, 6, kSampleImplant);
  ASSERT_TRUE(implant);
  const CFlatMesh sheet = test::boxMesh({-5, -5, -5}, {5, 5, 5});
  oxaPolyData* scan = doc.objects().addPolyData(meshToPolyData(&sheet), "a scan");
  for (const auto& [object, turned] : {std::pair(&implant->mesh, true), std::pair(scan, false)}) {
    ASSERT_TRUE(doc.alignment().createFitJob(object));
    CBestFitThread& fit = *doc.alignment().currentFit();
    EXPECT_EQ(fit.fitsTurnedSurface(), turned);
    // The result is not wanted, so the fit is ended early. The thread must have stopped before the
    // dialog is closed, and the job must be gone before the next round creates another.
    fit.terminateFit();
    EXPECT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
    fit.dialog().reject();
    EXPECT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  }
}

}  // namespace
