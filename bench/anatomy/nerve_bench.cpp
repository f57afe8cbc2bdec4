#include <benchmark/benchmark.h>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_tracking.h"
#include "tests/support/phantom_data.h"
#include "volume/volume_data.h"

namespace {

// One canal of the phantom in 0.3 mm voxels, clicked a tenth of the way in from either foramen,
// and its markers from the path. Target: under 1 s.
void TrackOneCanal(benchmark::State& state) {
  oxaVolumeData volume;
  volume.setImage(test::imageOf(phantom::makeVolume({.voxelSize = 0.3})));
  volume.computeHistogram();
  const auto& canal = phantom::truth().leftCanal;
  const std::size_t n = canal.size();
  const Point3d start(canal[n / 10].data()), end(canal[n - 1 - n / 10].data());
  for (auto _ : state) {
    const NerveTrack track =
        trackNerveCanal(volume.getImageData(), start, end, volume.getSignificantRange());
    CDataPointList path;
    for (const Point3d& p : track.points) path.append(CDataPoint(Vector(p), Vector{0, 0}));
    oxaNerve nerve(0);
    nerve.setMarkersFromPath(path, 1.5, false);
    state.counters["voxels"] = track.voxelCount;
    state.counters["markers"] = nerve.markerCount();
  }
}
BENCHMARK(TrackOneCanal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
