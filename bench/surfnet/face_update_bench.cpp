#include <benchmark/benchmark.h>

#include "kernel/surfnet/face.h"
#include "kernel/surfnet/seam_patches.h"
#include "tests/support/bump_net.h"

namespace {

// The face update runs after an edit while the user waits: the four faces of the bump should take
// under 2 s, trimmed or from their polylines. Patches fitted through their four curves on a fine
// net (mode 3) take several times as long.
void updateFourFaces(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    test::BumpNet bumpNet;
    bumpNet.net.resetFacePatches(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    bumpNet.net.updateFaces(false, false);
  }
}
BENCHMARK(updateFourFaces)
    ->Arg(PatchSettings::kFromMesh)
    ->Arg(PatchSettings::kCoonsFromPolylines)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One refresh of the four co-edges between the patches: under 200 ms.
void refreshFourSeams(benchmark::State& state) {
  test::BumpNet bumpNet;
  bumpNet.net.resetFacePatches(PatchSettings::kCoonsFromPolylines);
  bumpNet.net.updateFaces(false, false);
  std::vector<CCoEdge*> shared;
  for (const auto& coEdge : bumpNet.net.coEdges()) {
    if (coEdge->leftPatch() && coEdge->rightPatch()) shared.push_back(coEdge.get());
  }
  for (auto _ : state) {
    CSeamPatches seams;
    seams.seams = shared;
    seams.optimize(0.001, 10, false, 0.5, false);
  }
  state.counters["seams"] = static_cast<double>(shared.size());
}
BENCHMARK(refreshFourSeams)->Unit(benchmark::kMillisecond);

}  // namespace
