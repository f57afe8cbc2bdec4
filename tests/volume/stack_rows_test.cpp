// A grid's rows that do not lie in one slice sample two slices in doubles; where the processor has
// wider vectors, four, eight or sixteen points at a time, giving the same values.

#include "volume/dicom/stack_rows.h"

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tests/volume/vector_bodies.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/stack_column_tiles.h"

namespace {

using test::inEachVectorBody;
using test::skipWhereNoWidestVectors;

struct Stack {
  std::vector<std::vector<std::int16_t>> pixels;
  StackPixels held;
};

/// Slices of random grey values that reach both ends of the 16 bits, each offset sideways, and one
/// of them missing.
Stack randomStack(int columns, int rows, int count, std::mt19937& random) {
  std::uniform_int_distribution<int> grey(-32768, 32767);
  std::uniform_real_distribution<double> sideways(-1.7, 1.7);
  Stack stack;
  stack.pixels.resize(count);
  stack.held.columns = columns;
  stack.held.rows = rows;
  for (int k = 0; k < count; ++k) {
    if (k != 4) {
      stack.pixels[k].resize(static_cast<std::size_t>(columns) * rows);
      for (std::int16_t& pixel : stack.pixels[k]) pixel = static_cast<std::int16_t>(grey(random));
    }
    stack.held.slices.push_back(stack.pixels[k].empty() ? nullptr : stack.pixels[k].data());
    stack.held.offsets.push_back(k == 0
                                     ? std::array<double, 2>{0, 0}
                                     : std::array<double, 2>{sideways(random), sideways(random)});
  }
  return stack;
}

// Rows inside the slices, across their edges and corners, beyond them, backwards, along whole
// pixels and between, on a slice and between two, with a slice missing, from any first point.
TEST(StackRows, WideVectorsGiveThePortableValues) {
  constexpr int kColumns = 23, kRows = 17, kSlices = 7;
  std::mt19937 random(3);
  Stack stack = randomStack(kColumns, kRows, kSlices, random);
  // As a stack tipped about its rows: each slice shifted along its columns only, or by whole
  // pixels along its rows.
  Stack tipped = randomStack(kColumns, kRows, kSlices, random);
  for (int k = 0; k < kSlices; ++k) tipped.held.offsets[k][0] = std::round(k * 0.8 - 2);
  std::uniform_real_distribution<double> start(-6, 28), along(-1.3, 1.3), slice(-1, kSlices);
  struct Row {
    std::array<double, 3> c, step;
  };
  std::vector<Row> rows = {
      {{0, 3, 1.5}, {1, 0, 0}},                // along the rows of pixels, between two slices
      {{-2.5, kRows - 1, 2.25}, {1, 0, 0}},    // along the last, whose lower neighbours are air
      {{-3.5, 4.25, 0.5}, {0.966, 0.259, 0}},  // turned in the slices, into them and out
      {{3, 2, -0.5}, {0.25, 0.5, 0.25}},       // up through the slices, on each and between
      {{20, 15, 7.5}, {-0.7, -0.4, -0.35}},    // down from beyond the last slice
      {{5, 5, 3}, {0.1, 0.1, 0.5}},            // through the missing slice
      {{-3, 2.5, 1.5}, {1, 0, 0}},             // from a whole pixel, in from the air and out
      {{4, 0, 0.75}, {1, 0, 0}},               // on the first row of pixels
      {{1, kRows - 1.5, 2.5}, {1, 0, 0}},      // between the last two
      {{-40, 7.25, 5.5}, {1, 0, 0}},           // far beyond, and beside the missing slice
      {{7, 3.5, 3.5}, {-1, 0, 0}},             // backwards
      // Within the slack before the first slice and beyond the last, where each takes that slice
      {{2, 3.5, -5e-7}, {1, 0.1, -1e-9}},
      {{2, 3.5, kSlices - 1 + 5e-7}, {1, 0.1, 1e-9}},
  };
  for (int each = 0; each < 300; ++each) {
    const bool inALayer = each % 2 == 0;
    rows.push_back({{start(random), start(random), slice(random)},
                    {along(random), along(random), inALayer ? 0 : along(random) / 3}});
    // From whole pixels along the rows, ending anywhere in a group of four points.
    if (each % 3 == 0) {
      rows.push_back({{std::round(start(random)), start(random), slice(random)}, {1, 0, 0}});
    }
  }
  for (const Row& row : rows) {
    for (const int end : {1, 3, 4, 7, 40}) {
      for (const Stack* each : {&stack, &tipped}) {
        for (const int from : {0, end / 3}) {
          const auto sample = [&](bool wide) {
            std::vector<std::int16_t> to(end, 0);
            if (row.step[2] == 0) {
              const int below = std::clamp(static_cast<int>(std::floor(row.c[2])), 0, kSlices - 2);
              const double t = std::clamp(row.c[2] - below, 0.0, 1.0);
              sampleRowBetweenSlices(each->held, below, t, to.data(), from, end, row.c, row.step,
                                     wide);
            } else {
              sampleRowAcrossSlices(each->held, to.data(), from, end, row.c, row.step, wide);
            }
            return to;
          };
          const std::vector<std::int16_t> portable = sample(false);
          ASSERT_NO_FATAL_FAILURE(inEachVectorBody([&](const std::string& body) {
            ASSERT_EQ(sample(true), portable)
                << body << " from (" << row.c[0] << ", " << row.c[1] << ", " << row.c[2] << ") by ("
                << row.step[0] << ", " << row.step[1] << ", " << row.step[2] << "), points " << from
                << " to " << end;
          }));
        }
      }
    }
  }
}

// A layer's run of rows that keep their slice coordinate, as a tipped stack's grid has them, gets
// each row's samples between its two slices, air before the first slice and beyond the last, on
// whole pixels or between them, and stops at each row that lies in a slice, which the caller takes.
// Where no row lies in one, a run crosses several slices, whose columns lie apart, one of them off
// the whole pixels; and where the rows also move along the columns, half a pixel a row, their first
// points lie on whole pixels and between them in turn.
TEST(StackRows, ALayersRowsGetTheSamplesOfEachRowAndStopOnASlice) {
  constexpr int kColumns = 37, kRows = 19, kSlices = 7;
  constexpr std::int16_t kTakenByTheCaller = 12345;
  std::mt19937 random(13);
  Stack stack = randomStack(kColumns, kRows, kSlices, random);
  for (int k = 0; k < kSlices; ++k) stack.held.offsets[k][0] = std::round(k * 0.8 - 2);
  // Slice 4 is missing: the one off the whole pixels is one that is held.
  stack.held.offsets[2][0] += 0.5;
  StackCoordinates coordinates;
  coordinates.atFirst = {-3, -2.5, -1.25};
  const int rows = 44;
  // A quarter of a slice a row and a slice a layer, so that every fourth row lies on one; then
  // three tenths, so that none does.
  for (const auto& [perRow, sideways] : {std::pair{0.25, 0.0}, {0.3, 0.0}, {0.3, 0.5}}) {
    coordinates.perIndex = {{{1, 0, 0}, {sideways, 0.97, perRow}, {0, -0.25, 1}}};
    for (const double along : {0.0, 0.3}) {
      coordinates.atFirst[0] = -3 + along;  // on whole pixels, then between them
      for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(testing::Message() << perRow << " and " << sideways << " a row, " << along
                                        << " along, layer " << k);
        std::vector<std::int16_t> expected(rows * kColumns);
        for (int j = 0; j < rows; ++j) {
          std::int16_t* to = expected.data() + j * kColumns;
          const std::array<double, 3> c = coordinates.at(0, j, k);
          const int below = std::clamp(static_cast<int>(std::floor(c[2])), 0, kSlices - 2);
          const double t = std::clamp(c[2] - below, 0.0, 1.0);
          if (c[2] < -StackPixels::kSliceSlack || c[2] > kSlices - 1 + StackPixels::kSliceSlack) {
            std::fill(to, to + kColumns, kAirGrey);
          } else if (t == 0 || t == 1) {
            std::fill(to, to + kColumns, kTakenByTheCaller);
          } else {
            sampleRowBetweenSlices(stack.held, below, t, to, 0, kColumns, c,
                                   coordinates.perIndex[0], false);
          }
        }
        const auto check = [&](bool wide, const std::string& body) {
          std::vector<std::int16_t> layer(rows * kColumns, 0);
          int stops = 0;
          for (int j = 0; j < rows; ++j, ++stops) {
            j = sampleRowsBetweenSlices(stack.held, coordinates, layer.data(), kColumns, k, j, rows,
                                        1e-11, wide);
            if (j == rows) break;
            std::fill_n(layer.data() + j * kColumns, kColumns, kTakenByTheCaller);
          }
          EXPECT_EQ(layer, expected) << body;
          EXPECT_GE(stops, perRow == 0.25 ? 6 : 0);
        };
        inEachVectorBody([&](const std::string& body) { check(true, body); });
        check(false, "portable");
      }
    }
  }
}

// On places of whole quarters, where every product and sum is exact, a sample is the trilinear
// value rounded half away from zero: air beyond a slice and for a missing one, a point on a slice
// takes that slice alone, and points beyond the first or the last slice are air. Rows along whole
// pixels, taken sixteen points at a time where the processor can, meet halves all along.
TEST(StackRows, QuarterPlacesGiveTheTrilinearValueRounded) {
  constexpr int kColumns = 40, kRows = 6, kSlices = 6;
  std::mt19937 random(7);
  Stack stack = randomStack(kColumns, kRows, kSlices, random);
  std::uniform_int_distribution<int> grey(-1024, 3071);
  for (auto& slice : stack.pixels)
    for (std::int16_t& pixel : slice) pixel = static_cast<std::int16_t>(grey(random));
  // Whole columns apart but for the last slice, and half a row apart by turns.
  for (int k = 0; k < kSlices; ++k) {
    stack.held.offsets[k] = {k == 5 ? 0.25 : -1.0 * (k % 3), -0.5 * (k % 2)};
  }
  const auto pixel = [&](int k, int i, int j) -> double {
    const auto& slice = stack.pixels[k];
    const bool inside = !slice.empty() && i >= 0 && i < kColumns && j >= 0 && j < kRows;
    return inside ? slice[j * kColumns + i] : kAirGrey;
  };
  const auto bilinear = [&](int k, double u, double v) {
    u -= stack.held.offsets[k][0], v -= stack.held.offsets[k][1];
    if (stack.pixels[k].empty() || u <= -1 || v <= -1 || u >= kColumns || v >= kRows) {
      return double{kAirGrey};
    }
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    const double fu = u - i, fv = v - j;
    return (pixel(k, i, j) * (1 - fu) + pixel(k, i + 1, j) * fu) * (1 - fv) +
           (pixel(k, i, j + 1) * (1 - fu) + pixel(k, i + 1, j + 1) * fu) * fv;
  };
  const auto expected = [&](double u, double v, double s) {
    if (s < 0 || s > kSlices - 1) return std::round(double{kAirGrey});
    const int below = std::min(static_cast<int>(std::floor(s)), kSlices - 2);
    const double t = s - below;
    if (t == 0) return std::round(bilinear(below, u, v));
    if (t == 1) return std::round(bilinear(below + 1, u, v));
    return std::round(bilinear(below, u, v) * (1 - t) + bilinear(below + 1, u, v) * t);
  };
  struct Row {
    std::array<double, 3> c, step;
  };
  const std::vector<Row> rows = {
      {{-1.75, 0.25, -0.5}, {0.5, 0.25, 0.25}},  // up through every slice, in from the air and out
      {{41.5, 6.25, 6}, {-0.25, -0.25, -0.25}},  // down from beyond the last corner
      {{2, -1.5, 2.75}, {0, 0.25, -0.125}},      // down a column, across the missing slice
      {{-1, 2.5, 1.5}, {0.25, 0, 0}},            // along a row between two slices
      {{-1, 3.75, 4.25}, {0.25, 0, 0}},          // beside the missing slice
      // Along whole pixels: past both ends of the rows, a slice's first row under air above,
      // its last over air under and another beyond its rows, and beside the missing slice.
      {{-3, 1.25, 0.5}, {1, 0, 0}},
      {{-1, -0.75, 1.5}, {1, 0, 0}},
      {{0, 5.75, 2.25}, {1, 0, 0}},
      {{-2, 2.25, 3.5}, {1, 0, 0}},
  };
  for (const Row& row : rows) {
    for (const bool wide : {true, false}) {
      constexpr int kCount = 48;
      std::vector<std::int16_t> samples(kCount);
      if (row.step[2] == 0) {
        const int below = static_cast<int>(std::floor(row.c[2]));
        sampleRowBetweenSlices(stack.held, below, row.c[2] - below, samples.data(), 0, kCount,
                               row.c, row.step, wide);
      } else {
        sampleRowAcrossSlices(stack.held, samples.data(), 0, kCount, row.c, row.step, wide);
      }
      for (int n = 0; n < kCount; ++n) {
        const double u = row.c[0] + n * row.step[0], v = row.c[1] + n * row.step[1];
        const double s = row.c[2] + n * row.step[2];
        ASSERT_EQ(samples[n], expected(u, v, s))
            << "at (" << u << ", " << v << ", " << s << ")" << (wide ? ", wide" : ", portable");
      }
    }
  }
}

/// The voxels of a block of a grid, row by row, sampled portably.
std::vector<std::int16_t> rowsOfBlock(const Stack& stack, const StackCoordinates& coordinates,
                                      const std::array<int, 3>& size,
                                      const std::array<int, 3>& from,
                                      const std::array<int, 3>& end) {
  std::vector<std::int16_t> rows(static_cast<std::size_t>(size[0]) * size[1] * size[2], 0);
  for (int k = from[2]; k < end[2]; ++k) {
    for (int j = from[1]; j < end[1]; ++j) {
      sampleRowAcrossSlices(stack.held, rows.data() + (k * size[1] + j) * size[0], from[0], end[0],
                            coordinates.at(0, j, k), coordinates.perIndex[0], false);
    }
  }
  return rows;
}

/// Walks the block along each axis with each body and expects the voxels of its rows.
void expectBlockAlongEachAxis(const Stack& stack, const StackCoordinates& coordinates,
                              const std::array<int, 3>& size, const std::array<int, 3>& from,
                              const std::array<int, 3>& end,
                              const std::vector<std::int16_t>& rows) {
  for (const int along : {0, 1, 2}) {
    const auto check = [&](bool wide, const std::string& body) {
      std::vector<std::int16_t> block(rows.size(), 0);
      sampleBlockAcrossSlices(stack.held, coordinates, {block.data(), size}, from, end, along,
                              wide);
      ASSERT_EQ(block, rows) << "along " << along << ", " << body;
    };
    ASSERT_NO_FATAL_FAILURE(inEachVectorBody([&](const std::string& body) { check(true, body); }));
    ASSERT_NO_FATAL_FAILURE(check(false, "portable"));
  }
}

// A block of a grid whose rows cross the slices, walked along any of its axes, wide or portable,
// gets the voxels of its rows, each voxel in its place; air where the grid leaves the stack.
TEST(StackRows, ABlockWalkedAlongAnyAxisGetsTheValuesOfItsRows) {
  constexpr int kColumns = 21, kRows = 18, kSlices = 9;
  std::mt19937 random(13);
  const Stack stack = randomStack(kColumns, kRows, kSlices, random);
  // The grid's axes turned against the stack's, its first voxel beyond a corner of the stack.
  const StackCoordinates coordinates{
      {-3.3, 9.2, 22.3},
      {{{0.19, -0.599, -0.778}, {-0.163, 0.762, -0.627}, {0.968, 0.246, 0.048}}}};
  const std::array<int, 3> size{27, 30, 23};
  const std::size_t count = static_cast<std::size_t>(size[0]) * size[1] * size[2];
  const std::array<int, 3> from{2, 1, 3}, end{size[0] - 1, size[1] - 2, size[2]};
  const std::vector<std::int16_t> rows = rowsOfBlock(stack, coordinates, size, from, end);
  ASSERT_NE(std::ranges::count(rows, kAirGrey), 0);
  ASSERT_GT(std::ranges::count_if(rows, [](std::int16_t v) { return v != kAirGrey && v != 0; }),
            static_cast<std::ptrdiff_t>(count / 10));
  expectBlockAlongEachAxis(stack, coordinates, size, from, end, rows);
  // Walked along the axis 1 or 2 in two pieces, each row cut at its own place (before its first
  // voxel, after its last, or anywhere between), the other axis's rows whole: the first piece
  // writes only its own voxels.
  std::uniform_int_distribution<int> cut(from[0], end[0]);
  for (const int along : {1, 2}) {
    const int other = 3 - along;
    std::vector<std::array<int, 2>> before, after;
    for (int m = from[other]; m < end[other]; ++m) {
      const int at = m % 5 == 0 ? from[0] : m % 5 == 1 ? end[0] : cut(random);
      before.push_back({from[0], at});
      after.push_back({at, end[0]});
    }
    std::vector<std::int16_t> block(count, 0), firstPiece = rows;
    for (int k = from[2]; k < end[2]; ++k) {
      for (int j = from[1]; j < end[1]; ++j) {
        const int at = before[(other == 1 ? j : k) - from[other]][1];
        std::fill_n(firstPiece.begin() + (k * size[1] + j) * size[0] + at, end[0] - at, 0);
      }
    }
    sampleBlockAcrossSlices(stack.held, coordinates, {block.data(), size}, from, end, along, true,
                            before);
    ASSERT_EQ(block, firstPiece) << "along " << along << ", the first piece";
    sampleBlockAcrossSlices(stack.held, coordinates, {block.data(), size}, from, end, along, true,
                            after);
    ASSERT_EQ(block, rows) << "along " << along << " in two pieces";
  }
  skipWhereNoWidestVectors();
}

// Columns whose points lie on the first and the last slice, or within the slack before the first
// and beyond the last, take those slices' values, as their rows do, and those beyond the slack air.
// The grid's steps are eighths and sixteenths of a slice, so that its points meet the slices
// exactly, then moved by a hair either way.
TEST(StackRows, ABlocksColumnsOnTheFirstAndTheLastSliceTakeTheirValues) {
  constexpr int kColumns = 21, kRows = 18, kSlices = 9;
  std::mt19937 random(19);
  const Stack stack = randomStack(kColumns, kRows, kSlices, random);
  const std::array<int, 3> size{27, 30, 23}, from{0, 0, 0};
  for (const double hair : {0.0, 5e-7, -5e-7}) {
    SCOPED_TRACE(testing::Message() << "moved by " << hair << " of a slice");
    const StackCoordinates coordinates{
        {-1, 0.5, -1 + hair}, {{{0.5, 0.25, 0.25}, {-0.25, 0.5, -0.0625}, {0.125, 0.125, 0.125}}}};
    const std::vector<std::int16_t> rows = rowsOfBlock(stack, coordinates, size, from, size);
    expectBlockAlongEachAxis(stack, coordinates, size, from, size, rows);
  }
  skipWhereNoWidestVectors();
}

/// Copies of a stack's slices, each between pages that cannot be read, its first pixel at the
/// start of a page or its last at the end of one: a read beyond the slice stops the test.
class FencedSlices {
 public:
  FencedSlices(const StackPixels& stack, bool atEnd) : m_held(stack) {
    const std::size_t bytes = sizeof(std::int16_t) * stack.columns * stack.rows;
    m_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    m_pages = (bytes + m_page - 1) / m_page;
    for (const std::int16_t*& slice : m_held.slices) {
      if (!slice) continue;
      void* mapped =
          mmap(nullptr, (m_pages + 2) * m_page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      EXPECT_NE(mapped, MAP_FAILED);
      char* const first = static_cast<char*>(mapped) + m_page;
      mprotect(first, m_pages * m_page, PROT_READ | PROT_WRITE);
      char* const to = atEnd ? first + m_pages * m_page - bytes : first;
      std::memcpy(to, slice, bytes);
      slice = reinterpret_cast<const std::int16_t*>(to);
      m_mapped.push_back(mapped);
    }
  }
  ~FencedSlices() {
    for (void* mapped : m_mapped) munmap(mapped, (m_pages + 2) * m_page);
  }
  FencedSlices(const FencedSlices&) = delete;
  FencedSlices& operator=(const FencedSlices&) = delete;

  StackPixels& held() { return m_held; }

 private:
  StackPixels m_held;
  std::size_t m_page = 0, m_pages = 0;
  std::vector<void*> m_mapped;
};

/// Samples `size` voxels of a grid at `coordinates` in tiles, holding only the slices asked for,
/// each slice fenced, and checks them against the grid's rows sampled portably with every slice
/// held.
void expectTiledRows(const Stack& stack, const StackCoordinates& coordinates,
                     const std::array<int, 3>& size) {
  const std::size_t count = static_cast<std::size_t>(size[0]) * size[1] * size[2];
  std::vector<std::int16_t> rows(count, 0);
  for (int k = 0; k < size[2]; ++k) {
    for (int j = 0; j < size[1]; ++j) {
      sampleRowAcrossSlices(stack.held, rows.data() + (k * size[1] + j) * size[0], 0, size[0],
                            coordinates.at(0, j, k), coordinates.perIndex[0], false);
    }
  }
  ASSERT_GT(std::ranges::count(rows, kAirGrey), static_cast<std::ptrdiff_t>(count / 10));
  ASSERT_GT(std::ranges::count_if(rows, [](std::int16_t v) { return v != kAirGrey; }),
            static_cast<std::ptrdiff_t>(count / 10));

  // Each vector body reads within the slices: on a processor with the 512-bit vectors the
  // 256-bit columns take only what those leave, unless held back.
  inEachVectorBody([&](const std::string& vectors) {
    SCOPED_TRACE(vectors);
    for (const bool atEnd : {false, true}) {
      SCOPED_TRACE(atEnd ? "each slice's last pixel before a fence" : "its first after one");
      FencedSlices fenced(stack.held, atEnd);
      StackPixels& pixels = fenced.held();
      const int slices = static_cast<int>(pixels.slices.size());
      const std::vector<const std::int16_t*> all = pixels.slices;
      std::vector<std::array<int, 2>> held;
      // Beside the tiles of the band before, whose slices it leaves as they are.
      const auto hold = [&](int lowest, int highest) {
        held.push_back({lowest, highest});
        for (int k = 0; k < slices; ++k) {
          const std::int16_t* const slice = k >= lowest && k <= highest ? all[k] : nullptr;
          if (pixels.slices[k] != slice) pixels.slices[k] = slice;
        }
      };
      std::vector<std::int16_t> grid(count, 0);
      if (!sampleColumnsInTiles(pixels, coordinates, {grid.data(), size}, hold, [](int) {})) {
        GTEST_SKIP() << "no wider vectors";
      }
      ASSERT_EQ(grid, rows);
      ASSERT_GT(held.size(), 1u);
      for (std::size_t b = 1; b < held.size(); ++b) EXPECT_GE(held[b][0], held[b - 1][0]);
      EXPECT_GT(held.front()[1], 0);
      EXPECT_LT(held.front()[1], slices - 1);
    }
  });
}

// The rows of a tipped stack on whole pixels, blended a whole group of points at a time, read
// within each slice: its first pixel just after a fence and its last just before one, the rows
// through the first and the last pixel rows, the slices set apart by whole columns either way,
// the rows from any column.
TEST(StackRows, RowsOnWholePixelsReadWithinTheSlices) {
  constexpr int kColumns = 71, kRows = 5, kSlices = 3;
  std::mt19937 random(17);
  Stack stack = randomStack(kColumns, kRows, kSlices, random);
  stack.held.offsets = {{{0, 0}, {-3, 0.25}, {2, -0.5}}};
  for (const bool atEnd : {false, true}) {
    FencedSlices fenced(stack.held, atEnd);
    // From each column, so that the points on both slices end anywhere in a group.
    for (double u = -5; u <= 40; ++u) {
      for (const double v : {-0.75, 0.0, 0.5, kRows - 1.5, kRows - 1.0}) {
        for (const double s : {0.3, 1.6}) {
          const int below = static_cast<int>(s);
          const std::array<double, 3> c{u, v, s}, step{1, 0, 0};
          std::vector<std::int16_t> portable(kColumns);
          sampleRowBetweenSlices(stack.held, below, s - below, portable.data(), 0, kColumns, c,
                                 step, false);
          ASSERT_NO_FATAL_FAILURE(inEachVectorBody([&](const std::string& body) {
            std::vector<std::int16_t> wide(kColumns);
            sampleRowBetweenSlices(fenced.held(), below, s - below, wide.data(), 0, kColumns, c,
                                   step);
            ASSERT_EQ(wide, portable) << body << (atEnd ? ", fenced after" : ", fenced before")
                                      << " from (" << u << ", " << v << ", " << s << ")";
          }));
        }
      }
    }
  }
}

// A row on whole pixels is taken in integers where no sample lies near a half, and in doubles
// where one may: samples a hair either side of a half, and pixels at both ends of the 16 bits,
// still round as the doubles do.
TEST(StackRows, RowsOnWholePixelsRoundAsTheDoublesNearAHalf) {
  constexpr int kColumns = 80, kRows = 3;
  std::mt19937 random(11);
  Stack stack = randomStack(kColumns, kRows, 2, random);
  stack.held.offsets[1] = {0, 0};
  std::uniform_int_distribution<int> grey(-32768, 32767), offset(-40, 40);
  std::uniform_real_distribution<double> fraction(0, 1);
  std::vector<std::int16_t>&lower = stack.pixels[0], &upper = stack.pixels[1];
  const auto compare = [&](double v, double t, const char* what) {
    std::vector<std::int16_t> portable(kColumns);
    const std::array<double, 3> c{0, v, 0.5}, step{1, 0, 0};
    sampleRowBetweenSlices(stack.held, 0, t, portable.data(), 0, kColumns, c, step, false);
    ASSERT_NO_FATAL_FAILURE(inEachVectorBody([&](const std::string& body) {
      std::vector<std::int16_t> wide(kColumns);
      sampleRowBetweenSlices(stack.held, 0, t, wide.data(), 0, kColumns, c, step);
      ASSERT_EQ(wide, portable) << body << ", " << what << " at row " << v << ", " << t
                                << " of the way up";
    }));
  };
  // The lower slice's sample is a whole value and a half, and a small share of the upper's moves
  // it by about that share times their difference, up or down.
  for (const double share : {1e-15, 1e-12, 1e-9, 1e-7, 1e-6, 3e-6, 1e-5, 3e-5, 1e-4, 3e-4, 1e-3}) {
    for (int i = 0; i < kColumns; ++i) {
      const int x = std::clamp(grey(random), -32768, 32766);
      lower[i] = static_cast<std::int16_t>(x),
      lower[kColumns + i] = static_cast<std::int16_t>(x + 1);
      upper[i] = upper[kColumns + i] =
          static_cast<std::int16_t>(std::clamp(x + offset(random) * (i % 4 + 1), -32768, 32767));
    }
    compare(0.5, share, "near a half");
    // On the lower slice's row, the weight of its pixels all but one.
    compare(0, share, "near the lower slice's row");
  }
  // Any weights, with the pixels at the ends of the 16 bits or anywhere between.
  for (int each = 0; each < 400; ++each) {
    for (auto* slice : {&lower, &upper}) {
      for (std::int16_t& pixel : *slice) {
        const int kind = each % 4;
        pixel = static_cast<std::int16_t>(kind == 0   ? (grey(random) < 0 ? -32768 : 32767)
                                          : kind == 1 ? -32768
                                                      : grey(random));
      }
    }
    compare(fraction(random) * (kRows - 1), fraction(random), "any weights");
    // Beyond the two slices, as a caller may reckon a share outside them.
    if (each % 8 == 0) compare(fraction(random), 3 * fraction(random) - 1, "beyond the slices");
  }
  // Pixels near the ends of the 16 bits, where the integers' blend lies a unit of 2^-15 or two
  // from a half (the first four) and, where the weights' rounding errs the same way for each pixel,
  // three to five units from the exact blend: with a margin of 3 units about a half it would round
  // the last four samples the wrong way, but the doubles take them. The upper slice lies a
  // fraction of a row from the lower.
  const struct {
    double row, upperOffset, t;
    std::array<int, 4> pixels;  // the lower slice's two rows, then the upper's
  } worst[] = {
      {0x1.07f973efe4434p-1,
       0x1.b0db403d09dfp-4,
       0x1.7e9f2fbb0c5abp-3,
       {-32765, 32764, -32765, 32766}},
      {0x1.28ebc394ead73p-1,
       -0x1.331f82cae34dcp-3,
       0x1.2396a8f3c5e0cp-4,
       {32764, -32765, -32766, 32766}},
      {0x1.ef03b38562f25p-1,
       0x1.8cb28b3abc148p-3,
       0x1.cfec114714da5p-1,
       {32764, -32768, -32766, 32764}},
      {0x1.9916df2de7b39p-3,
       -0x1.4292291975614p-5,
       0x1.38d7fe4a2969p-1,
       {-32767, 32767, -32766, -32766}},
      {0x1.468b5091822d2p-3,
       -0x1.efed5364d211cp-4,
       0x1.93b8081174296p-5,
       {32767, 32732, -32765, -32739}},
      {0x1.f6b707d42d2d1p-4,
       -0x1.4eee6fb5b6fb8p-2,
       0x1.1c3576012e731p-2,
       {-32738, 32750, 32744, 32731}},
      {0x1.02ba8ac85267fp-3,
       -0x1.a19aa7c5d7b9ap-1,
       0x1.aeaecc421cf83p-1,
       {-32748, -32729, -32747, 32740}},
      {0x1.de2a405356c75p-3,
       0x1.559082a0c16d8p-6,
       0x1.c4531d05ab0cbp-4,
       {-32737, 32736, -32747, -32741}},
  };
  for (const auto& [row, upperOffset, t, pixels] : worst) {
    stack.held.offsets[1] = {0, upperOffset};
    for (int i = 0; i < kColumns; ++i) {
      lower[i] = static_cast<std::int16_t>(pixels[0]);
      lower[kColumns + i] = static_cast<std::int16_t>(pixels[1]);
      upper[i] = static_cast<std::int16_t>(pixels[2]);
      upper[kColumns + i] = static_cast<std::int16_t>(pixels[3]);
    }
    compare(row, t, "where the integers err most");
  }
}

// A row on whole pixels gets, at every point, the blend of its four pixels in doubles rounded,
// as a plain loop reckons it here apart from the system's own sampling: on the slices and a hair
// off them, on a pixel row and halfway between two, with pixels at the ends of the 16 bits, one
// slice missing, rows of any length from any point, the upper slice set apart by whole columns.
TEST(StackRows, RowsOnWholePixelsGetTheirPixelsBlendedInDoubles) {
  constexpr int kColumns = 100, kRows = 4;
  std::mt19937 random(23);
  Stack stack = randomStack(kColumns, kRows, 2, random);
  std::uniform_int_distribution<int> grey(-32768, 32767);
  std::uniform_real_distribution<double> fraction(0, 1);
  const auto expected = [&](int from, int end, double v, double t) {
    std::vector<std::int16_t> to(end, 0);
    for (int n = from; n < end; ++n) {
      double sample[2];
      for (int k = 0; k < 2; ++k) {
        const double u = n - stack.held.offsets[k][0], w = v - stack.held.offsets[k][1];
        const std::int16_t* pixels = stack.held.slices[k];
        sample[k] = kAirGrey;
        if (!pixels || !(u > -1 && u < kColumns && w > -1 && w < kRows)) continue;
        const int i = static_cast<int>(u), j = static_cast<int>(std::floor(w));
        const auto pixel = [&](int j) {
          return j >= 0 && j < kRows ? static_cast<double>(pixels[j * kColumns + i])
                                     : double{kAirGrey};
        };
        sample[k] = pixel(j) + (w - j) * (pixel(j + 1) - pixel(j));
      }
      const double blend = std::round(sample[0] + t * (sample[1] - sample[0]));
      to[n] = static_cast<std::int16_t>(std::clamp(blend, -32768.0, 32767.0));
    }
    return to;
  };
  for (int pattern = 0; pattern < 6; ++pattern) {
    for (int k = 0; k < 2; ++k) {
      int index = 0;
      for (std::int16_t& pixel : stack.pixels[k]) {
        const int kind = (pattern + k + index++) % 3;
        pixel = static_cast<std::int16_t>(pattern < 2   ? (pattern == 0 ? -32768 : 32767)
                                          : pattern < 4 ? (kind == 0   ? -32768
                                                           : kind == 1 ? 32767
                                                                       : grey(random))
                                                        : grey(random));
      }
    }
    // The last pattern with the upper slice missing: it is air.
    stack.held.slices[1] = pattern == 5 ? nullptr : stack.pixels[1].data();
    for (const double upperColumn : {0.0, -3.0, 37.0}) {
      stack.held.offsets[1] = {upperColumn, pattern % 2 ? 0.0 : 0.25};
      for (const double v : {0.0, 0.5, 1.0, kRows - 1.0, -0.5, fraction(random) * kRows}) {
        for (const double t : {0.0, 0x1p-40, 0x1p-20, 0.5, fraction(random), 1 - 0x1p-40, 1.0}) {
          for (const int end : {1, 5, 16, 31, 32, 33, 47, 64, 65, 99, kColumns}) {
            for (const int from : {0, 3}) {
              if (from >= end) continue;
              const std::array<double, 3> c{0, v, t}, step{1, 0, 0};
              const std::vector<std::int16_t> want = expected(from, end, v, t);
              const auto sampled = [&](bool wide) {
                std::vector<std::int16_t> to(end, 0);
                sampleRowBetweenSlices(stack.held, 0, t, to.data(), from, end, c, step, wide);
                return to;
              };
              const auto where = [&] {
                return ::testing::Message() << "pattern " << pattern << ", upper slice at column "
                                            << upperColumn << ", row " << v << ", " << t
                                            << " of the way up, points " << from << " to " << end;
              };
              ASSERT_EQ(sampled(false), want) << "portable, " << where();
              ASSERT_NO_FATAL_FAILURE(inEachVectorBody([&](const std::string& body) {
                ASSERT_EQ(sampled(true), want) << body << ", " << where();
              }));
            }
          }
        }
      }
    }
  }
}

// A slanted stack's grid taken in tiles gets the voxels of its rows, air beyond the stack; the
// slices it holds band by band, the others let go, are all it takes, and the bands rise. No read
// leaves a slice, where a column runs out of it between two slices. Tiles are 32 columns and 64
// layers: the grids take two or more across their rows and their layers.
TEST(StackRows, ATiledGridGetsTheValuesOfItsRowsFromTheSlicesItHolds) {
  constexpr int kColumns = 70, kRows = 20, kSlices = 80;
  std::mt19937 random(17);
  {
    SCOPED_TRACE("turned by 90 degrees about (1, -2, 0.5), as the slanted series are");
    Stack stack = randomStack(kColumns, kRows, kSlices, random);
    const double x = 1 / std::sqrt(5.25), y = -2 / std::sqrt(5.25), z = 0.5 / std::sqrt(5.25);
    const double axes[3][3] = {{x * x, y * x + z, z * x - y},
                               {x * y - z, y * y, z * y + x},
                               {x * z + y, y * z - x, z * z}};
    const double counts[3] = {kColumns - 1, kRows - 1, kSlices - 1};
    StackCoordinates coordinates;
    std::array<int, 3> size{};
    for (int g = 0; g < 3; ++g) {
      double low = 0, high = 0;
      for (int a = 0; a < 3; ++a) {
        low += std::min(0.0, counts[a] * axes[a][g]);
        high += std::max(0.0, counts[a] * axes[a][g]);
      }
      // A few voxels of air about the stack.
      size[g] = static_cast<int>(high - low) + 6;
      for (int a = 0; a < 3; ++a) {
        coordinates.atFirst[a] += (std::floor(low) - 2.3) * axes[a][g];
        coordinates.perIndex[g][a] = axes[a][g];
      }
    }
    ASSERT_GT(size[0], 32);
    ASSERT_GT(size[2], 64);
    expectTiledRows(stack, coordinates, size);
  }
  {
    SCOPED_TRACE("on whole quarters: points on slices, on pixels' edges and halfway between greys");
    Stack stack = randomStack(kColumns, kRows, kSlices, random);
    for (int k = 0; k < kSlices; ++k) stack.held.offsets[k] = {0.25 * (k % 3), -0.5 * (k % 2)};
    const StackCoordinates coordinates{
        {-6, -4, 60}, {{{0.25, -0.25, -0.75}, {-0.25, 0.5, -0.5}, {0.75, 0.25, 0.125}}}};
    expectTiledRows(stack, coordinates, {80, 60, 110});
  }
  {
    SCOPED_TRACE("leaving the slices across their first row between two slices");
    Stack stack = randomStack(kColumns, kRows, kSlices, random);
    const StackCoordinates coordinates{
        {-6, 30, 60}, {{{0.25, 0.25, -0.75}, {0.25, -0.5, -0.5}, {0.25, -0.75, 0.125}}}};
    expectTiledRows(stack, coordinates, {80, 60, 110});
  }
}

}  // namespace
