#pragma once

// A planning of the lower jaw without a window, for the tests of the template's design step.

#include <gmock/gmock.h>

#include <tinyxml2.h>
#include <vtkPolyData.h>
#include <functional>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/design/design_picking.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/export/exports.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/window_interfaces.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/case_store.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/phantom.h"
#include "views/picking/point_on_mesh.h"

/// Records whether the toolbars are enabled.
class ToolbarWindow final : public IWindowShell {
 public:
  void setToolbarsEnabled(bool enabled) override { toolbarsEnabled = enabled; }
  bool toolbarsEnabled = true;
};

class TemplateStep : public PlanningTest {
 protected:
  TemplateStep() {
    doc.surroundings().window = &window;
    doc.account().settings.cf602Flag = true;
    session.model().getCurrentVersionLayer();  // the case's own layer
    session.model().addVersionLayer(0, "first", "me");
  }

  void addScan() {
    phantom::ScanOptions options;
    options.scanToVolume = phantom::Pose{};
    options.triangles = 20'000;
    scan = test::meshOf(phantom::makeScan(options));
    doc.objects().addPolyData(meshToPolyData(&scan), getModelObjectName(session.currentJaw()));
  }

  /// Clicks on the scan from the cheek (1) or the tongue (-1) at the tooth.
  PickOutcome click(int fdi, int side, double z = -3.5) {
    double along = 0;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi == fdi) along = phantom::toArch(tooth.neck[0], tooth.neck[1]).along;
    }
    const auto outward = phantom::archFrame(along).outward;
    const auto start = phantom::fromArch({along, 14.0 * side}, z);
    const Vec3f direction(float(-side * outward.x()), float(-side * outward.y()),
                          float(-side * outward.z()));
    const auto hit = findNearestForwardHit(
        scan, Point3f(float(start.x()), float(start.y()), float(start.z())), direction);
    EXPECT_TRUE(hit);
    const Vec3d normal{side * outward.x(), side * outward.y(), side * outward.z()};
    return workflow().picked(Point3d((*hit)[0], (*hit)[1], (*hit)[2]), normal, false);
  }

  /// The case of the lower jaw with the scan and what `fill` adds, created in a shell that keeps
  /// its cases below `folder`.
  void createCaseWithScan(const test::ScratchFolder& folder,
                          const std::function<void()>& fill = {}) {
    auto shell = std::make_shared<FakeShell>();
    shell->store = QString::fromStdString(folder.path());
    test::makeCasesThrough(doc, shell);
    session.setCurrentJaw(kLowerJaw);
    addScan();
    if (fill) fill();
    session.SetModifiedFlag(true);
    doc.executeCommand(oxaGuiCommand::CreateCase);
  }

  /// A stored case with an implant at 46 and a template of two wires computed for it.
  std::shared_ptr<oxaImplant> computeTemplateOverAnImplantAt46(
      const test::ScratchFolder& folder, const std::function<void(oxaImplant&)>& prepare = {}) {
    const auto implant = std::make_shared<oxaImplant>(4, 6);
    if (prepare) prepare(*implant);
    setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({18, 2, -12}));
    createCaseWithScan(folder, [&] { session.model().addObject(implant); });
    // The buccal wire reaches the sleeve support, which would be left out on its own.
    designWires({47, 46, 45, 44, 43, 42, 32, 33, 34});
    EXPECT_TRUE(doc.runGuiCommand(oxaGuiCommand::StentFinish));
    waitForComputation();
    return implant;
  }

  /// The scan with an implant at 46.
  std::shared_ptr<oxaImplant> addScanWithImplantAt46() {
    addScan();
    const auto implant = std::make_shared<oxaImplant>(4, 6);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return implant;
  }

  /// The scan with an implant at 46, whose sleeve support is being designed.
  void designSleeveSupportAt46() {
    addScanWithImplantAt46();
    doc.runGuiCommand(oxaGuiCommand::StentDesign, kCommandOn);
    doc.runGuiCommand(oxaGuiCommand::StentSleeveSupport, kCommandOn);
  }

  void designWires(std::initializer_list<int> buccalTeeth = {44, 43, 42, 32, 33, 34}) {
    doc.runGuiCommand(oxaGuiCommand::StentDesign, kCommandOn);
    doc.runGuiCommand(oxaGuiCommand::StentBuccalWire, kCommandOn);
    for (const int fdi : buccalTeeth) EXPECT_EQ(click(fdi, 1), PickOutcome::Added);
    doc.runGuiCommand(oxaGuiCommand::StentLingualWire, kCommandOn);
    for (const int fdi : {44, 43, 42, 32, 33, 34}) EXPECT_EQ(click(fdi, -1), PickOutcome::Added);
    doc.runGuiCommand(oxaGuiCommand::StentLingualWire, kCommandOff);
  }

  TemplateWorkflow& workflow() { return doc.templateWorkflow(); }
  oxaStent& stent() { return *workflow().getStent(); }
  void waitForComputation() {
    EXPECT_TRUE(test::waitUntil([&] { return !workflow().isComputing(); }));
  }

  ToolbarWindow window;
  CFlatMesh scan;
};
