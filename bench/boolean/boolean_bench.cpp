#include <benchmark/benchmark.h>

#include "kernel/boolean/mesh_boolean.h"
#include "tests/support/mesh_shapes.h"

namespace {

// 159 bands make 100,000 triangles a sphere, 361 make 520,000.
void sphereMinusShiftedCopy(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0));
  const CFlatMesh a = test::sphereMesh({0, 0, 0}, 10, bands);
  const CFlatMesh b = test::sphereMesh({5, 5, 5}, 10, bands);
  for (auto _ : state) {
    if (!meshBoolean(&a, &b, kDifference)) state.SkipWithError("no result");
  }
  state.counters["triangles"] = a.getNumberOfPolygons();
}
BENCHMARK(sphereMinusShiftedCopy)->Arg(159)->Arg(361)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
