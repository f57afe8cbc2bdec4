#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

/// The rounded bilinear samples of one slice of `columns` x `rows` grey values (none: air) at
/// `count` points along a row of the grid that lies in it, the n-th at the slice's row and column
/// coordinates `c + n * step - offset`; air beyond the slice. The weights are whole 1/32768ths of
/// a pixel and the sums integers, so that a sample lies within one grey value of the exact one
/// wherever neighbouring pixels differ by less than 16384. With `wide`, the processor's wider
/// vectors take eight points at a time where it has them, giving the same values.
void sampleSliceRow(const std::vector<std::int16_t>& pixels, int columns, int rows,
                    std::int16_t* to, int count, std::array<double, 2> c,
                    std::array<double, 2> step, std::array<double, 2> offset, bool wide = true);

/// Slices of one size whose rows `sampleRows` samples at once, at the same points: the row of
/// the slice `slices[l]` into `to[l]`, with the values of `sampleSliceRow` of each slice alone.
/// Where the processor has the wider vectors, up to 16 slices are held side by side, pixel by
/// pixel, so that a sample takes each pixel of all of them at once; with `widest`, on the 512-bit
/// vectors where it has those.
class SlicesSideBySide {
 public:
  SlicesSideBySide(std::vector<const std::vector<std::int16_t>*> slices, int columns, int rows);

  void sampleRows(std::span<std::int16_t* const> to, int count, std::array<double, 2> c,
                  std::array<double, 2> step, std::array<double, 2> offset,
                  bool widest = true) const;

 private:
  std::vector<const std::vector<std::int16_t>*> m_slices;
  int m_columns, m_rows;
  std::vector<std::int16_t> m_interleaved;
};
