/*
 * Times two operations on one arch-shaped cubic curve: finding the point nearest to a given one,
 * and building the table of its arc lengths.
 */
#include <benchmark/benchmark.h>

#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

namespace {

// About the size of a dental arch.
iTorv::NurbsSurf arch() {
  iTorv::NurbsSurf curve(knots(25, 3, 0, 1));
  for (int i = 0; i <= 25; ++i) {
    // The angle runs from 0 to 25 / 8 = 3.125, just short of pi, so the control points follow half
    // an ellipse.
    curve.setCtrlPt(i, 0, Vector(30 * std::cos(i / 8.0), 45 * std::sin(i / 8.0), 0));
  }
  return curve;
}

// What a mouse move costs.
void NearestPointOfAnArch(benchmark::State& state) {
  const iTorv::NurbsSurf curve = arch();
  const Vector point(17, 31, 4);
  for (auto _ : state) {
    // The start parameter is searched anew in each iteration, so its cost is included.
    double t = closestCurveParam(curve, point, 0.1);
    benchmark::DoNotOptimize(projectPointOnCurve(curve, point, t));
  }
}
BENCHMARK(NearestPointOfAnArch)->Unit(benchmark::kMicrosecond);

void ArcLengthTableOfAnArch(benchmark::State& state) {
  const iTorv::NurbsSurf curve = arch();
  for (auto _ : state) benchmark::DoNotOptimize(CArcLengthParametrisation(curve).total());
}
BENCHMARK(ArcLengthTableOfAnArch)->Unit(benchmark::kMicrosecond);

}  // namespace
