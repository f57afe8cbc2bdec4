/*
 * Puts a synthetic lower jaw into the session as a CT and lets a test add the same jaw's model
 * scan at a chosen pose, fit it and measure how far it ends from its true place. A test calls
 * addScan, startFit and waitForRun, then decides in the fit's dialog and calls waitForClose. The
 * scan and the true pose come from the same options, so the right answer is known beforehand.
 */
#pragma once

// The phantom's lower jaw, its CT and its model scan, for the tests of fitting the scan to the CT.

#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/alignment/best_fit_thread.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/phantom_data.h"
#include "volume/volume_data.h"

class ScanFit : public PlanningTest {
 protected:
  ScanFit() {
    const auto ct = std::make_shared<oxaVolumeData>();
    ct->setImage(jaw());
    ct->computeHistogram();
    session.model().addObject(ct);
  }

  // Built on the first call only; later tests in the same process get the same image pointer.
  static ImagePointer jaw() {
    static const ImagePointer image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.4, .low = {-42, -42, -26}, .high = {42, 34, 8}}));
    return image;
  }

  oxaPolyData* addScan(const ON_Xform& placement) {
    const CFlatMesh mesh = test::meshOf(phantom::makeScan(options));
    oxaPolyData* scan =
        doc.objects().addPolyData(meshToPolyData(&mesh), getModelObjectName(session.currentJaw()));
    doc.objects().setObjectTransform(scan, placement, ViewType::Unassigned, false);
    return scan;
  }

  // A millimetre and a degree off, as after matching by clicked points.
  ON_Xform roughPose() const {
    // Applied from right to left: the true pose, then 0.017 rad (0.97 degrees) about the z axis
    // through the origin, then a shift of length sqrt(0.36 + 0.25 + 0.25) = 0.93.
    return ON_Xform::Translation({0.6, -0.5, 0.5}) *
           ON_Xform::Rotation(0.017, {0, 0, 1}, {0, 0, 0}) * truth;
  }

  CBestFitThread& startFit(oxaPolyData* scan) {
    EXPECT_TRUE(doc.alignment().createFitJob(scan));
    return *doc.alignment().currentFit();
  }

  static void waitForRun(const CBestFitThread& fit) {
    EXPECT_TRUE(test::waitUntil([&] { return !fit.isRunning(); }));
  }

  // Deferred deletions happen when the event loop turns.
  void waitForClose() {
    EXPECT_TRUE(test::waitUntil([&] { return !doc.alignment().currentFit(); }));
  }

  double missOf(const oxaPolyData* scan) const {
    return test::rmsBetween(test::meshOf(phantom::makeScan(options)), getObjectUserDataXform(scan),
                            truth);
  }

  const phantom::ScanOptions options{.triangles = 30'000, .holes = 3, .islands = 3};
  // Computed from options, so it must stay declared after it: members are initialised in
  // declaration order.
  const ON_Xform truth = test::xformOf(options.scanToVolume);
};
