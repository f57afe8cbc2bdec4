/*
 * Measures how many points, second derivatives and normals of cubic splines are evaluated in a
 * second. Each benchmark builds its spline once, untimed, and hands a lambda to the shared sweep,
 * which calls it at evenly spaced parameters.
 */
#include <benchmark/benchmark.h>

#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

iTorv::NurbsSurf wave(const knots& u, const knots& v = knots()) {
  iTorv::NurbsSurf surface(u, v);
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) {
      surface.setCtrlPt(i, j, Vector(i, j, std::sin(i + j)));
    }
  }
  return surface;
}

template <class Evaluate>
void sweep(benchmark::State& state, const Evaluate& evaluate) {
  constexpr int kPoints = 1000;
  for (auto _ : state) {
    // The parameters run 0, 0.001, up to 0.999; the end of the range, 1, is left out.
    for (int i = 0; i < kPoints; ++i) benchmark::DoNotOptimize(evaluate(i * (1.0 / kPoints)));
  }
  // Counts evaluations instead of sweeps, so the reported items per second compare directly with
  // an aim given in points.
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The aim is 5 million a second.
void CubicCurvePoints(benchmark::State& state) {
  const iTorv::NurbsSurf curve = wave(knots(29, 3, 0, 1));
  sweep(state, [&](double t) { return curve.pointAt(t); });
}
BENCHMARK(CubicCurvePoints);

void CubicCurveSecondDerivatives(benchmark::State& state) {
  const iTorv::NurbsSurf curve = wave(knots(29, 3, 0, 1));
  sweep(state, [&](double t) { return curve.evalDerivatives(2, t, 0); });
}
BENCHMARK(CubicCurveSecondDerivatives);

void BicubicSurfaceNormals(benchmark::State& state) {
  const iTorv::NurbsSurf surface = wave(knots(29, 3, 0, 1), knots(29, 3, 0, 1));
  // Crosses the patch diagonally, so both parameters change at each step: t = 0.25 gives (0.25,
  // 0.75).
  sweep(state, [&](double t) { return surface.computeNormal(t, 1 - t); });
}
BENCHMARK(BicubicSurfaceNormals);

}  // namespace
