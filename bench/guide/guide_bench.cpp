#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "guide/compute/guide_computation.h"
#include "tests/guide/clamped_design.h"
#include "tests/guide/phantom_design.h"

namespace {

/// The most memory the process has held, in megabytes.
double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Computes the template in every round; the warnings of the last round.
std::size_t computeEachRound(benchmark::State& state, const GuideSnapshot& design) {
  GuideObserver quiet;
  std::size_t warnings = 0;
  for (auto _ : state) {
    const GuideResult result = computeGuideMesh(design, quiet);
    if (!result.ok()) state.SkipWithError(result.message.toStdString().c_str());
    warnings = result.warnings.size();
    benchmark::DoNotOptimize(result.templateMesh.get());
  }
  return warnings;
}

// Wires, a clamp, an arch and three implants: the phantom's two sites and one beside 44. Target:
// under 2 s, and under 1 GB at the peak.
void threeImplantsOnAScanOf(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  GuideSnapshot design = test::phantomDesign(scan);
  phantom::ImplantSite extra = *test::siteOf(35);
  extra.fdi = 44;
  const double along = test::alongOf(44) - 2;
  const Vec3d crest = test::toVec3d(phantom::fromArch({along, 0}, -11));
  extra.crest = {crest[0], crest[1], crest[2]};
  extra.axis = {0, 0, 1};
  design.implants.push_back(test::phantomImplant(extra));
  for (GuideElementSnapshot& wire : design.elements) {
    const int side = wire.kind == BuccalWire ? 1 : wire.kind == LingualWire ? -1 : 0;
    if (side != 0) wire.points.insert(wire.points.begin() + 1, test::besideSleeve(extra, side));
  }
  const std::size_t warnings = computeEachRound(state, design);
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["triangles"] = scan->getNumberOfPolygons();
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(threeImplantsOnAScanOf)->Arg(250'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Clamps placed round two teeth and one on a molar that nothing joins, the wire along the cheek
// and the two implants.
void clampsAWireAndTwoImplantsOnAScanOf(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  const GuideSnapshot design = test::clampedDesign(scan, {46, 44, 33});
  const std::size_t warnings = computeEachRound(state, design);
  state.counters["clamps"] =
      static_cast<double>(std::ranges::count(design.elements, Clamp, &GuideElementSnapshot::kind));
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["triangles"] = scan->getNumberOfPolygons();
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(clampsAWireAndTwoImplantsOnAScanOf)
    ->Arg(60'000)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
