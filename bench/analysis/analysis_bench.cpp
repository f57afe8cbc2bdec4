#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/pin_check.h"
#include "analysis/surface_comparison.h"
#include "tests/analysis/scanned_pin.h"
#include "tests/support/mesh_shapes.h"

namespace {

// A wavy plate of about `triangles` triangles over 60 x 60 mm, raised by `lift`.
CFlatMesh wavyPlate(int triangles, float lift, float offset) {
  const int n = static_cast<int>(std::sqrt(triangles / 2.0));
  CFlatMesh plate = test::gridMesh(n);
  const float step = 60.0f / static_cast<float>(n);
  for (int vertex = 0; vertex < plate.getNumberOfVertices(); ++vertex) {
    const Point3f grid = plate.getVertex(vertex);
    const float x = grid[0] * step + offset, y = grid[1] * step + offset;
    plate.setVertex(vertex, {x, y, lift + 2 * std::sin(x / 7) * std::cos(y / 9)});
  }
  return plate;
}

// The region analysis of one pair of scans with a region of a third of the plate: target under
// 1 s for two scans of 100,000 triangles.
void regionAnalysisOfTwoScans(benchmark::State& state) {
  const auto triangles = static_cast<int>(state.range(0));
  const CFlatMesh before = wavyPlate(triangles, 0, 0), after = wavyPlate(triangles, 0.3f, 0.013f);
  for (auto _ : state) {
    VCAnalyseRecord record;
    record.regionPoints = {{15, 15, 0}, {45, 15, 0}, {45, 45, 0}, {15, 45, 0}};
    const CFlatMesh compared = after;  // a fresh copy each time, as the case hands it over
    const auto result = measureSurfaceDifferences(before, compared, record, 1, 2);
    if (!result) state.SkipWithError("not compared");
    benchmark::DoNotOptimize(result->volume);
  }
  state.counters["triangles"] = before.getNumberOfPolygons();
}
BENCHMARK(regionAnalysisOfTwoScans)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pin search of the template check: six pins found in a scan of 200,000 triangles, the most
// of it the template around them. Target under 2 s.
void checkPinsOfSixImplants(benchmark::State& state) {
  const CheckPinModel pin{.radius = 2.25, .length = 19, .top = 28};
  CFlatMesh scan = wavyPlate(static_cast<int>(state.range(0)), 10, -0.5f);
  std::vector<ON_Xform> planned;
  for (int k = 0; k < 6; ++k) {
    planned.push_back(ON_Xform::Translation({8.0 + 9 * k, 30, 0}));
    scan.appendMesh(*test::scannedPin(pin, ON_Xform::Translation({0.3, 0, 0}) * planned.back()));
  }
  scan.buildDerivedData();
  scan.buildSpatialHash(1.0, 4 * scan.getEdgeLengthStatistics().mean());
  for (auto _ : state) {
    int found = 0;
    for (const ON_Xform& placement : planned)
      found += findCheckPin(scan, placement, pin).has_value();
    if (found != 6) state.SkipWithError("a pin was not found");
  }
  state.counters["triangles"] = scan.getNumberOfPolygons();
}
BENCHMARK(checkPinsOfSixImplants)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
