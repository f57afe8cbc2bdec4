// The planning's export for the lab: the combined STL with its components, scan posts and
// abutment file, and the layered CAD file, for a lower jaw with a model scan and four implants.

#include <benchmark/benchmark.h>

#include <QDir>

#include "bench/planning/offscreen_case.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "export/cad/planning_cad.h"
#include "implants/implant.h"
#include "kernel/archive/xform.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/tarvelune_doc.h"
#include "tests/casefile/samples.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"

namespace {

/// The phantom's scan of 200,000 triangles placed on the CT, with implants at 34 to 37.
struct FourImplants : bench::OffscreenCase {
  FourImplants() {
    prompts.setUnattended(true);
    doc.session().setCurrentJaw(kLowerJaw);
    oxaDocument& model = doc.session().model();
    const CFlatMesh scan = test::meshOf(phantom::makeScan({.triangles = 200'000}));
    oxaPolyData* common = test::addMesh(model, "CommonLJ", meshToPolyData(&scan));
    setObjectUserDataXform(common, ON_Xform::Translation({6, -14, -8}));
    for (const int position : {4, 5, 6, 7}) {
      const auto implant = std::make_shared<oxaImplant>(3, position);
      getOxaUserData(&implant->mesh);
      setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({4.0 * position, 8, 10}) *
                                                 ON_Xform::Rotation(0.1 * position, {1, 0, 0}));
      implant->setDiameterText("4.0");
      implant->setLengthText("10");
      implant->setSleeveSizes({.length = 5, .distance = 3, .innerRadius = 1.2, .thickness = 0.5});
      model.addObject(implant);
    }
  }

  test::ScratchFolder folder;
};

// Should stay well under 5 s.
void PlanningExportOfFourImplants(benchmark::State& state) {
  FourImplants planning;
  Exports& exports = planning.doc.exports();
  const QString base = test::qPath(planning.folder / "4711-#V1-all");
  std::int64_t bytes = 0;
  for (auto _ : state) {
    ON_Xform frame;
    QString error;
    if (!exports.writePlanningStl(base + ".stl", "4711-#V1", true, false, frame, error)) {
      state.SkipWithError(error.toStdString().c_str());
      break;
    }
    PlanningCadInput input = exports.planningCadInput(false);
    if (!exportPlanningCad(planning.doc.session().model(), base + ".3dm", input, &error)) {
      state.SkipWithError(error.toStdString().c_str());
      break;
    }
    bytes = QFileInfo(base + ".3dm").size() + QFileInfo(base + ".stl").size();
  }
  state.counters["written_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(PlanningExportOfFourImplants)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
