/*
 * Times two questions about scan bodies: which names fit an implant, and where a scan body sits on
 * its abutment. Both benchmarks share one sample catalogue with its registry and implant
 * environment, built when the first of them asks for it. The seat's benchmark also lends the
 * environment a mesh for the abutment and must take it back before it returns, since the
 * environment outlives that mesh.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <numbers>

#include "casefile/meshes/mesh_conversions.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/implant_lookups.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "implants/scanbodies/scan_body_seat.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/prompts/user_prompts.h"

namespace {

// Answers OK to whatever is shown and chooses no file, so that no box waits for a user during a
// run.
class QuietPrompts final : public UserPrompts {
 public:
  PromptAnswer show(const Prompt&) override { return {QMessageBox::Ok}; }
  QStringList chooseFiles(const FileRequest&) override { return {}; }
};

QCoreApplication& application() {
  // Qt keeps a reference to the count and the pointer to the arguments for as long as the
  // application lives, so they are static.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  // The catalogue's benchmarks may have made it already.
  static QCoreApplication* const instance = QCoreApplication::instance()
                                                ? QCoreApplication::instance()
                                                : new QCoreApplication(argc, argv);
  return *instance;
}

/// The sample catalogue and its registry, for the whole run.
struct SampleScanBodies {
  // The order matters: the application comes first, then the catalogue, then the registry made
  // from its implants and scan bodies. The environment holds the addresses of these members, so
  // the object must not be moved or copied afterwards.
  SampleScanBodies() {
    application();
    catalogue = buildRepositories({}, prompts, sampleCataloguePath());
    environment.catalogue = &catalogue;
    registry = std::make_unique<oxaScanBodyRegistry>(catalogue.implants, catalogue.scanbodies);
    environment.scanBodies = registry.get();
  }
  QuietPrompts prompts;
  Catalogue catalogue;
  ScopedImplantEnvironment environment;
  std::unique_ptr<oxaScanBodyRegistry> registry;
};

SampleScanBodies& sample() {
  // Built at the first call, so a run filtered to other benchmarks does not open the catalogue.
  static SampleScanBodies instance;
  return instance;
}

// The names that the middle toolbar lists, for the 14 implants of a full jaw on their abutments:
// 64 makers' fit tests and three catalogue questions an implant. The target is 5 ms once warm.
void BM_ScanBodyNamesOfFourteenImplants(benchmark::State& state) {
  SampleScanBodies& s = sample();
  std::vector<std::unique_ptr<oxaImplant>> implants;
  const char* codes[] = {"SMP-ST-35-100", "SMP-ST-40-100", "SMP-ST-45-100", "SMP-ST-50-100",
                         "SMP-TP-35-100", "SMP-TP-40-100", "SMP-TP-45-100"};
  for (int k = 0; k < 14; ++k) {
    // Seven implants with first argument 3, then seven with 4: k = 9 gives the third code at 4 and
    // 3.
    implants.push_back(createImplantByOrderCode(codes[k % 7], 3 + k / 7, 1 + k % 7));
    if (!implants.back()) return state.SkipWithError("no sample implant");
    implants.back()->setOrderCodeAbutment("SMP-AB-STRAIGHT");
  }
  // An untimed pass first, so that the loop measures the warm case.
  for (const auto& implant : implants) s.registry->getScanBodyNames(*implant);
  for (auto _ : state) {
    std::size_t count = 0;
    for (const auto& implant : implants) count += s.registry->getScanBodyNames(*implant).size();
    benchmark::DoNotOptimize(count);
  }
}

/// A closed cylinder about z of about `facets` triangles.
CFlatMesh cylinder(double radius, double low, double high, int facets) {
  // For 20,000 facets both counts are 100. The wall then has 98 bands of 100 quads, which is
  // 19,600 triangles, and the two caps add 200, so the mesh comes out slightly under the number
  // asked for.
  const int around = static_cast<int>(std::sqrt(facets / 2.0));
  const int rings = facets / (2 * around);
  CFlatMesh mesh;
  const auto at = [&](int ring, int k) {
    const double angle = 2 * std::numbers::pi * k / around;
    return Point3f(radius * std::cos(angle), radius * std::sin(angle),
                   low + (high - low) * ring / (rings - 2));
  };
  for (int ring = 0; ring + 1 < rings - 1; ++ring) {
    for (int k = 0; k < around; ++k) {
      mesh.addQuad(at(ring, k), at(ring, k + 1), at(ring + 1, k + 1), at(ring + 1, k), true);
    }
  }
  for (int k = 0; k < around; ++k) {
    // The caps take their rim points in opposite orders, so that the lower one faces down and the
    // upper one up.
    mesh.addTriangle({0, 0, float(low)}, at(0, k + 1), at(0, k));
    mesh.addTriangle({0, 0, float(high)}, at(rings - 2, k), at(rings - 2, k + 1));
  }
  // Quads and triangles were added by coordinates, so neighbours do not share vertices yet. The
  // tolerance also closes the seam, where the sine of a full turn is not exactly zero.
  mesh.mergeDuplicateVertices(1e-6);
  return mesh;
}

// The height correction of a seat on the abutment, a scan body and an abutment of 20,000 facets
// each. The target is 30 ms.
void BM_CorrectedSeatOnTwentyThousandFacets(benchmark::State& state) {
  SampleScanBodies& s = sample();
  const CFlatMesh body = cylinder(1.7, 0, 6, 20000);
  const CFlatMesh post = cylinder(1.5, 0, 5, 20000);
  const auto shown = meshToPolyData(&post);
  // The function captures the local mesh by reference, so it is valid only until this benchmark
  // returns.
  s.environment.abutmentMeshOf = [&shown](const oxaImplant&) { return shown.Get(); };
  oxaImplant implant(3, 6);
  implant.setAbutmentAxisText("0 0 5.2 0 0 9");
  for (auto _ : state) {
    const ON_Xform seat = matchOrderCodePatterns(&body, implant, true);
    // The axis text puts the seat at 5.2, while the post ends at 5. The scan body's lower end is
    // its own zero, so a corrected seat has the height 5, and an uncorrected one fails here.
    if (std::abs(seat[2][3] - 5) > 1e-3) state.SkipWithError("not seated");
    benchmark::DoNotOptimize(seat);
  }
  state.counters["bodyFacets"] = body.getNumberOfPolygons();
  // Ends the loan of the local mesh; a later call through the shared environment would otherwise
  // reach a destroyed object.
  s.environment.abutmentMeshOf = [](const oxaImplant&) {
    return static_cast<vtkPolyData*>(nullptr);
  };
}

BENCHMARK(BM_ScanBodyNamesOfFourteenImplants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectedSeatOnTwentyThousandFacets)->Unit(benchmark::kMillisecond);

}  // namespace
