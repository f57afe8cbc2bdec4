// A turned series is sampled anew along the patient's axes; where the processor has wider vectors,
// a row of the grid that lies in one slice takes eight points at a time.

#include "volume/dicom/patient_axes.h"

#include <gmock/gmock.h>
#include <vtkImageData.h>
#include <vtkImageInterpolator.h>
#include <vtkNew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>

#include "kernel/base/parallel.h"
#include "tests/support/python.h"
#include "tests/support/test_files.h"
#include "tests/volume/vector_bodies.h"
#include "volume/dicom/dicom_file.h"
#include "volume/dicom/pixels.h"
#include "volume/dicom/slice_sampler.h"
#include "volume/voxels.h"

namespace {

struct Row {
  std::array<double, 2> c, step, offset;
};

// Rows inside a slice of `columns` x `rows`, across its edges and corners, beyond it, backwards,
// along a whole pixel and between, with the slice's offset, and random ones.
std::vector<Row> rowsAbout(int columns, int rows, std::mt19937& random) {
  std::uniform_real_distribution<double> start(-6, columns + 5), along(-1.3, 1.3);
  std::vector<Row> tried = {
      {{0, 0}, {1, 0}, {0, 0}},                  // along the first row, on the pixels
      {{0, rows - 1.0}, {1, 0}, {0, 0}},         // along the last, whose lower neighbours are air
      {{-3.5, 4.25}, {0.966, 0.259}, {0, 0}},    // turned by 15 degrees, into it and out
      {{30, 20}, {-0.7, -0.45}, {1.5, -2.25}},   // backwards from beyond a corner, offset
      {{-2, -2}, {0, 0}, {0, 0}},                // at one point beyond it
      {{columns - 1.0, 3.5}, {0, 0.5}, {0, 0}},  // down the last column
      {{0.5, 1}, {0.25, 0.5}, {0, 0}},           // on quarters of a pixel
      {{-1e7, 2}, {3e6, 0.25}, {0, 0}},          // points far apart
      {{2, -1e4}, {0.25, 5000.5}, {0, 0}},       // and less so
  };
  for (int each = 0; each < 200; ++each) {
    tried.push_back({{start(random), start(random)},
                     {along(random), along(random)},
                     {along(random), along(random)}});
  }
  return tried;
}

std::vector<std::int16_t> randomGreys(std::size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> grey(-32768, 32767);
  std::vector<std::int16_t> pixels(count);
  for (std::int16_t& pixel : pixels) pixel = static_cast<std::int16_t>(grey(random));
  return pixels;
}

// The wider vectors give the portable path's values, voxel for voxel, on grey values that reach
// both ends of the 16 bits.
TEST(TurnedSliceRows, WideVectorsGiveThePortableValues) {
  constexpr int kColumns = 23, kRows = 17;
  std::mt19937 random(5);
  const std::vector<std::int16_t> pixels = randomGreys(kColumns * kRows, random);
  for (const Row& row : rowsAbout(kColumns, kRows, random)) {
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

// Slices sampled side by side give each slice's own values, whatever their number up to the 16 at
// once and beyond, and however long the row (blocks of 16 points and the rest), on the 512-bit
// vectors or not; slices of a single column or row have no inner pixels, and no pixel beyond them
// may be read.
TEST(TurnedSliceRows, SlicesSideBySideGiveEachSlicesValues) {
  for (const auto& [kColumns, kRows] : {std::pair{21, 18}, {1, 18}, {21, 1}}) {
    std::mt19937 random(7);
    std::vector<std::vector<std::int16_t>> slices;
    for (int k = 0; k < 17; ++k) slices.push_back(randomGreys(kColumns * kRows, random));
    const std::vector<Row> rows = rowsAbout(kColumns, kRows, random);
    for (const int count : {1, 5, 16, 17, 50}) {
      for (const int taken : {1, 2, 15, 16, 17}) {
        std::vector<const std::vector<std::int16_t>*> from;
        std::vector<std::vector<std::int16_t>> lines(taken, std::vector<std::int16_t>(count));
        std::vector<std::int16_t*> to;
        for (int k = 0; k < taken; ++k) from.push_back(&slices[k]), to.push_back(lines[k].data());
        const SlicesSideBySide sideBySide(from, kColumns, kRows);
        for (const Row& row : rows) {
          for (const bool widest : {true, false}) {
            sideBySide.sampleRows(to, count, row.c, row.step, row.offset, widest);
            for (int k = 0; k < taken; ++k) {
              std::vector<std::int16_t> alone(count);
              sampleSliceRow(slices[k], kColumns, kRows, alone.data(), count, row.c, row.step,
                             row.offset);
              ASSERT_EQ(lines[k], alone)
                  << kColumns << " x " << kRows << ", slice " << k << " of " << taken << " from ("
                  << row.c[0] << ", " << row.c[1] << ") by (" << row.step[0] << ", " << row.step[1]
                  << "), " << count << (widest ? ", 512-bit vectors" : "");
            }
          }
        }
      }
    }
  }
  test::skipWhereNoWidestVectors();
}

// Against VTK's linear sampling of the same slice bordered by a pixel of air: every sample is the
// exact bilinear value rounded, give or take the weights' 1/32768ths of a pixel, which move it by
// at most the difference of the neighbouring pixels over 65536 on each axis. On grey values of a CT
// with a few spots of metal that stays below one grey value, so a sample may be one off from VTK's
// value rounded, never more. Beyond the slice by a pixel or more, air.
TEST(TurnedSliceRows, SamplesAreVtksLinearSamplesRounded) {
  constexpr int kColumns = 61, kRows = 47;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> grey(-1024, 3071), metal(0, 40);
  std::vector<std::int16_t> pixels(kColumns * kRows);
  for (std::int16_t& pixel : pixels) {
    pixel = static_cast<std::int16_t>(metal(random) == 0 ? 15000 : grey(random));
  }
  const ImagePointer bordered =
      makeImage({{kColumns + 2, kRows + 2, 1}, {1, 1, 1}, {-1, -1, 0}}, [&](int i, int j, int) {
        const bool inside = i >= 1 && i <= kColumns && j >= 1 && j <= kRows;
        return inside ? pixels[(j - 1) * kColumns + i - 1] : kAirGrey;
      });
  vtkNew<vtkImageInterpolator> vtk;
  vtk->SetInterpolationModeToLinear();
  vtk->SetOutValue(kAirGrey);
  vtk->Initialize(bordered);
  const auto greyAt = [&](int i, int j) {
    return bordered->GetScalarComponentAsDouble(std::clamp(i + 1, 0, kColumns + 1),
                                                std::clamp(j + 1, 0, kRows + 1), 0, 0);
  };

  const double turn = 15 * std::numbers::pi / 180;
  struct Row {
    std::array<double, 2> c, step, offset;
  };
  std::vector<Row> rows;
  for (int j = -3; j < kRows + 12; ++j) {  // a turned layer's rows across the whole slice
    const double x = -9, y = j;
    rows.push_back(
        {{std::cos(turn) * x - std::sin(turn) * y, std::sin(turn) * x + std::cos(turn) * y},
         {std::cos(turn), std::sin(turn)},
         {0.25, -0.5}});
  }
  rows.push_back({{-0.75, 3.3}, {1, 0}, {0, 0}});     // in from the first column's air
  rows.push_back({{70, 50}, {-0.9, -0.8}, {0, 0}});   // backwards from beyond a corner
  rows.push_back({{30.2, 20.7}, {3e6, -1}, {0, 0}});  // a step of millions of pixels
  std::uniform_real_distribution<double> start(-4, 64), along(-1.5, 1.5);
  for (int each = 0; each < 100; ++each) {
    rows.push_back({{start(random), start(random)}, {along(random), along(random)}, {0, 0}});
  }

  constexpr int kCount = 90;
  int samples = 0, offByOne = 0;
  for (const Row& row : rows) {
    std::vector<std::int16_t> line(kCount);
    sampleSliceRow(pixels, kColumns, kRows, line.data(), kCount, row.c, row.step, row.offset);
    for (int n = 0; n < kCount; ++n) {
      const double u = row.c[0] + n * row.step[0] - row.offset[0];
      const double v = row.c[1] + n * row.step[1] - row.offset[1];
      const double point[3] = {u, v, 0};
      double expected = kAirGrey;
      if (u > -1 && u < kColumns && v > -1 && v < kRows) vtk->Interpolate(point, &expected);
      const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
      double contrast = 0;
      for (const int di : {0, 1})
        for (const int dj : {0, 1}) {
          contrast = std::max(contrast, std::abs(greyAt(i + di, j + dj) - greyAt(i, j)));
        }
      const double bound = 0.5 + 2 * contrast / 65536 + 1e-6;
      ASSERT_LE(std::abs(line[n] - expected), bound)
          << "at (" << u << ", " << v << "), the row from (" << row.c[0] << ", " << row.c[1]
          << ") by (" << row.step[0] << ", " << row.step[1] << ")";
      ASSERT_LT(std::abs(line[n] - expected), 1);
      ++samples;
      offByOne += line[n] != std::lround(expected);
    }
  }
  EXPECT_LT(offByOne, samples / 100) << offByOne << " of " << samples;
}

// Where the places fall on whole quarters of a pixel the weights are exact, and so is each sample:
// the bilinear value of the slice bordered by air, rounded half away from zero as every other voxel
// of the import. Greys at both ends of the 16 bits keep the sums from wrapping, neighbours that
// differ by one put negative values on halves, and slices one pixel wide or high keep the wide
// path from reading beyond them. Each row has more points than a group of eight and a tail.
TEST(TurnedSliceRows, QuarterPixelPlacesGiveExactValuesRounded) {
  struct Slice {
    int columns, rows;
    std::vector<std::int16_t> pixels;
  };
  const std::vector<Slice> slices = {
      {9, 4, {-32768, 32767,  -32768, -3,    -4,    -1,    0,    1,      32767,  //
              32767,  -32768, 32767,  -4,    -3,    0,     -1,   2,      32766,  //
              -1,     -2,     -3,     -4,    -5,    -6,    -7,   -8,     -9,     //
              -32768, -32768, 32767,  32767, -1023, -1024, 3071, -32767, 32767}},
      {1, 7, {-5, -6, 32767, -32768, -2, -1, 40}},
      {7, 1, {-5, -6, 32767, -32768, -2, -1, 40}},
      {2, 2, {-32768, -1, 32767, -2}},
  };
  struct Row {
    std::array<double, 2> c, step;
  };
  const std::vector<Row> rows = {
      {{-1.75, 0.25}, {0.5, 0}},      // along the first row, in from the air and out
      {{-0.5, 2.5}, {0.25, 0}},       // between rows, on the halves
      {{9.25, 3.75}, {-0.5, -0.25}},  // backwards from beyond the last corner
      {{0, -1.5}, {0, 0.25}},         // down the first column
      {{-1, -1}, {0.25, 0.25}},       // the diagonal
  };
  for (const Slice& slice : slices) {
    const auto pixel = [&](int i, int j) -> double {
      const bool inside = i >= 0 && i < slice.columns && j >= 0 && j < slice.rows;
      return inside ? slice.pixels[j * slice.columns + i] : kAirGrey;
    };
    for (const Row& row : rows) {
      for (const bool wide : {true, false}) {
        constexpr int kCount = 45;
        std::vector<std::int16_t> line(kCount);
        sampleSliceRow(slice.pixels, slice.columns, slice.rows, line.data(), kCount, row.c,
                       row.step, {0, 0}, wide);
        for (int n = 0; n < kCount; ++n) {
          const double u = row.c[0] + n * row.step[0], v = row.c[1] + n * row.step[1];
          const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
          const double fu = u - i, fv = v - j;
          const double upper = pixel(i, j) * (1 - fu) + pixel(i + 1, j) * fu;
          const double lower = pixel(i, j + 1) * (1 - fu) + pixel(i + 1, j + 1) * fu;
          ASSERT_EQ(line[n], std::round(upper * (1 - fv) + lower * fv))
              << "at (" << u << ", " << v << ") on a slice of " << slice.columns << " x "
              << slice.rows << (wide ? ", wide" : ", portable");
        }
      }
    }
  }
}

#if defined(__x86_64__)
// Stored samples turned into grey values as they are interleaved: each slice by its own steps (its
// bits, shift, sign, offset up or down, padding), up to 16 slices and fewer, over pieces taken 32
// pixels at a time, 16 and fewer, give each slice's `SampleLanes::greyValue`, lane by lane, on the
// 512-bit vectors or not, and count the values held at the ends once, however many lanes repeat
// the last slice.
TEST(TurnedSliceRows, StoredSamplesInterleavedGiveTheirGreyValues) {
  if (!hasWideVectors()) GTEST_SKIP() << "no wider vectors";
  constexpr std::size_t kPixels = 1000;
  std::mt19937 random(13);
  std::uniform_int_distribution<int> sample(0, 65535), bits(1, 16), shift(0, 4), coin(0, 1);
  for (const bool up : {true, false}) {
    for (const bool padded : {true, false}) {
      for (const int count : {1, 5, 16}) {
        std::vector<SampleLanes> lanes(count);
        std::vector<std::vector<std::uint16_t>> stored(count, std::vector<std::uint16_t>(kPixels));
        std::vector<const std::uint16_t*> slices;
        for (int l = 0; l < count; ++l) {
          SampleLanes& steps = lanes[l];
          steps.shift = shift(random);
          steps.mask = static_cast<std::uint16_t>((1 << bits(random)) - 1);
          steps.sign = coin(random) ? static_cast<std::uint16_t>((steps.mask + 1) / 2) : 0;
          steps.turn = static_cast<std::uint16_t>(steps.sign ^ (coin(random) ? steps.mask : 0));
          steps.by = static_cast<std::uint16_t>(sample(random));
          steps.edge = static_cast<std::uint16_t>(up ? 65535 - steps.by : steps.by);
          steps.up = up, steps.padded = padded;
          steps.paddingLow = static_cast<std::uint16_t>(sample(random) & steps.mask);
          steps.paddingSpan = static_cast<std::uint16_t>(sample(random) % 300);
          steps.paddingGrey = static_cast<std::int16_t>(-1024 - l);
          for (std::uint16_t& value : stored[l]) value = static_cast<std::uint16_t>(sample(random));
          slices.push_back(stored[l].data());
        }
        for (const auto& [from, end] : {std::pair<std::size_t, std::size_t>{0, kPixels},
                                        {32, 96},
                                        {48, 61},
                                        {16, 64},
                                        {992, kPixels}}) {
          std::vector<std::int16_t> interleaved(kPixels * SliceSampler::kLanes + 32);
          const auto at = reinterpret_cast<std::uintptr_t>(interleaved.data());
          std::int16_t* const lined = interleaved.data() + (-at % 32) / sizeof(std::int16_t);
          // Past the caches where the values lie on 32 bytes, and not; on the 512-bit vectors or
          // not.
          for (const auto& [shifted, widest] : {std::pair{0, true}, {1, true}, {0, false}}) {
            std::int16_t* const to = lined + shifted;
            const std::size_t cut =
                SliceSampler::interleaveStored(slices, lanes, to, from, end, widest);
            std::size_t expectedCut = 0;
            for (std::size_t p = from; p < end; ++p) {
              for (int l = 0; l < SliceSampler::kLanes; ++l) {
                const int slice = std::min(l, count - 1);
                std::size_t ignored = 0;
                const std::int16_t grey =
                    lanes[slice].greyValue(stored[slice][p], l < count ? expectedCut : ignored);
                ASSERT_EQ(to[p * SliceSampler::kLanes + l], grey)
                    << "pixel " << p << ", lane " << l << " of " << count
                    << (up ? ", up" : ", down") << (padded ? ", padded" : "")
                    << (widest ? ", widest" : "");
              }
            }
            EXPECT_EQ(cut, expectedCut) << count << (up ? ", up" : ", down")
                                        << (padded ? ", padded" : "") << (widest ? ", widest" : "");
          }
        }
      }
    }
  }
  // Every value of 16 slices held at the top, over more pixels than a lane of 16 bits counts.
  constexpr std::size_t kMany = 70000;
  const SampleLanes top{.by = 65535, .edge = 0};
  const std::vector<std::uint16_t> high(kMany, 0xffff);
  const std::vector<const std::uint16_t*> sixteen(SliceSampler::kLanes, high.data());
  // On each body: the 256-bit one, held back, takes them all too.
  test::inEachVectorBody([&](const std::string& body) {
    std::vector<std::int16_t> interleaved(kMany * SliceSampler::kLanes);
    EXPECT_EQ(
        SliceSampler::interleaveStored(sixteen, std::vector<SampleLanes>(SliceSampler::kLanes, top),
                                       interleaved.data(), 0, kMany),
        kMany * SliceSampler::kLanes)
        << body;
    EXPECT_TRUE(std::ranges::all_of(interleaved, [](std::int16_t v) { return v == 32767; }))
        << body;
  });
  test::skipWhereNoWidestVectors();
}
#endif

// A series turned about its normal is read as stored and turned into grey values as it is
// interleaved: the same voxels and grey statistics as from each slice's grey values, and the same
// count of values held at the ends, with a slice whose rescale the lanes do not take (read as grey
// values), and in the last group, of fewer than 16 slices, one whose offset goes down and one with
// padding among slices without (that group is turned into grey values slice by slice). The padding
// lies as stored where the others' grey value would differ from its own. Slices so small that a
// layer of the grid cannot hold their stored samples are read apart from the grid. Where the
// slices' columns run back along the grid's, as in a series whose normal points to the feet, the
// grid's rows are walked from the last.
TEST(TurnedSeriesFromStoredSamples, GiveTheVoxelsOfTheirGreyValues) {
  struct Case {
    int columns, rows;
    bool feetFirst;
  };
  for (const auto& [columns, rows, feetFirst] :
       {Case{37, 29, false}, Case{6, 5, false}, Case{37, 29, true}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows) +
                 (feetFirst ? ", feet first" : ""));
    const test::ScratchFolder folder;
    test::runPython(folder.path(), "columns, rows = " + std::to_string(columns) + ", " +
                                       std::to_string(rows) +
                                       "\nback = " + (feetFirst ? "-1" : "1") + R"(
from dicom_series import *
import math
rng = numpy.random.default_rng(3)
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
for k in range(21):
    pixels = rng.integers(0, 40000, columns * rows).astype("<u2")
    pixels[:min(50, columns * rows // 3)] = 0
    extra = dict(RescaleIntercept=-1024)
    if k == 3: extra = dict(RescaleIntercept=20000)
    if k == 5: extra = dict(RescaleIntercept=-1000, RescaleSlope=2)
    if k == 17: extra = dict(RescaleIntercept=-40000)
    if k == 18: extra = dict(RescaleIntercept=-1000, PixelPaddingValue=0)
    save_dataset(dict(SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(),
                      Modality="CT", SeriesInstanceUID="1.2.3", Columns=columns, Rows=rows,
                      SamplesPerPixel=1, PhotometricInterpretation="MONOCHROME2",
                      BitsAllocated=16, BitsStored=16, HighBit=15, PixelRepresentation=0,
                      ImagePositionPatient=[-3.5, 2.25, 0.5 * k],
                      ImageOrientationPatient=[c, s, 0, -s * back, c * back, 0],
                      PixelSpacing=[0.5, 0.5],
                      PixelData=pixels.tobytes()) | extra,
                 {}, f"{k}.dcm")
)");
    std::vector<DicomFile> files;
    for (int k = 0; k < 21; ++k)
      files.push_back(*readDicomFile((folder / (std::to_string(k) + ".dcm")).string()));
    const SliceStack stack = selectSlices(files, true);
    const StackTurn turn = turnOf(stack);
    std::atomic<std::size_t> greyCut = 0, storedCut = 0;
    std::atomic<int> storedReads = 0;
    const auto readerInto = [&](std::atomic<std::size_t>& cut) {
      return [&](int k, std::span<std::int16_t> pixels) {
        cut += readDicomFrame(*stack.slices[k].file, stack.slices[k].frame, pixels);
      };
    };
    const StoredSampleReader readStored{[&](int k, std::span<std::uint16_t> samples) {
                                          ++storedReads;
                                          return readDicomSamples(*stack.slices[k].file,
                                                                  stack.slices[k].frame, samples);
                                        },
                                        [&](std::size_t count) { storedCut += count; }};
    std::optional<GreyStatistics> fromGrey, fromStored;
    const ImagePointer grey = resampleOntoPatientAxes(
        stack, turn, readerInto(greyCut), [](int) {}, fromGrey);
    const ImagePointer stored = resampleOntoPatientAxes(
        stack, turn, readerInto(storedCut), [](int) {}, fromStored, readStored);
    EXPECT_EQ(storedReads, hasWideVectors() ? 21 : 0);
    EXPECT_GT(greyCut, 0u);
    EXPECT_EQ(storedCut, greyCut);
    ASSERT_EQ(gridOf(*stored).size, gridOf(*grey).size);
    EXPECT_TRUE(std::ranges::equal(voxelsOf(*stored), voxelsOf(*grey)));
    ASSERT_TRUE(fromGrey && fromStored);
    EXPECT_EQ(fromStored->fullRange.start, fromGrey->fullRange.start);
    EXPECT_EQ(fromStored->fullRange.end, fromGrey->fullRange.end);
    EXPECT_EQ(fromStored->quantileList, fromGrey->quantileList);
  }
}

// Groups of a turned series' layers run side by side on the cores: the progress still rises to
// 100, and where slices of two groups fail, the one told is that of the lower layers, however late
// it fails, as on one core.
TEST(TurnedSeriesFromStoredSamples, TellTheFirstSliceThatFails) {
  const test::ScratchFolder folder;
  test::runPython(folder.path(), R"(
from dicom_series import *
import math
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
for k in range(40):
    save_dataset(dict(SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(),
                      Modality="CT", SeriesInstanceUID="1.2.3", Columns=9, Rows=8,
                      SamplesPerPixel=1, PhotometricInterpretation="MONOCHROME2",
                      BitsAllocated=16, BitsStored=16, HighBit=15, PixelRepresentation=0,
                      ImagePositionPatient=[0, 0, 0.5 * k], RescaleIntercept=-1024,
                      ImageOrientationPatient=[c, s, 0, -s, c, 0], PixelSpacing=[0.5, 0.5],
                      PixelData=numpy.full(72, 1000 + k, "<u2").tobytes()),
                 {}, f"{k}.dcm")
)");
  std::vector<DicomFile> files;
  for (int k = 0; k < 40; ++k)
    files.push_back(*readDicomFile((folder / (std::to_string(k) + ".dcm")).string()));
  const SliceStack stack = selectSlices(files, true);
  const StackTurn turn = turnOf(stack);
  const SliceReader readGrey = [&](int k, std::span<std::int16_t> pixels) {
    readDicomFrame(*stack.slices[k].file, stack.slices[k].frame, pixels);
  };
  const auto readFailing = [&](std::vector<int> failing) {
    return StoredSampleReader{[&stack, failing](int k, std::span<std::uint16_t> samples) {
                                // The lowest layers' thread comes late to its failure.
                                if (k == 0) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                }
                                if (std::ranges::find(failing, k) != failing.end()) {
                                  throw std::runtime_error("slice " + std::to_string(k));
                                }
                                return readDicomSamples(*stack.slices[k].file,
                                                        stack.slices[k].frame, samples);
                              },
                              {}};
  };
  std::optional<GreyStatistics> statistics;
  std::vector<int> percents;
  std::mutex noting;
  resampleOntoPatientAxes(
      stack, turn, readGrey,
      [&](int percent) {
        const std::scoped_lock lock(noting);
        percents.push_back(percent);
      },
      statistics, readFailing({-1}));
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::ranges::is_sorted(percents));
  EXPECT_EQ(percents.back(), 100);
  for (int round = 0; round < 3; ++round) {
    try {
      resampleOntoPatientAxes(
          stack, turn, readGrey, [](int) {}, statistics, readFailing({20, 35}));
      ADD_FAILURE() << "no slice failed";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "slice 20");
    }
  }
  // Told to stop by the upper layers' thread while the lower layers' is still at work, the
  // progress is told of no more layers: none of its percents after the stop, nor 100. The upper
  // group is read once the first is told of, and the second group once the stop is asked.
  std::atomic<bool> firstTold = false, stopAsked = false;
  const auto waitFor = [](const std::atomic<bool>& flag) {
    for (int wait = 0; wait < 200 && !flag; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const StoredSampleReader readInTurns{[&](int k, std::span<std::uint16_t> samples) {
                                         if (k == 16) waitFor(stopAsked);
                                         if (k == 32) waitFor(firstTold);
                                         return readDicomSamples(*stack.slices[k].file,
                                                                 stack.slices[k].frame, samples);
                                       },
                                       {}};
  percents.clear();
  EXPECT_THROW(resampleOntoPatientAxes(
                   stack, turn, readGrey,
                   [&](int percent) {
                     const std::scoped_lock lock(noting);
                     percents.push_back(percent);
                     firstTold = true;
                     if (percent >= 50) {
                       stopAsked = true;
                       throw std::runtime_error("stop");
                     }
                   },
                   statistics, readInTurns),
               std::runtime_error);
  ASSERT_FALSE(percents.empty());
  EXPECT_GE(percents.back(), 50);
  EXPECT_TRUE(std::ranges::count_if(percents, [](int percent) { return percent >= 50; }) == 1)
      << testing::PrintToString(percents);
}

// A series tipped about its rows is sampled in bands of its slices, on two threads in two runs of
// bands, each run holding its own slices and those about their border read once for both: the
// voxels and statistics are those of one thread, and every slice is read once. Where slices of
// both runs fail, the lower run's is told, however late it comes to it, as on one thread; a stop
// asked in the upper run while the lower one is still at work stops both, and the progress is
// told of nothing after it.
// 60 slices of 17 x 13 tipped by 15 degrees about their rows: eight bands, the runs' border about
// slice 32.
struct TippedStack {
  TippedStack() {
    test::runPython(folder.path(), R"(
from dicom_series import *
import math
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
write_series("tipped", steps(60), axes=(1, 0, 0, 0, c, s), size=(17, 13))
)");
    for (const auto& entry : std::filesystem::directory_iterator(folder / "tipped"))
      files.push_back(*readDicomFile(entry.path().string()));
    stack = selectSlices(files, true);
    turn = turnOf(stack);
  }

  test::ScratchFolder folder;
  std::vector<DicomFile> files;
  SliceStack stack;
  StackTurn turn;
};

TEST(TippedSeriesInTwoRuns, GiveTheVoxelsOfOneThreadAndTellTheFirstSliceThatFails) {
  const TippedStack tipped;
  const auto& [folder, files, stack, turn] = tipped;
  const int slices = static_cast<int>(stack.slices.size());
  ASSERT_EQ(slices, 60);
  std::vector<std::atomic<int>> reads(static_cast<std::size_t>(slices));
  const auto reader = [&](std::vector<int> failing) -> SliceReader {
    return [&stack, &reads, failing](int k, std::span<std::int16_t> pixels) {
      ++reads[static_cast<std::size_t>(k)];
      // The lower run comes late to its slices.
      if (k == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (std::ranges::find(failing, k) != failing.end()) {
        throw std::runtime_error("slice " + std::to_string(k));
      }
      readDicomFrame(*stack.slices[k].file, stack.slices[k].frame, pixels);
    };
  };
  const auto readOnce = [&] {
    return std::ranges::all_of(reads, [](std::atomic<int>& n) { return n.exchange(0) == 1; });
  };
  std::optional<GreyStatistics> alone, inRuns;
  ImagePointer oneThread, twoRuns;
  // Inside another loop, on its thread alone.
  parallelForBlocks(2, 1, [&](int block, int) {
    if (block == 0) {
      oneThread = resampleOntoPatientAxes(
          stack, turn, reader({}), [](int) {}, alone);
    }
  });
  EXPECT_TRUE(readOnce());
  std::vector<int> percents;
  std::mutex noting;
  twoRuns = resampleOntoPatientAxes(
      stack, turn, reader({}),
      [&](int percent) {
        const std::scoped_lock lock(noting);
        percents.push_back(percent);
      },
      inRuns);
  EXPECT_TRUE(readOnce());
  ASSERT_TRUE(oneThread && twoRuns && alone && inRuns);
  EXPECT_GT(gridOf(*twoRuns).size[2], 60);
  EXPECT_TRUE(std::ranges::equal(voxelsOf(*twoRuns), voxelsOf(*oneThread)));
  EXPECT_EQ(inRuns->quantileList, alone->quantileList);
  EXPECT_TRUE(std::ranges::is_sorted(percents) && !percents.empty() && percents.back() == 100);

  // The runs' border lies about slice 32, whose neighbours both read.
  for (const auto& [failing, told] : {std::pair{std::vector{5, 50}, "slice 5"},
                                      {std::vector{50}, "slice 50"},
                                      {std::vector{32, 45}, "slice 32"},
                                      {std::vector{20, 32}, "slice 20"}}) {
    SCOPED_TRACE(told);
    std::optional<GreyStatistics> statistics;
    try {
      resampleOntoPatientAxes(
          stack, turn, reader(failing), [](int) {}, statistics);
      ADD_FAILURE() << "no slice failed";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), told);
    }
    for (std::atomic<int>& n : reads) n = 0;
  }

  percents.clear();
  std::optional<GreyStatistics> statistics;
  EXPECT_THROW(resampleOntoPatientAxes(
                   stack, turn, reader({}),
                   [&](int percent) {
                     const std::scoped_lock lock(noting);
                     percents.push_back(percent);
                     if (percent >= 50) throw std::runtime_error("stop");
                   },
                   statistics),
               std::runtime_error);
  ASSERT_FALSE(percents.empty());
  EXPECT_GE(percents.back(), 50);
  EXPECT_EQ(std::ranges::count_if(percents, [](int percent) { return percent >= 50; }), 1)
      << testing::PrintToString(percents);
}

// A stop asked in the upper run while the lower one reads its first slice ends the import as
// stopped, and that slice's failure, which comes after the stop, is not told. The lower run learns
// of the stop only once the progress's throw has reached the import: until then it may go on with
// the slices of its first band (0 to 9), but it begins no band after it.
TEST(TippedSeriesInTwoRuns, EndWithAStopThatTheLowerRunMeetsInARead) {
  if (parallelCoresHere() < 2) GTEST_SKIP() << "the bands go in one run on one core";
  const TippedStack tipped;
  for (const bool firstFails : {false, true}) {
    SCOPED_TRACE(firstFails ? "the slice in hand fails" : "the slice in hand is read");
    std::atomic<bool> stopped = false;
    std::mutex noting;
    std::vector<int> readAfter;
    const SliceReader reader = [&](int k, std::span<std::int16_t> pixels) {
      if (stopped) {
        const std::scoped_lock lock(noting);
        readAfter.push_back(k);
      }
      if (k == 0) {
        // The upper run goes on to its first band's end without the lower one.
        stopped.wait(false);
        if (firstFails) throw std::runtime_error("slice 0");
      }
      readDicomFrame(*tipped.stack.slices[k].file, tipped.stack.slices[k].frame, pixels);
    };
    std::optional<GreyStatistics> statistics;
    try {
      resampleOntoPatientAxes(
          tipped.stack, tipped.turn, reader,
          [&](int) {
            stopped = true;
            stopped.notify_all();
            throw std::runtime_error("stop");
          },
          statistics);
      ADD_FAILURE() << "not stopped";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "stop");
    }
    EXPECT_THAT(readAfter, testing::Each(testing::AllOf(testing::Gt(0), testing::Le(9))))
        << testing::PrintToString(readAfter);
    if (firstFails) {
      EXPECT_THAT(readAfter, testing::IsEmpty());
    }
  }
}

}  // namespace
