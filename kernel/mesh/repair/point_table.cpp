#include "kernel/mesh/repair/point_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "kernel/base/parallel.h"

namespace Mesh {
namespace {

struct Bits {
  std::uint32_t x, y, z;

  bool operator==(const Bits&) const = default;
};

// Adding zero turns -0 into +0.
inline Bits bitsOf(const Point3f& point) {
  return {std::bit_cast<std::uint32_t>(point[0] + 0.f),
          std::bit_cast<std::uint32_t>(point[1] + 0.f),
          std::bit_cast<std::uint32_t>(point[2] + 0.f)};
}

inline std::uint64_t hashOf(const Bits& bits) {
  const std::uint64_t mixed = (std::uint64_t{bits.x} << 32 | bits.y) * 0x9E3779B97F4A7C15;
  return ((mixed ^ mixed >> 32) + bits.z) * 0x9E3779B97F4A7C15;
}

// A part of the points, dealt by their hash, is numbered in a table small enough for a core's
// cache; a part keeps the order of the list.
constexpr int kPartBits = 8;
constexpr int kParts = 1 << kPartBits;
constexpr int kBlock = 1 << 16;

int partOf(std::uint64_t hash) { return static_cast<int>(hash >> (64 - kPartBits)); }

/// Where each part's points go in one array, block by block: `at[block * kParts + part]`.
std::vector<int> partOffsets(std::span<const Point3f> points, int blocks) {
  std::vector<int> at(static_cast<std::size_t>(blocks) * kParts);
  parallelForBlocks(static_cast<int>(points.size()), kBlock, [&](int begin, int end) {
    int* counts = &at[static_cast<std::size_t>(begin / kBlock) * kParts];
    for (int i = begin; i < end; ++i) ++counts[partOf(hashOf(bitsOf(points[i])))];
  });
  int next = 0;
  for (int part = 0; part < kParts; ++part) {
    for (int block = 0; block < blocks; ++block) {
      next += std::exchange(at[static_cast<std::size_t>(block) * kParts + part], next);
    }
  }
  return at;
}

struct Slot {
  Bits bits;
  int first = -1;
};

/// For each point of the part, the first point of the list that is the same.
void findFirsts(std::span<const Point3f> points, std::span<const int> part, std::span<int> firsts) {
  std::vector<Slot> slots(std::bit_ceil(2 * part.size() + 16));
  const std::size_t mask = slots.size() - 1;
  for (const int i : part) {
    const Bits bits = bitsOf(points[i]);
    for (std::size_t at = hashOf(bits) >> 20;; ++at) {
      Slot& slot = slots[at & mask];
      if (slot.first < 0) slot = {bits, i};
      if (slot.bits == bits) {
        firsts[i] = slot.first;
        break;
      }
    }
  }
}

/// Deals the points by their hash into parts that are numbered apart: for a list whose equal points
/// lie far apart.
DistinctPoints numberAcrossParts(std::span<const Point3f> points) {
  const int count = static_cast<int>(points.size());
  if (count == 0) return {};
  const int blocks = (count + kBlock - 1) / kBlock;
  std::vector<int> at = partOffsets(points, blocks);

  std::vector<int> byPart(points.size());
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    int* next = &at[static_cast<std::size_t>(begin / kBlock) * kParts];
    for (int i = begin; i < end; ++i) byPart[next[partOf(hashOf(bitsOf(points[i])))]++] = i;
  });
  // After the scatter a part ends where the next one's first block began.
  std::vector<int> partEnds(kParts);
  for (int part = 0; part < kParts; ++part) {
    partEnds[part] = at[static_cast<std::size_t>(blocks - 1) * kParts + part];
  }

  std::vector<int> firsts(points.size());
  parallelFor(
      kParts,
      [&](int part) {
        const int begin = part == 0 ? 0 : partEnds[part - 1];
        findFirsts(points, std::span(byPart).subspan(begin, partEnds[part] - begin), firsts);
      },
      1);

  // The first points are numbered in the list's order, block by block.
  std::vector<int> numbers = std::move(byPart);
  std::vector<int> blockStarts(blocks + 1);
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    int found = 0;
    for (int i = begin; i < end; ++i) found += firsts[i] == i;
    blockStarts[begin / kBlock + 1] = found;
  });
  for (int block = 0; block < blocks; ++block) blockStarts[block + 1] += blockStarts[block];

  DistinctPoints distinct{std::vector<Point3f>(blockStarts[blocks]), std::move(firsts)};
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    for (int i = begin, next = blockStarts[begin / kBlock]; i < end; ++i) {
      if (distinct.indices[i] != i) continue;
      numbers[i] = next;
      distinct.points[next++] = points[i];
    }
  });
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) distinct.indices[i] = numbers[distinct.indices[i]];
  });
  return distinct;
}

/// Numbers the distinct points of a stretch of the list in the order in which they first come.
class LocalTable {
 public:
  LocalTable() : m_slots(1 << 12) {}

  /// The number of the point among those of the stretch.
  int numberOf(const Point3f& point) {
    const Bits bits = bitsOf(point);
    for (std::size_t at = hashOf(bits) >> 20;; ++at) {
      Slot& slot = m_slots[at & (m_slots.size() - 1)];
      if (slot.first < 0) {
        slot = {bits, static_cast<int>(m_points.size())};
        m_points.push_back(point);
        if (2 * m_points.size() > m_slots.size()) grow();
        return static_cast<int>(m_points.size()) - 1;
      }
      if (slot.bits == bits) return slot.first;
    }
  }

  std::vector<Point3f>& points() { return m_points; }

 private:
  void grow() {
    std::vector<Slot> slots(2 * m_slots.size());
    for (const Slot& slot : m_slots) {
      if (slot.first < 0) continue;
      std::size_t at = hashOf(slot.bits) >> 20;
      while (slots[at & (slots.size() - 1)].first >= 0) ++at;
      slots[at & (slots.size() - 1)] = slot;
    }
    m_slots = std::move(slots);
  }

  std::vector<Slot> m_slots;  ///< Here `first` is the number within the stretch.
  std::vector<Point3f> m_points;
};

}  // namespace

// A file repeats a point in facets near one another. Each stretch of the list is first numbered on
// its own, reading the list in order, and only the points that the stretches found are dealt into
// parts. The points of the stretches, one after another, come in the order of the whole list, so
// their numbering is that of the list.
DistinctPoints numberDistinctPoints(std::span<const Point3f> points) {
  const int count = static_cast<int>(points.size());
  const int stretches = (count + kBlock - 1) / kBlock;
  std::vector<int> local(points.size());
  std::vector<std::vector<Point3f>> found(stretches);
  const auto numberStretch = [&](int begin, int end) {
    LocalTable table;
    for (int i = begin; i < end; ++i) local[i] = table.numberOf(points[i]);
    found[begin / kBlock] = std::move(table.points());
  };
  // A list that repeats no point in its first stretch, such as a mesh's own vertices, is most
  // likely distinct throughout, and numbering the stretches would not shorten it.
  if (stretches > 1) {
    numberStretch(0, kBlock);
    if (std::ssize(found[0]) == kBlock) return numberAcrossParts(points);
  }
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    if (begin > 0 || stretches <= 1) numberStretch(begin, end);
  });
  if (stretches <= 1)
    return {found.empty() ? std::vector<Point3f>() : std::move(found[0]), std::move(local)};

  std::vector<int> starts(stretches + 1);
  for (int k = 0; k < stretches; ++k) starts[k + 1] = starts[k] + std::ssize(found[k]);
  std::vector<Point3f> joined(starts.back());
  parallelFor(
      stretches,
      [&](int k) {
        std::ranges::copy(found[k], joined.begin() + starts[k]);
        std::vector<Point3f>().swap(found[k]);
      },
      1);
  DistinctPoints distinct = numberAcrossParts(joined);
  parallelForBlocks(count, kBlock, [&](int begin, int end) {
    const int* const numbers = &distinct.indices[starts[begin / kBlock]];
    for (int i = begin; i < end; ++i) local[i] = numbers[local[i]];
  });
  distinct.indices = std::move(local);
  return distinct;
}

}  // namespace Mesh
