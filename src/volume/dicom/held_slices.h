#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kernel/base/unset_vector.h"
#include "volume/dicom/slice_sampler.h"
#include "volume/dicom/slice_selection.h"
#include "volume/dicom/stack_rows.h"

/// The slices of a stack held at a time, each slice's memory lent to one read later once it is
/// let go: its pages are then already the process's. Slices are read, and told held, on any
/// thread, each on one.
class HeldSlices {
 public:
  HeldSlices(int columns, int rows, std::vector<std::array<double, 2>> offsets)
      : m_columns(columns),
        m_rows(rows),
        m_slices(offsets.size()),
        m_samplers(offsets.size(), SliceSampler(std::span<const std::int16_t>(), columns, rows)),
        m_pixels{.columns = columns,
                 .rows = rows,
                 .slices = std::vector<const std::int16_t*>(offsets.size()),
                 .offsets = std::move(offsets)} {}

  /// Lets go of the slices beyond [lowest, highest] and holds those within it that `elsewhere(k)`
  /// holds (a pointer to their values, or null); returns the others that have a file and are not
  /// held yet, each given memory to be read into (`slice`) and then told `nowHeld`.
  template <class Elsewhere>
  std::vector<int> place(const SliceStack& stack, int lowest, int highest,
                         const Elsewhere& elsewhere) {
    const auto pixels = static_cast<std::size_t>(m_columns) * m_rows;
    for (int k = 0; k < std::ssize(m_slices); ++k) {
      if (k >= lowest && k <= highest) continue;
      if (!m_slices[k].empty()) m_spare.push_back(std::exchange(m_slices[k], {}));
      if (m_pixels.slices[k]) hold(k, {});
    }
    std::vector<int> reading;
    for (int k = lowest; k <= highest; ++k) {
      if (m_pixels.slices[k] || !stack.slices[k].file) continue;
      if (const UnsetVector<std::int16_t>* lent = elsewhere(k)) {
        hold(k, *lent);
        continue;
      }
      reading.push_back(k);
      if (m_spare.empty()) {
        m_slices[k].resize(pixels + kLine);
      } else {
        m_slices[k] = std::move(m_spare.back());
        m_spare.pop_back();
      }
    }
    return reading;
  }
  /// Slice k's memory, from a line of the caches on: its pixel rows, 1 kB each in slices 512 wide,
  /// then start on lines too, so that the 512-bit loads of a tipped stack's rows each take one line
  /// rather than two (some 2 % of a tipped import's CPU time).
  std::span<std::int16_t> slice(int k) {
    std::int16_t* const first = m_slices[k].data();
    const std::size_t skipped = (-reinterpret_cast<std::uintptr_t>(first) % 64) / sizeof(*first);
    return {first + skipped, static_cast<std::size_t>(m_columns) * m_rows};
  }
  void nowHeld(int k) { hold(k, slice(k)); }

  const StackPixels& pixels() const { return m_pixels; }
  const std::vector<SliceSampler>& samplers() const { return m_samplers; }

 private:
  void hold(int k, std::span<const std::int16_t> values) {
    m_samplers[k] = SliceSampler(values, m_columns, m_rows);
    m_pixels.slices[k] = values.empty() ? nullptr : values.data();
  }

  /// A line of the caches in grey values, which each slice's memory holds beyond its pixels.
  static constexpr std::size_t kLine = 64 / sizeof(std::int16_t);

  int m_columns, m_rows;
  std::vector<UnsetVector<std::int16_t>> m_slices, m_spare;
  std::vector<SliceSampler> m_samplers;
  StackPixels m_pixels;
};
