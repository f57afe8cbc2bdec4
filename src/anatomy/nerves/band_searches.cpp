#include "anatomy/nerves/band_searches.h"

#include <vtkImageData.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "anatomy/nerves/canal_bridge.h"
#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/voxel_path_map.h"
#include "kernel/base/parallel.h"

Interval lumenAbout(const Interval& band) {
  return {band.start - band.length(), band.end + band.length()};
}

namespace {

// The search of one band, from its map to its end. Its steps alone may run on another thread:
// they read the voxels and the map's own tables, and nothing that VTK computes of the image on
// demand.
struct BandSearch {
  BandSearch(vtkImageData* image, double scale, const Seeds& seeds, const Interval& range)
      : map(image, scale, seeds.start, seeds.goal, range, seeds.greys),
        seeds(seeds),
        lumen(lumenAbout(map.pixelRange())) {
    map.keepToEnclosedLumen(lumen, kMaxCanalRadius);
    search.setReparent(false);
    search.start(map, static_cast<int>(seeds.start), static_cast<int>(seeds.goal));
  }

  CMapVolumeAStar map;
  Seeds seeds;
  Interval lumen;
  AStarPathfinder search;
  /// The steps taken after the first, as the limit counts them. Written by the thread that steps
  /// the search.
  std::atomic<int> counted = 0;
  /// Whether the search ended by itself, with its path or without one. Read once `ended` is.
  bool reachedItsEnd = false;
  std::exception_ptr failure;
  std::atomic<bool> ended = false;
  std::thread thread;
};

// Steps a search until it ends or `goOn(steps)` is false, with the steps counted after the first.
// True where it ended by itself.
template <class GoOn>
bool stepSearch(AStarPathfinder& search, GoOn&& goOn) {
  bool done = search.step();
  for (int steps = 1; !done; ++steps) {
    if (!goOn(steps)) return false;
    done = search.step();
  }
  return true;
}

// The steps of all searches after one that `counted` steps when `before` had been taken before
// it: what it took where it ended by itself within the limit of `kMaxNerveTrackSteps`, and else
// the step that passed the limit.
int stepsAfter(int before, int counted, bool reachedItsEnd) {
  if (reachedItsEnd && (counted == 0 || before + counted <= kMaxNerveTrackSteps))
    return before + counted;
  return std::max(before, kMaxNerveTrackSteps) + 1;
}

// The path of an ended search, centred in the canal of the grey values it followed. `middles` are
// the grey values of the canal's middle at the two points.
CanalSearch pathOf(vtkImageData* image, const BandSearch& band, bool withinTheLimit,
                   const std::array<double, 2>& middles) {
  CanalSearch result;
  const Interval& followed = band.map.pixelRange();
  result.holdsMiddles = followed.contains(middles[0]) && followed.contains(middles[1]);
  result.belowMiddles = followed.end < std::min(middles[0], middles[1]);
  static const std::vector<int> none;
  const std::vector<int>& path = withinTheLimit ? band.search.getPath() : none;
  result.voxelCount = static_cast<int>(path.size());
  if (path.size() < 2) return result;
  std::vector<Point3d> voxels;
  for (const int id : path) {
    double p[3];
    image->GetPoint(id, p);
    voxels.emplace_back(p);
  }
  result.lumen = band.lumen;
  result.centred = centreInCanal(image, voxels, band.lumen);
  result.untold = static_cast<int>(
      std::ranges::count(reliableSections(image, result.centred, band.lumen), false));
  return result;
}

class BandSearches {
 public:
  BandSearches(vtkImageData* image, const std::vector<Seeds>& seeds, const Interval& range,
               int& steps)
      : m_image(image),
        m_seeds(seeds),
        m_range(range),
        m_steps(steps),
        m_first(steps),
        m_searches(seeds.size()),
        m_beside(std::min<int>(parallelCoresHere(), std::ssize(seeds))) {
    const double* spacing = image->GetSpacing();
    m_scale = std::max(
        std::sqrt(spacing[0] * spacing[0] + spacing[1] * spacing[1] + spacing[2] * spacing[2]) / 2,
        1e-8);
  }
  BandSearches(const BandSearches&) = delete;
  BandSearches& operator=(const BandSearches&) = delete;
  ~BandSearches() { stopAll(); }

  /// `enough(search)` is given each search's path in turn and tells whether it ends the run.
  /// False where `progress` cancelled the run.
  bool run(const std::array<double, 2>& middles, const NerveTrackProgress& progress,
           const std::function<bool(CanalSearch&&)>& enough) {
    for (int k = 0; k < std::ssize(m_searches); ++k) {
      if (m_searches[k] && m_searches[k]->thread.joinable())
        waitFor(k, progress);
      else
        runHere(k, progress);
      BandSearch& band = *m_searches[k];
      if (m_cancelled) return false;
      if (band.failure) std::rethrow_exception(band.failure);
      const int before = m_steps;
      const int counted = band.counted.load();
      const bool withinTheLimit =
          band.reachedItsEnd && (counted == 0 || before + counted <= kMaxNerveTrackSteps);
      m_steps = stepsAfter(before, counted, band.reachedItsEnd);
      if (!tell(progress, m_steps)) return false;
      if (enough(pathOf(m_image, band, withinTheLimit, middles))) break;
    }
    return true;
  }

 private:
  // The steps the search may take after the first, as far as those before it have told: their
  // counts only grow, and the steps it may take only shrink to what it is left in turn.
  int stepsLeft(int k) const {
    int left = kMaxNerveTrackSteps - m_first;
    for (int j = 0; j < k; ++j) left -= m_searches[j]->counted.load(std::memory_order_relaxed);
    return left;
  }

  // The search of the `k`th band, made on its first call.
  BandSearch& made(int k) {
    if (!m_searches[k])
      m_searches[k] = std::make_unique<BandSearch>(m_image, m_scale, m_seeds[k], m_range);
    return *m_searches[k];
  }

  // Starts the searches after the `k`th that the free cores take, on threads of their own, once
  // it has taken `kStepsAlone` steps.
  void launchBeside(int k, int steps) {
    if (steps < kStepsAlone) return;
    for (int j = k + 1; j < std::min<int>(k + m_beside, std::ssize(m_searches)); ++j) {
      if (!m_searches[j]) launch(j);
    }
  }

  void launch(int k) {
    BandSearch& band = made(k);
    try {
      band.thread = std::thread([this, k, &band] {
        try {
          band.reachedItsEnd = stepSearch(band.search, [&](int steps) {
            band.counted.store(steps, std::memory_order_relaxed);
            return !m_stop.load(std::memory_order_relaxed) && steps <= stepsLeft(k);
          });
        } catch (...) {
          band.failure = std::current_exception();
        }
        {
          const std::lock_guard lock(m_mutex);
          band.ended.store(true);
        }
        m_ended.notify_all();
      });
    } catch (const std::system_error&) {
      // Where no thread can be had, the search runs in its turn here.
    }
  }

  // In turn, on this thread: each step told as it is taken.
  void runHere(int k, const NerveTrackProgress& progress) {
    BandSearch& band = made(k);
    const int before = m_steps;
    try {
      band.reachedItsEnd = stepSearch(band.search, [&](int steps) {
        band.counted.store(steps, std::memory_order_relaxed);
        launchBeside(k, steps);
        if (!tell(progress, before + steps)) return false;
        return before + steps <= kMaxNerveTrackSteps;
      });
    } catch (...) {
      band.failure = std::current_exception();
    }
    band.ended.store(true);
  }

  // Until the search on its thread has ended, `progress` told of its steps as they come, short of
  // the step that would pass the limit in turn.
  void waitFor(int k, const NerveTrackProgress& progress) {
    BandSearch& band = *m_searches[k];
    const int cut = std::max(m_steps, kMaxNerveTrackSteps);
    for (;;) {
      const bool ended = band.ended.load();
      const int counted = band.counted.load(std::memory_order_relaxed);
      launchBeside(k, counted);
      const int reached = std::min(m_steps + counted, cut);
      if (!tell(progress, reached)) return;
      if (ended) break;
      std::unique_lock lock(m_mutex);
      m_ended.wait_for(lock, std::chrono::milliseconds(1), [&band] { return band.ended.load(); });
    }
    band.thread.join();
  }

  // Tells `progress` of each step up to `reached` not told yet; false where it cancels.
  bool tell(const NerveTrackProgress& progress, int reached) {
    for (; !m_cancelled && m_told < reached; ++m_told) {
      if (progress && !progress(m_told + 1)) {
        m_cancelled = true;
        stopAll();
      }
    }
    return !m_cancelled;
  }

  void stopAll() {
    m_stop.store(true);
    for (const auto& band : m_searches) {
      if (band && band->thread.joinable()) band->thread.join();
    }
  }

  // A search that follows a canal finds it within a fifth of the steps allowed; one that goes on
  // is likely to wander the marrow, and the later bands' searches start beside it. Before, they
  // only slowed it: three searches side by side share the caches and the memory's bandwidth.
  static constexpr int kStepsAlone = kMaxNerveTrackSteps / 5;

  vtkImageData* m_image;
  const std::vector<Seeds>& m_seeds;
  Interval m_range;
  double m_scale = 1;
  int& m_steps;
  const int m_first;
  int m_told = m_first;
  bool m_cancelled = false;
  /// Made in the order of the bands: those before one that has a thread all have theirs.
  std::vector<std::unique_ptr<BandSearch>> m_searches;
  const int m_beside;
  std::atomic<bool> m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_ended;
};

}  // namespace

bool searchBands(vtkImageData* image, const std::vector<Seeds>& seeds, const Interval& range,
                 int& steps, const std::array<double, 2>& middles,
                 const NerveTrackProgress& progress,
                 const std::function<bool(CanalSearch&&)>& enough) {
  return BandSearches(image, seeds, range, steps).run(middles, progress, enough);
}
