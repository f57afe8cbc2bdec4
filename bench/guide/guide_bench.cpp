#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/process_cpu_time.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/moved_design.h"
#include "kernel/base/transformation.h"
#include "tests/guide/clamped_design.h"
#include "tests/guide/phantom_design.h"
#include "tests/guide/trial_designs.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/cast.h"

namespace {

/// The most memory the process has held, in megabytes.
double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Where TARVELUNE_BENCH_TEMPLATES names a folder, computes the template once more, after the timed
// rounds, and writes it as `<folder>/<name>.stl`, so that the templates of runs on one core and on
// many can be compared byte for byte.
void writeTemplate(benchmark::State& state, const GuideSnapshot& design, const char* name) {
  const char* folder = std::getenv("TARVELUNE_BENCH_TEMPLATES");
  if (!folder || !*folder) return;
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  std::string reason;
  const auto file = std::filesystem::path(folder) / (std::string(name) + ".stl");
  if (!result.ok()) {
    state.SkipWithError(result.message.toStdString().c_str());
  } else if (!result.templateMesh->writeBinaryStl(file, nullptr, &reason)) {
    state.SkipWithError(("template not written: " + reason).c_str());
  }
}

// Computes the template in every round; the warnings of the last round. With a `name`, the
// template is also written as `writeTemplate` says.
std::size_t computeEachRound(benchmark::State& state, const GuideSnapshot& design,
                             const char* name = nullptr) {
  GuideObserver quiet;
  std::size_t warnings = 0;
  {
    const ProcessCpuTime cpu(state);
    const ProcessEvents events(state);
    for (auto _ : state) {
      const GuideResult result = computeGuideMesh(design, quiet);
      if (!result.ok()) state.SkipWithError(result.message.toStdString().c_str());
      warnings = result.warnings.size();
      benchmark::DoNotOptimize(result.templateMesh.get());
    }
  }
  if (name) writeTemplate(state, design, name);
  return warnings;
}

// Wires from molar to molar, a clamp, an arch and an implant at each of the phantom's three sites.
// Target: 0.5 s, and under 300 MB at the peak.
void threeImplantsOnAScanOf(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  const GuideSnapshot design = test::phantomDesign(scan);
  const std::size_t warnings = computeEachRound(state, design, "origin");
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["triangles"] = scan->getNumberOfPolygons();
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(threeImplantsOnAScanOf)->Arg(250'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the scan and the design 200 mm below the origin, where a scanner may leave them.
void threeImplantsOnAScanFarFromTheOriginOf(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  C3DTransformation away;
  away.translation = Vec3d(0, 0, -200);
  const GuideSnapshot design = movedDesign(test::phantomDesign(scan), away);
  const std::size_t warnings = computeEachRound(state, design, "far");
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(threeImplantsOnAScanFarFromTheOriginOf)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Clamps placed round a molar, a premolar and a canine, the wire along the cheek and the three
// implants.
void clampsAWireAndThreeImplantsOnAScanOf(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  const GuideSnapshot design = test::clampedDesign(scan, {47, 44, 33});
  const std::size_t warnings = computeEachRound(state, design);
  state.counters["clamps"] =
      static_cast<double>(std::ranges::count(design.elements, Clamp, &GuideElementSnapshot::kind));
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["triangles"] = scan->getNumberOfPolygons();
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(clampsAWireAndThreeImplantsOnAScanOf)
    ->Arg(60'000)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The upper cast's seeded design 5 with the cast's middle at the origin. Where sides of the scan's
// offset passed through the scan, each split of them left two more, and the mending of what the
// template kept of them took 15 s. Target: 3 s.
void seededDesignOnTheUpperCastAtTheOrigin(benchmark::State& state) {
  auto cast = std::make_shared<CFlatMesh>(
      test::meshOf(phantom::makeCast({.kind = phantom::CastKind::upper, .triangles = 100'000})));
  cast->buildDerivedData();
  const GuideSnapshot design = test::trial::seededDesign(cast, test::trial::fitArch(*cast), 5);
  const Box3f& box = cast->getBoundingBox();
  C3DTransformation toTheOrigin;
  toTheOrigin.translation = -0.5 * (Vec3d(Point3d(box.min)) + Vec3d(Point3d(box.max)));
  const std::size_t warnings = computeEachRound(state, movedDesign(design, toTheOrigin));
  state.counters["warnings"] = static_cast<double>(warnings);
  state.counters["peak MB"] = peakMegabytes();
}
BENCHMARK(seededDesignOnTheUpperCastAtTheOrigin)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
