#include <benchmark/benchmark.h>

#include "guide/device/x1_positions.h"
#include "kernel/base/rotation.h"
#include "tests/support/captured_diagnostics.h"

namespace {

C3DTransformation placed(const Vec3d& turnAxis, double angle, const Vec3d& at) {
  return C3DTransformation(RotationMatrix(Vector(turnAxis), angle), Vector(at), {});
}

// The drilling plan's selection pass: the device posed for two pins and eight sleeves in each of
// the ten plaster configurations, as a lower jaw with its brick over the front teeth has them.
void selectionPassOfTwoPinsAndEightSleeves(benchmark::State& state) {
  const test::CapturedDiagnostics quiet;
  const C3DTransformation brick = placed(Vec3d(0, 0, 1), 0.14, Vec3d(1.5, -33, 4.5));
  const Vec3d front(0.05, -1, 0);
  const std::vector<PositionedObject> pins{{placed(Vec3d(0, 0, 1), 0, Vec3d(-12, -24, -2)), 1},
                                           {placed(Vec3d(0, 0, 1), 0, Vec3d(12, -24, -2)), 2}};
  std::vector<PositionedObject> sleeves;
  for (int k = 0; k < 8; ++k) {
    const double side = k % 2 ? 1 : -1;
    const double back = 4.0 * (k / 2);
    sleeves.push_back({placed(Vec3d(0, 1, 0.3 * side), 0.06 * side * (1 + k / 2),
                              Vec3d(side * (14 + back / 2), -20 + back, -9)),
                       30 + k});
  }
  int settable = 0;
  for (auto _ : state) {
    settable = 0;
    for (const LegSettings& configuration : kPlasterConfigurations) {
      const ConfigurationPositions positions =
          positionConfiguration(configuration, brick, front, pins, sleeves);
      for (const auto* found : {&positions.pins, &positions.sleeves})
        for (const DevicePosition& position : *found)
          settable += position.status == PositionStatus::Settable;
    }
    benchmark::DoNotOptimize(settable);
  }
  state.counters["settable"] = settable;
}
BENCHMARK(selectionPassOfTwoPinsAndEightSleeves)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
