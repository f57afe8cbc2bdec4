#include "kernel/boolean/engine/triangle_mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numeric>
#include <utility>

#include "kernel/base/parallel.h"

namespace csg {

namespace {

// Sorts by a key, stably: a few passes that count digits by blocks on all cores, a block's items
// of one digit after those of the blocks before it.
template <class Item, class Key>
void sortByKey(UnsetVector<Item>& items, std::uint32_t highest, Key key) {
  constexpr int kBits = 11, kDigits = 1 << kBits;
  const int count = static_cast<int>(items.size());
  const int grain = itemsPerBlock(count, 1 << 16);
  UnsetVector<Item> sorted(items.size());
  // One count per block and no more: a spare one would keep the last pass's starts.
  std::vector<std::array<int, kDigits>> starts((count + grain - 1) / grain);
  for (int shift = 0; shift < 32 && (highest >> shift) != 0; shift += kBits) {
    const auto digit = [shift, &key](const Item& item) {
      return key(item) >> shift & (kDigits - 1);
    };
    parallelForBlocks(count, grain, [&](int begin, int end) {
      std::array<int, kDigits>& counts = starts[begin / grain];
      counts.fill(0);
      for (int i = begin; i < end; ++i) ++counts[digit(items[i])];
    });
    // Each count becomes where the block's items of its digit go: after those of the lower digits
    // and those of the blocks before. Walked block by block, the counts are read in their order.
    std::array<int, kDigits> next{};
    for (const std::array<int, kDigits>& counts : starts) {
      for (int value = 0; value < kDigits; ++value) next[value] += counts[value];
    }
    std::exclusive_scan(next.begin(), next.end(), next.begin(), 0);
    for (std::array<int, kDigits>& counts : starts) {
      for (int value = 0; value < kDigits; ++value)
        next[value] += std::exchange(counts[value], next[value]);
    }
    parallelForBlocks(count, grain, [&](int begin, int end) {
      std::array<int, kDigits>& at = starts[begin / grain];
      for (int i = begin; i < end; ++i) sorted[at[digit(items[i])]++] = items[i];
    });
    items.swap(sorted);
  }
}

// Items that triangles give for their points, to be entered point by point on all cores: each
// band of points has a thread that asks the triangles in turn for the items of its own points, so
// that those of a point come in the order of the triangles, however many cores there are. A first
// pass notes which short runs of triangles have items for which bands; in most meshes,
// neighbouring triangles have neighbouring points, and a band asks few runs. The runs are short
// because some points are not like that: those that a cut made are used here and there all
// through the triangles, and a band of them would otherwise ask most of the mesh.
template <class Emit>
class PointBands {
 public:
  static constexpr int kBlock = 16384;       ///< Triangles noted on one thread at a time.
  static constexpr int kRun = 64;            ///< Triangles that are asked together.
  static constexpr int kBandPoints = 16384;  ///< The fewest points that a band takes.

  // `emit(triangle, put)` calls `put(point, item)` for each of the triangle's items.
  PointBands(std::size_t pointCount, int triangleCount, Emit emit)
      : m_pointCount(static_cast<int>(pointCount)),
        m_triangleCount(triangleCount),
        m_emit(emit),
        m_bands(bandsFor(pointCount)),
        m_width(static_cast<int>(pointCount / m_bands + 1)),
        m_words((runsOf(triangleCount) + kWordRuns - 1) / kWordRuns),
        m_asks(m_bands == 1 ? 0 : std::size_t(m_bands) * m_words) {
    if (m_bands == 1) return;
    // Noted apart and written once: the notes of neighbouring blocks share cache lines. A division
    // costs more than the rest of a note, and the next point is mostly in the same band.
    parallelForBlocks(m_triangleCount, kBlock, [this](int begin, int end) {
      constexpr int kBlockWords = kBlock / kRun / kWordRuns;
      std::vector<std::uint64_t> asks(std::size_t(m_bands) * kBlockWords);
      for (int first = begin; first < end; first += kRun) {
        const int run = (first - begin) / kRun;
        const std::uint64_t bit = std::uint64_t{1} << (run % kWordRuns);
        std::uint64_t* const words = asks.data() + run / kWordRuns;
        int lowest = 0, beyond = 0;  // Of the band noted last.
        const auto note = [&](int point, auto) {
          if (point >= lowest && point < beyond) return;
          const int band = point / m_width;
          words[band * kBlockWords] |= bit;
          lowest = band * m_width;
          beyond = lowest + m_width;
        };
        const int last = std::min(first + kRun, end);
        for (int triangle = first; triangle < last; ++triangle) m_emit(triangle, note);
      }
      const int firstWord = begin / kRun / kWordRuns;
      const int words = std::min(kBlockWords, m_words - firstWord);
      for (int band = 0; band < m_bands; ++band) {
        std::copy_n(asks.begin() + band * kBlockWords, words,
                    m_asks.begin() + std::size_t(band) * m_words + firstWord);
      }
    });
    // The bands that ask the most runs go first, so that none of them is left for last.
    std::vector<int> asked(m_bands);
    for (int band = 0; band < m_bands; ++band) {
      const auto asks = std::span(m_asks).subspan(std::size_t(band) * m_words, m_words);
      for (const std::uint64_t word : asks) asked[band] += std::popcount(word);
    }
    m_order.resize(m_bands);
    std::iota(m_order.begin(), m_order.end(), 0);
    std::ranges::stable_sort(m_order, std::greater(), [&](int band) { return asked[band]; });
  }

  // A few bands a core, so that the thread of a band that asks many runs, or that comes late or
  // shares its core, leaves the other bands to the others.
  static int bandsFor(std::size_t pointCount) {
    const int cores = parallelCoresHere();
    if (cores == 1 || pointCount < 8 * kBandPoints) return 1;  // then laid out in one pass
    return std::min(static_cast<int>(pointCount / kBandPoints), 8 * cores);
  }

  /// Calls `visit(point, item)`, for the points of a band on one thread, and then
  /// `done(lowest, beyond)` for the band's points there, if there are bands.
  template <class Visit, class Done>
  void forEach(Visit visit, Done done) const {
    if (m_bands == 1) {
      for (int triangle = 0; triangle < m_triangleCount; ++triangle) m_emit(triangle, visit);
      return;
    }
    const auto visitBand = [&](int rank) {
      const int band = m_order[rank];
      const int lowest = band * m_width, beyond = lowest + m_width;
      const auto put = [&](int point, auto item) {
        if (point >= lowest && point < beyond) visit(point, item);
      };
      const std::uint64_t* const asks = m_asks.data() + std::size_t(band) * m_words;
      for (int word = 0; word < m_words; ++word) {
        for (std::uint64_t bits = asks[word]; bits != 0; bits &= bits - 1) {
          const int first = (word * kWordRuns + std::countr_zero(bits)) * kRun;
          const int end = std::min(first + kRun, m_triangleCount);
          for (int triangle = first; triangle < end; ++triangle) m_emit(triangle, put);
        }
      }
      const int end = std::min(beyond, m_pointCount);
      done(std::min(lowest, end), end);
    };
    parallelFor(m_bands, visitBand, 1);
  }

  template <class Visit>
  void forEach(Visit visit) const {
    forEach(visit, [](int, int) {});
  }

  bool banded() const { return m_bands > 1; }

  /// The first point of each band after the first.
  std::vector<int> bandStarts() const {
    std::vector<int> starts;
    for (int band = 1; band < m_bands && band * m_width < m_pointCount; ++band)
      starts.push_back(band * m_width);
    return starts;
  }

 private:
  static constexpr int kWordRuns = 64;  ///< Runs that a word of notes holds.
  static_assert(kBlock % (kRun * kWordRuns) == 0);

  static int runsOf(int triangles) { return (triangles + kRun - 1) / kRun; }

  int m_pointCount;
  int m_triangleCount;
  Emit m_emit;
  int m_bands;
  int m_width;
  int m_words;                        ///< Of a band's notes.
  std::vector<std::uint64_t> m_asks;  ///< By band and run, a bit each: whether the run has items
                                      ///< for the band.
  std::vector<int> m_order;           ///< The bands, those that ask the most runs first.
};

// The same as `tabulate` for points too few to share out in bands: each block of triangles counts
// its items at every point, and then writes them where those of the blocks before it end, so
// that those of a point still stand in the reverse order of the triangles.
template <class Item, class Emit>
UnsetVector<Item> tabulateByBlocks(int pointCount, int triangleCount, int blocks,
                                   UnsetVector<int>& starts, Emit emit) {
  const int grain = (triangleCount - 1) / blocks + 1;
  blocks = (triangleCount - 1) / grain + 1;
  // By block, a row of counts for all points; each block's row lies on its own core.
  UnsetVector<int> counts(static_cast<std::size_t>(blocks) * pointCount);
  const auto rowOf = [&](int begin) {
    return counts.data() + std::size_t(begin / grain) * pointCount;
  };
  parallelForBlocks(triangleCount, grain, [&](int begin, int end) {
    int* const row = rowOf(begin);
    std::fill(row, row + pointCount, 0);
    for (int triangle = begin; triangle < end; ++triangle)
      emit(triangle, [row](int point, Item) { ++row[point]; });
  });
  // Each count becomes those of the blocks before at the point, and `starts[point + 1]` the total.
  starts.resize(pointCount + 1);
  starts[0] = 0;
  parallelForBlocks(pointCount, itemsPerBlock(pointCount, 16384), [&](int begin, int end) {
    int* const totals = starts.data() + 1;
    std::fill(totals + begin, totals + end, 0);
    for (int block = 0; block < blocks; ++block) {
      int* const row = counts.data() + std::size_t(block) * pointCount;
      for (int point = begin; point < end; ++point) {
        const int count = row[point];
        row[point] = totals[point];
        totals[point] += count;
      }
    }
  });
  parallelPartialSum(starts);
  UnsetVector<Item> items(starts.back());
  // The items of a point end at the next point's start, those of the first block last.
  parallelForBlocks(triangleCount, grain, [&](int begin, int end) {
    int* const row = rowOf(begin);
    const int* const ends = starts.data() + 1;
    for (int triangle = begin; triangle < end; ++triangle)
      emit(triangle, [&](int point, Item item) { items[ends[point] - ++row[point]] = item; });
  });
  return items;
}

// Calls `settle(begin, end)` for the points of [0, count) on all cores.
template <class Settle>
void settlePoints(int count, Settle settle) {
  parallelForBlocks(count, itemsPerBlock(count, 16384), settle);
}

// Lays out in `items`, empty before, for every point the items that the triangles give for it, in
// the reverse order of the triangles. `starts` receives where those of each point begin, and the
// total. `settle(begin, end)` is called for ranges of points that together hold each point once,
// each when the items of its points and their ends are in place: where a band of points was
// filled, straight after it on the same core, while they are at hand.
template <class Item, class Emit, class Settle>
void tabulate(std::size_t pointCount, int triangleCount, UnsetVector<int>& starts,
              UnsetVector<Item>& items, Emit emit, Settle settle) {
  constexpr int kLeastBlock = 2048;  // Triangles; fewer are not worth a row of counts.
  const int blocks = std::min(parallelCoresHere(), triangleCount / kLeastBlock);
  const int points = static_cast<int>(pointCount);
  if (PointBands<Emit>::bandsFor(pointCount) == 1 && blocks > 1) {
    items = tabulateByBlocks<Item>(points, triangleCount, blocks, starts, emit);
    settlePoints(points, settle);
    return;
  }
  const PointBands<Emit> bands(pointCount, triangleCount, emit);
  starts.resize(pointCount + 1);
  parallelFill(starts, 0);
  bands.forEach([&](int point, Item) { ++starts[point]; });
  parallelPartialSum(starts);
  // Each band fills the items of its points, which lie together. The items of its last point end
  // where the next band's begin, which that band may not have filled yet: that point waits.
  items.resize(starts.back());
  bands.forEach(
      [&](int point, Item item) { items[--starts[point]] = item; },
      [&](int lowest, int beyond) { settle(lowest, beyond == points ? beyond : beyond - 1); });
  if (!bands.banded()) settlePoints(points, settle);
  for (const int first : bands.bandStarts()) settle(first - 1, first);
}

}  // namespace

namespace {

// Calls `put(low, use)` for each side of the triangle at `index` whose corners `count`.
template <class Counts, class Put>
void putSides(std::span<const Triangle> triangles, int index, Counts counts, Put put) {
  const auto side = [&](int from, int to) {
    if (counts(from, to))
      put(std::min(from, to), EdgeTable::Use{std::max(from, to), index, from < to});
  };
  const auto [a, b, c] = triangles[index];
  side(a, b);
  side(b, c);
  side(c, a);
}

}  // namespace

// The uses of an edge stand in the reverse order of the triangles before they are sorted.
EdgeTable::EdgeTable(std::size_t pointCount, std::span<const Triangle> triangles,
                     const std::vector<char>* among, const std::function<void()>& beside)
    : m_pointCount(static_cast<int>(pointCount)) {
  if (among) {
    listAmong(triangles, *among, beside);
  } else {
    if (beside) beside();
    const auto sidesOf = [&](int index, auto put) {
      putSides(
          triangles, index, [](int, int) { return true; }, put);
    };
    tabulate(pointCount, static_cast<int>(triangles.size()), m_starts, m_uses, sidesOf,
             [this](int begin, int end) { sortUses(begin, end); });
  }
}

EdgeTable::EdgeTable(const TriangleMesh& mesh, const Settled& settled)
    : m_pointCount(static_cast<int>(mesh.points.size())) {
  const auto sidesOf = [&](int index, auto put) {
    putSides(
        mesh.triangles, index, [](int, int) { return true; }, put);
  };
  tabulate(mesh.points.size(), static_cast<int>(mesh.triangles.size()), m_starts, m_uses, sidesOf,
           [&](int begin, int end) {
             sortUses(begin, end);
             settled(*this, begin, end);
           });
}

void EdgeTable::sortUses(int begin, int end) {
  for (int entry = begin; entry < end; ++entry) {
    std::sort(m_uses.begin() + m_starts[entry], m_uses.begin() + m_starts[entry + 1],
              [](Use a, Use b) { return a.high < b.high; });
  }
}

// Mostly few triangles have such an edge. Their uses are found on all cores and sorted by their
// lower points, in the order that a table of every point gives them, for such a table would be
// filled, summed and walked whole for them. Where they are many, it is built all the same.
void EdgeTable::listAmong(std::span<const Triangle> triangles, const std::vector<char>& among,
                          const std::function<void()>& beside) {
  const auto counts = [&](int from, int to) { return among[from] && among[to]; };
  struct Found {
    std::uint32_t low;
    Use use;
  };
  // The blocks' lists are joined in order: where they end changes nothing.
  const int grain = itemsPerBlock(static_cast<int>(triangles.size()), 16384);
  std::vector<std::vector<Found>> blocks(triangles.size() / grain + 1);
  const auto find = [&](int begin, int end) {
    std::vector<Found> block;  // Moved in once: the blocks' own lists share cache lines.
    for (int index = begin; index < end; ++index) {
      const auto [a, b, c] = triangles[index];  // Tested apart, the loop stays tight.
      if (!counts(a, b) && !counts(b, c) && !counts(c, a)) continue;
      putSides(triangles, index, counts, [&](int low, Use use) {
        block.push_back({static_cast<std::uint32_t>(low), use});
      });
    }
    blocks[begin / grain] = std::move(block);
  };
  // The triangles that a cut adds come last, and have the most such edges.
  const int triangleCount = static_cast<int>(triangles.size());
  if (beside) {
    parallelForBlocksBeside(beside, triangleCount, grain,
                            lastBlocksFirst(triangleCount, grain, find));
  } else {
    parallelForBlocks(triangleCount, grain, lastBlocksFirst(triangleCount, grain, find));
  }
  std::size_t count = 0;
  for (const std::vector<Found>& block : blocks) count += block.size();
  // Last first: sorted stably by their lower points, the uses of each then stand as in the table.
  UnsetVector<Found> found(count);
  auto at = found.begin();
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
    at = std::reverse_copy(block->begin(), block->end(), at);

  if (count * 8 >= static_cast<std::size_t>(m_pointCount)) {
    std::vector<int> asked;
    for (auto item = found.rbegin(); item != found.rend(); ++item) {
      if (asked.empty() || asked.back() != item->use.triangle) asked.push_back(item->use.triangle);
    }
    const auto sides = [&](int rank, auto put) { putSides(triangles, asked[rank], counts, put); };
    tabulate(m_pointCount, static_cast<int>(asked.size()), m_starts, m_uses, sides,
             [this](int begin, int end) { sortUses(begin, end); });
    return;
  }
  m_sparse = true;
  sortByKey(found, static_cast<std::uint32_t>(std::max(m_pointCount - 1, 0)),
            [](const Found& item) { return item.low; });
  m_uses.resize(count);
  m_starts.push_back(0);
  for (std::size_t i = 0; i < count; ++i) {
    m_uses[i] = found[i].use;
    if (i + 1 == count || found[i + 1].low != found[i].low) {
      m_lows.push_back(static_cast<int>(found[i].low));
      m_starts.push_back(static_cast<int>(i + 1));
    }
  }
  settlePoints(static_cast<int>(m_starts.size()) - 1,
               [this](int begin, int end) { sortUses(begin, end); });
}

EdgeCensus countEdges(const TriangleMesh& mesh) {
  // Of triangles at one edge, this tells whether the third corner is the same too.
  const auto cornerSum = [&](EdgeTable::Use use) {
    const auto [a, b, c] = mesh.triangles[use.triangle];
    return std::int64_t{a} + b + c;
  };
  // Each range's edges are counted where they were just sorted. The ranges' findings are joined in
  // order of their points, and where they end changes nothing.
  std::mutex found;
  std::vector<std::pair<int, EdgeCensus>> ranges;
  const auto count = [&](const EdgeTable& table, int begin, int end) {
    EdgeCensus census;
    table.forEachEdgeFrom(begin, end, [&](Edge edge, std::span<const EdgeTable::Use> uses) {
      int balance = 0;
      for (std::size_t i = 0; i < uses.size(); ++i) {
        balance += uses[i].rising ? 1 : -1;
        for (std::size_t k = 0; k < i; ++k)
          census.hasDuplicates |= cornerSum(uses[k]) == cornerSum(uses[i]);
      }
      census.manifold &= uses.size() <= 2;
      if (balance == 0) return;
      if (balance < 0) std::swap(edge.first, edge.second);
      census.rim.insert(census.rim.end(), std::abs(balance), edge);
    });
    const std::scoped_lock lock(found);
    ranges.emplace_back(begin, std::move(census));
  };
  const EdgeTable table(mesh, count);  // For the census alone.
  std::ranges::sort(ranges, {}, &std::pair<int, EdgeCensus>::first);
  EdgeCensus census;
  for (const auto& [begin, block] : ranges) {
    census.rim.insert(census.rim.end(), block.rim.begin(), block.rim.end());
    census.manifold &= block.manifold;
    census.hasDuplicates |= block.hasDuplicates;
  }
  return census;
}

namespace {

// A point's slab across the sweep, and its index.
struct Slab {
  std::uint32_t slab;
  int point;
};

}  // namespace

// Points that lie within the tolerance lie within it along the sweep too: they are sought among
// the points of neighbouring slabs across it, each at least the tolerance wide, and taken where
// they are as close along the sweep and in space.
std::vector<Edge> findCoincidentPoints(std::span<const Point3f> points,
                                       std::span<const int> candidates, double tolerance) {
  // No designed body has a row of points across this direction.
  const Vec3d sweep = Vec3d(0.5377, 0.6180, 0.5736).normalized();
  const auto along = [&](int point) { return dot(Point3d(points[point]), sweep); };
  const int count = static_cast<int>(candidates.size());
  // What the blocks find is joined in order: where they end changes nothing.
  const int grain = itemsPerBlock(count, 16384);
  struct alignas(64) Reach {  // Each block's in a cache line of its own.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
  };
  std::vector<Reach> reaches(count / grain + 1);
  const std::vector<int> before = offsetsOfBlocks(count, grain, [&](int index) {
    const int point = candidates[index];
    if (!points[point].isFinite()) return false;
    Reach& reach = reaches[index / grain];
    reach.low = std::min(reach.low, along(point));
    reach.high = std::max(reach.high, along(point));
    return true;
  });
  if (before.back() == 0) return {};
  Reach reach;
  for (const Reach& block : reaches) {
    reach.low = std::min(reach.low, block.low);
    reach.high = std::max(reach.high, block.high);
  }
  // Points this close along the sweep lie in the same slab or the next two, also after rounding.
  const double width =
      std::max({tolerance, (reach.high - reach.low) * 0x1p-31, std::numeric_limits<double>::min()});
  UnsetVector<Slab> order(before.back());
  parallelForBlocks(count, grain, [&](int begin, int end) {
    auto next = order.begin() + before[begin / grain];
    for (const int point : candidates.subspan(begin, end - begin)) {
      if (points[point].isFinite())
        *next++ = {static_cast<std::uint32_t>((along(point) - reach.low) / width), point};
    }
  });
  // A point far off the others widens every slab past the tolerance, and a slab may then hold
  // nearly all points: the search would try every pair of them. Ordered along the sweep itself,
  // it stops where it is past the tolerance.
  const bool alongSweep = width > tolerance;
  if (alongSweep) {
    parallelSort(order, [&](const Slab& first, const Slab& second) {
      return std::pair(along(first.point), first.point) <
             std::pair(along(second.point), second.point);
    });
  } else {
    sortByKey(order, static_cast<std::uint32_t>((reach.high - reach.low) / width),
              [](const Slab& item) { return item.slab; });
  }

  std::vector<std::vector<Edge>> found(order.size() / grain + 1);
  parallelForBlocks(static_cast<int>(order.size()), grain, [&](int begin, int end) {
    for (auto a = order.begin() + begin; a != order.begin() + end; ++a) {
      for (auto b = a + 1; b != order.end() && b->slab - a->slab <= 2; ++b) {
        if (std::abs(along(b->point) - along(a->point)) > tolerance) {
          if (alongSweep) break;
          continue;
        }
        const Edge pair = undirected(a->point, b->point);
        if (distanceBetween(Point3d(points[pair.first]), Point3d(points[pair.second])) <= tolerance)
          found[begin / grain].push_back(pair);
      }
    }
  });
  // Mostly none or few: each later point of a pair is paired with its earliest one.
  std::vector<Edge> met = concatenate(found);
  if (met.empty()) return {};
  std::ranges::sort(met, {}, [](const Edge& pair) { return Edge{pair.second, pair.first}; });
  std::vector<Edge> earliest;
  for (const auto& [low, high] : met) {
    if (earliest.empty() || earliest.back().first != high) earliest.emplace_back(high, low);
  }
  std::vector<std::vector<Edge>> pairs(count / grain + 1);
  parallelForBlocks(count, grain, [&](int begin, int end) {
    for (const int point : candidates.subspan(begin, end - begin)) {
      const auto entry = std::ranges::lower_bound(earliest, point, {}, &Edge::first);
      if (entry != earliest.end() && entry->first == point) pairs[begin / grain].push_back(*entry);
    }
  });
  return concatenate(pairs);
}

std::vector<int> weldPoints(std::span<const Point3f> points, std::span<const int> candidates,
                            double tolerance) {
  std::vector<int> welded(points.size());
  std::iota(welded.begin(), welded.end(), 0);
  for (const auto& [point, earlier] : findCoincidentPoints(points, candidates, tolerance)) {
    welded[point] = welded[earlier];
  }
  return welded;
}

std::vector<char> usedPoints(std::size_t count, std::span<const Triangle> triangles) {
  std::vector<char> used(count);
  parallelFor(
      static_cast<int>(triangles.size()), [&](int index) { markCorners(used, triangles[index]); },
      kCheapGrain);
  return used;
}

void removeUnusedPoints(TriangleMesh& mesh) {
  keepUsedPoints(mesh, static_cast<int>(mesh.points.size()),
                 [&](int point) { return mesh.points[point]; });
}

double coordinateRange(const TriangleMesh& mesh) {
  const int count = static_cast<int>(mesh.points.size());
  const int grain = itemsPerBlock(count, kCheapGrain);
  std::vector<float> ranges(count / grain + 1, 1);
  parallelForBlocks(count, grain, [&](int begin, int end) {
    float range = 1;  // Written once: the blocks' ranges share cache lines.
    for (int point = begin; point < end; ++point)
      range = std::max(range, mesh.points[point].maxAbsComponent());
    ranges[begin / grain] = range;
  });
  return std::ranges::max(ranges);
}

}  // namespace csg
