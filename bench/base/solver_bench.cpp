#include <benchmark/benchmark.h>

#include <cmath>

#include "kernel/base/solvers/rbf.h"
#include "kernel/base/sparse_point_grid.h"

namespace {

// Evenly spread over a wavy sheet of 60 × 60 mm.
std::vector<Point3f> sheet(int count) {
  std::vector<Point3f> points;
  for (int i = 0; i < count; ++i) {
    const double x = 60.0 * i / count;
    const double y = 60 * std::fmod(i * 0.6180339887498949, 1);
    points.emplace_back(x, y, 5 * std::sin(x / 7) * std::cos(y / 9));
  }
  return points;
}

void solveRbf(benchmark::State& state) {
  iPolScatteredDataRBF rbf;
  rbf.setKernelType(iPolScatteredDataRBF::kCubic);
  for (const Point3f& p : sheet(state.range(0))) rbf.addPoint(p, {0, 0, std::sin(p.x() * p.y())});
  for (auto _ : state) {
    if (!rbf.compute()) state.SkipWithError("not solved");
  }
}
BENCHMARK(solveRbf)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

void thinAScan(benchmark::State& state) {
  const auto points = sheet(500'000);
  for (auto _ : state) {
    double size = 10;
    CSparsePointGrid::chooseCellSize(points, 2000, size, 0.2);
    CSparsePointGrid grid(Point3d(points.front()), size);
    for (int i = 0; i < std::ssize(points); ++i) grid.insert(Point3d(points[i]), i);
    for (const C3DHashCell* cell : grid.cells()) benchmark::DoNotOptimize(cell->representative());
  }
}
BENCHMARK(thinAScan)->Unit(benchmark::kMillisecond);

}  // namespace
