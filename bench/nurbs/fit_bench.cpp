#include <benchmark/benchmark.h>

#include <cmath>

#include "kernel/nurbs/fitting/fit_solver.h"
#include "kernel/nurbs/projection/projection.h"

namespace {

// A bicubic height field of 10 x 10 control points over 20 mm; `bump` raises its inside only.
iTorv::NurbsSurf field(double bump) {
  iTorv::NurbsSurf surface(knots(9, 3, 0, 1), knots(9, 3, 0, 1));
  for (int j = 0; j < 10; ++j) {
    for (int i = 0; i < 10; ++i) {
      const bool inside = i > 0 && i < 9 && j > 0 && j < 9;
      surface.setCtrlPt(i, j,
                        Vector(2.0 * i, 2.0 * j, std::sin(i + 0.7 * j) + (inside ? bump : 0)));
    }
  }
  return surface;
}

// Recovering a known surface from 2500 of its points, from a start whose inside is 0.5 mm off and
// with its side ring held, to convergence.
void FitBicubicTo2500Points(benchmark::State& state) {
  const iTorv::NurbsSurf truth = field(0);
  CDataPointList samples;
  for (int a = 0; a < 50; ++a) {
    for (int b = 0; b < 50; ++b) {
      const double u = (a + 0.5) / 50;
      const double v = (b + 0.5) / 50;
      samples.append(CDataPoint(truth.evalPoint(u, v), Vector{u, v}));
    }
  }
  iTorv::FitSolverOptions options;
  options.maxIterations = 20;
  options.correction = 1;
  options.sparse = state.range(0) != 0;
  for (auto _ : state) {
    iTorv::NurbsSurf start = field(0.5);
    iTorv::fixBoundaryCtrlPts(start);
    CDataPointList points = samples;
    const CDataPointSubset all(points);
    projectPoints(start, all, 20);
    iTorv::solveConstrainedNurbsFit(start, all, options);
    benchmark::DoNotOptimize(start.ctrlNet().data());
  }
}
BENCHMARK(FitBicubicTo2500Points)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
