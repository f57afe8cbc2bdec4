#include <benchmark/benchmark.h>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

// From twelve points along an arch to the polygons of a capped tube; the aim is 20 ms. The argument
// is the density for each control point: 15 is that of a finished template's bar.
void cappedTube(benchmark::State& state) {
  CDataPointList points;
  for (int i = 0; i < 12; ++i) {
    points.emplace_back(Vector(25 * std::cos(0.27 * i), 35 * std::sin(0.27 * i), i % 3));
  }
  const int density = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto curve = interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, false);
    const auto tube = tubeSurface(curve.get(), 1.5, true, false);
    CFlatMesh mesh;
    state.counters["polygons"] = meshFromNurbsSurfPerSpan(tube.get(), mesh, density, density);
  }
}
BENCHMARK(cappedTube)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace
