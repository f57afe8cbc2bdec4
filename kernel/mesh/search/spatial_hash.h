#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/containers.h"

namespace Mesh {

/// A point that remembers where it came from.
template <class S>
struct IndexedPoint : CVertex<S, 3> {
  int index = -1;
};

/// An unbounded sparse grid of elements that derive from `CVertex<S, 3>`. Elements keep their
/// addresses; their positions must not change. Queries are exact and may run on several threads.
template <class T, class S = float>
class C3DHash {
 public:
  using Point = CVertex<S, 3>;

  explicit C3DHash(double cellSize = 5)
      : m_cellSize(cellSize), m_inverseCellSize(1 / std::max(cellSize, 1e-8)) {}

  /// Holds all the elements, those of a cell side by side, which makes queries faster.
  C3DHash(double cellSize, const std::vector<T>& elements) : C3DHash(cellSize) {
    C3DHash loose(cellSize);
    loose.reserve(static_cast<int>(elements.size()), 0);
    for (const T& element : elements) loose.link(element);
    reserve(static_cast<int>(elements.size()), loose.cellCount());
    for (const C3DCell& cell : loose.m_cells) {
      for (int at = cell.first; at >= 0; at = loose.m_entries[at].next) add(elements[at]);
    }
  }

  double cellSize() const { return m_cellSize; }
  int cellCount() const { return static_cast<int>(m_cells.size()); }
  int count() const { return static_cast<int>(m_entries.size()); }
  bool empty() const { return m_entries.empty(); }
  void clear() { *this = C3DHash(m_cellSize); }
  /// In the order in which they were added.
  auto begin() { return m_elements.begin(); }
  auto end() { return m_elements.end(); }
  auto begin() const { return m_elements.begin(); }
  auto end() const { return m_elements.end(); }

  void reserve(int elements, int cells) {
    m_entries.reserve(elements);
    m_cells.reserve(cells);
    if (2 * std::size_t(cells) > m_slots.size()) rehash(std::bit_ceil(2 * std::size_t(cells)));
  }

  T& add(T element) {
    link(element);
    return m_elements.emplace_back(std::move(element));
  }

  /// Adds the element unless there is one at exactly its position; returns the stored one.
  T& insert(T element) {
    const int equal = indexOfEqual(element);
    return equal >= 0 ? m_elements[equal] : add(std::move(element));
  }

  const T* findEqualElement(const Point& point) const {
    const int equal = indexOfEqual(point);
    return equal >= 0 ? &m_elements[equal] : nullptr;
  }

  /// Calls `visit(element)` for those strictly closer than `radius`, in an order that repeats.
  template <class Visit>
  void forEachWithinRadius(const Point& point, double radius, Visit visit) const {
    search(point, radius, [&](int at, double) {
      visit(m_elements[at]);
      return true;
    });
  }

  /// A negative radius stands for the cell size.
  MK::List<const T*> findWithinRadius(const Point& point, double radius = -1) const {
    MK::List<const T*> found;
    forEachWithinRadius(point, radius < 0 ? m_cellSize : radius,
                        [&found](const T& element) { found.push_back(&element); });
    return found;
  }

  /// No element is closer than `radius`.
  bool isFree(const Point& point, double radius) const {
    return search(point, std::abs(radius), [](int, double) { return false; });
  }

  /// The nearest element however far away, the earliest of equals; null if there is none.
  const T* closestElement(const Point& point, bool excludeCoincident = false) const {
    std::pair best(std::numeric_limits<double>::infinity(), -1);
    const auto consider = [&](int at, double squared) {
      if (!excludeCoincident || m_entries[at].position != point) {
        best = std::min(best, {squared, at});
      }
      return true;
    };
    search(point, m_cellSize, consider);
    if (best.second < 0) {
      for (const C3DCell& cell : m_cells) searchCell(cell, point, best.first, consider);
    }
    return best.second < 0 ? nullptr : &m_elements[best.second];
  }

  CBox<S, 3> computeBoundingBox() const {
    CBox<S, 3> box;
    for (const C3DCell& cell : m_cells) box.include(cell.box);
    return box;
  }

 private:
  // Wide, because welding uses cells of a millionth of the mesh's size and less.
  using Key = std::array<std::int64_t, 3>;

  struct C3DCell {
    Key key;
    CBox<S, 3> box;
    int first;
    int last;
  };

  // The positions apart from the elements, chained by cell, so that a search reads little memory.
  struct Entry {
    Point position;
    int next;
  };

  Key keyOf(const Point& point, double shift = 0) const {
    Key key;
    for (int k = 0; k < 3; ++k) {
      const double scaled = (point[k] + shift) * m_inverseCellSize;
      const double bounded = scaled > -1e18 ? std::min(scaled, 1e18) : -1e18;  // Also for NaN.
      const auto truncated = static_cast<std::int64_t>(bounded);
      key[k] = truncated - (bounded < static_cast<double>(truncated));
    }
    return key;
  }

  // The slot that holds the key's cell, or the free one where it belongs.
  std::size_t slotOf(const Key& key) const {
    std::uint64_t hash = 0;
    for (const std::int64_t part : key) {
      hash = (hash + static_cast<std::uint64_t>(part)) * 0x9E3779B97F4A7C15;
      hash ^= hash >> 32;
    }
    for (;; ++hash) {
      const std::size_t slot = hash & (m_slots.size() - 1);
      if (m_slots[slot] < 0) return slot;
      const Key& held = m_cells[m_slots[slot]].key;
      if (held[0] == key[0] && held[1] == key[1] && held[2] == key[2]) return slot;
    }
  }

  void rehash(std::size_t slots) {
    m_slots.assign(slots, -1);
    for (int cell = 0; cell < cellCount(); ++cell) m_slots[slotOf(m_cells[cell].key)] = cell;
  }

  void link(const Point& point) {
    if (2 * m_cells.size() >= m_slots.size()) rehash(std::max<std::size_t>(16, 2 * m_slots.size()));
    const Key key = keyOf(point);
    int& index = m_slots[slotOf(key)];
    if (index < 0) {
      index = cellCount();
      m_cells.push_back({key, {}, count(), count()});
    } else {
      m_entries[std::exchange(m_cells[index].last, count())].next = count();
    }
    m_cells[index].box.include(point);
    m_entries.push_back({point, -1});
  }

  int indexOfEqual(const Point& point) const {
    const int cell = empty() ? -1 : m_slots[slotOf(keyOf(point))];
    int at = cell < 0 ? -1 : m_cells[cell].first;
    while (at >= 0 && m_entries[at].position != point) at = m_entries[at].next;
    return at;
  }

  template <class Visit>
  bool searchCell(const C3DCell& cell, const Point& point, double squaredRadius,
                  Visit& visit) const {
    if (cell.first != cell.last && boxDistanceSquared(cell.box, point) >= squaredRadius)
      return true;
    for (int at = cell.first; at >= 0; at = m_entries[at].next) {
      const double squared = squaredDistance(m_entries[at].position.data(), point.data(), 3);
      if (squared < squaredRadius && !visit(at, squared)) return false;
    }
    return true;
  }

  // Calls `visit(index, squared distance)` until it answers false; returns whether it never did.
  template <class Visit>
  bool search(const Point& point, double radius, Visit visit) const {
    if (empty() || !(radius > 0)) return true;
    const Key low = keyOf(point, -radius);
    const Key high = keyOf(point, radius);
    const auto visitCell = [&](const C3DCell& cell) {
      return searchCell(cell, point, radius * radius, visit);
    };
    double keys = 1;
    for (int k = 0; k < 3; ++k) keys *= static_cast<double>(high[k] - low[k] + 1);
    if (keys > cellCount()) return std::ranges::all_of(m_cells, visitCell);

    for (std::int64_t x = low[0]; x <= high[0]; ++x) {
      for (std::int64_t y = low[1]; y <= high[1]; ++y) {
        for (std::int64_t z = low[2]; z <= high[2]; ++z) {
          const int cell = m_slots[slotOf({x, y, z})];
          if (cell >= 0 && !visitCell(m_cells[cell])) return false;
        }
      }
    }
    return true;
  }

  double m_cellSize;
  double m_inverseCellSize;
  std::vector<int> m_slots;
  std::vector<C3DCell> m_cells;
  std::vector<Entry> m_entries;
  std::deque<T> m_elements;
};

}  // namespace Mesh
