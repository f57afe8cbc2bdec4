// A turned series is sampled anew along the patient's axes; where the processor has wider vectors,
// a row of the grid that lies in one slice takes four points at a time.

#include "volume/dicom/patient_axes.h"

#include <gmock/gmock.h>

#include <random>

namespace {

// The wider vectors give the portable path's values, voxel for voxel: rows inside the slice, across
// its edges and corners, beyond it, backwards, along a whole pixel and between, with the slice's
// offset, on grey values that reach both ends of the 16 bits.
TEST(TurnedSliceRows, WideVectorsGiveThePortableValues) {
  constexpr int kColumns = 23, kRows = 17;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> grey(-32768, 32767);
  std::vector<std::int16_t> pixels(kColumns * kRows);
  for (std::int16_t& pixel : pixels) pixel = static_cast<std::int16_t>(grey(random));
  std::uniform_real_distribution<double> start(-6, 28), along(-1.3, 1.3);
  struct Row {
    std::array<double, 2> c, step, offset;
  };
  std::vector<Row> rows = {
      {{0, 0}, {1, 0}, {0, 0}},                   // along the first row, on the pixels
      {{0, kRows - 1}, {1, 0}, {0, 0}},           // along the last, whose lower neighbours are air
      {{-3.5, 4.25}, {0.966, 0.259}, {0, 0}},     // turned by 15 degrees, into it and out
      {{30, 20}, {-0.7, -0.45}, {1.5, -2.25}},    // backwards from beyond a corner, offset
      {{-2, -2}, {0, 0}, {0, 0}},                 // at one point beyond it
      {{kColumns - 1.0, 3.5}, {0, 0.5}, {0, 0}},  // down the last column
  };
  for (int each = 0; each < 200; ++each) {
    rows.push_back({{start(random), start(random)},
                    {along(random), along(random)},
                    {along(random), along(random)}});
  }
  for (const Row& row : rows) {
    for (const int count : {1, 3, 4, 7, 40}) {
      std::vector<std::int16_t> wide(count), portable(count);
      sampleSliceRow(pixels, kColumns, kRows, wide.data(), count, row.c, row.step, row.offset);
      sampleSliceRow(pixels, kColumns, kRows, portable.data(), count, row.c, row.step, row.offset,
                     false);
      ASSERT_EQ(wide, portable) << "from (" << row.c[0] << ", " << row.c[1] << ") by ("
                                << row.step[0] << ", " << row.step[1] << "), " << count;
    }
  }
}

}  // namespace
