#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>
#include <utility>
#include <vector>

namespace MK {

/// A `std::vector` with `int` counts and positions. A list of pointers owns nothing.
template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  List() = default;
  List(std::vector<T> items) : std::vector<T>(std::move(items)) {}

  int count() const { return static_cast<int>(this->size()); }

  /// Returns the index of the new item.
  int Add(T item, bool atFront = false) {
    if (atFront) return InsertAfter(std::move(item), -1);
    this->push_back(std::move(item));
    return count() - 1;
  }

  /// `index` is clamped, so -1 inserts in front. Returns the index of the new item.
  int InsertAfter(T item, int index) {
    const int position = std::clamp(index, -1, count() - 1) + 1;
    this->insert(this->begin() + position, std::move(item));
    return position;
  }

  void RemoveAt(int index) { this->erase(this->begin() + index); }

  /// Removes every occurrence and returns how many there were.
  int removeValue(T value) { return static_cast<int>(std::erase(*this, value)); }

  /// Empties the list and frees its memory.
  void RemoveAll() { std::vector<T>().swap(*this); }

  /// Makes room for `capacity` items. With `force`, items beyond it are dropped.
  void SetCapacity(int capacity, bool force = false) {
    capacity = std::max(capacity, 0);
    if (force && capacity < count()) this->erase(this->begin() + capacity, this->end());
    this->reserve(capacity);
  }

  /// Index of the first item equal to `value`, or -1.
  int indexOf(const T& value) const {
    const auto found = std::find(this->begin(), this->end(), value);
    return found == this->end() ? -1 : static_cast<int>(found - this->begin());
  }

  bool contains(const T& value) const { return indexOf(value) >= 0; }

  /// Appends unless an equal item is there. Returns whether it appended.
  bool addUnique(T item) {
    if (contains(item)) return false;
    this->push_back(std::move(item));
    return true;
  }
};

/// A selection of objects that live in another container.
template <class T>
using SubSet = List<T*>;

/// Distinct values in ascending order, with access by index. Inserting costs linear time: build a
/// large set from a vector.
template <class T, class Less = std::less<>>
class Set {
 public:
  Set() = default;
  Set(std::initializer_list<T> items) : Set(std::vector<T>(items)) {}
  explicit Set(std::vector<T> items) : m_items(std::move(items)) {
    std::stable_sort(m_items.begin(), m_items.end(), Less());
    const auto equivalent = [](const T& a, const T& b) { return !Less()(a, b); };
    m_items.erase(std::unique(m_items.begin(), m_items.end(), equivalent), m_items.end());
  }

  int count() const { return m_items.count(); }
  bool empty() const { return m_items.empty(); }
  const T& operator[](int index) const { return m_items[index]; }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

  /// True with the index of the equal item, or false with the index after which `key` belongs
  /// (-1 for the front).
  template <class Key>
  bool binarySearch(const Key& key, int& index) const {
    index = static_cast<int>(std::upper_bound(begin(), end(), key, Less()) - begin()) - 1;
    return index >= 0 && !Less()(m_items[index], key);
  }

  template <class Key>
  bool contains(const Key& key) const {
    return std::binary_search(begin(), end(), key, Less());
  }

  /// Inserts after the `index` that a failed `binarySearch` gave.
  const T& insertAt(T item, int index) {
    return m_items[m_items.InsertAfter(std::move(item), index)];
  }

  /// False, and no change, when an equal item is there.
  bool insert(T item) {
    int index = 0;
    if (binarySearch(item, index)) return false;
    insertAt(std::move(item), index);
    return true;
  }

  template <class Key>
  bool remove(const Key& key) {
    int index = 0;
    if (!binarySearch(key, index)) return false;
    m_items.RemoveAt(index);
    return true;
  }

  void RemoveAll() { m_items.RemoveAll(); }

 private:
  List<T> m_items;
};

}  // namespace MK

namespace iTorv {

/// A fixed number of values, ordered lexicographically. For arithmetic use `CVertex<T, N>`.
template <class T, int N>
using tuple = std::array<T, N>;

}  // namespace iTorv

using IntArray = MK::List<int>;

/// A table of default-constructed records, stored row by row.
template <class T>
class CInfoGrid {
 public:
  CInfoGrid() = default;
  CInfoGrid(int rows, int cols)
      : m_rows(std::max(rows, 0)),
        m_cols(std::max(cols, 0)),
        m_items(static_cast<std::size_t>(m_rows) * m_cols) {}

  int rows() const { return m_rows; }
  int cols() const { return m_cols; }
  bool empty() const { return m_items.empty(); }
  T& operator()(int row, int col) { return m_items[offset(row, col)]; }
  const T& operator()(int row, int col) const { return m_items[offset(row, col)]; }
  auto begin() { return m_items.begin(); }
  auto end() { return m_items.end(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

 private:
  std::size_t offset(int row, int col) const {
    assert(row >= 0 && row < m_rows && col >= 0 && col < m_cols);
    return static_cast<std::size_t>(row) * m_cols + col;
  }

  int m_rows = 0;
  int m_cols = 0;
  std::vector<T> m_items;
};
