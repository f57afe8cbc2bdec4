// A slice of another size than the rest is left out of the volume, and named wherever it lies in
// the stack, between its places, next to its ends, far beyond them, or in a series that gives no
// places.

#include <gmock/gmock.h>

#include <cstdio>
#include <random>

#include "tests/support/python.h"
#include "volume/dicom/dicom_file.h"
#include "volume/dicom/series_import.h"

namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr int kSlices = 12;
/// The odd slices lie a quarter of a step apart, from fifteen steps in front of the stack's first
/// slice to fifteen beyond its last; those within three steps of an end lie next to it.
constexpr int kFirstQuarter = -60, kLastQuarter = 4 * (kSlices - 1 + 15);
constexpr int kNextQuarters = 12;

class SlicesOfAnotherSize : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new ScratchFolder;
    runPython(folder->path(), R"(
from dicom_series import *
sizes = [(16, 16), (8, 8), (12, 6), (6, 8)]
for k in range(12):
    write_series(f"stack/{k}", [steps(12)[k]])
for q in range(-60, 105):
    write_series(f"odd/{q}", [0.075 * q], size=sizes[q % 4])
write_frames("frames", 10)
for s, size in enumerate(sizes):
    write_frames(f"odd frames/{s}", 1, size=size)
)");
  }
  static void TearDownTestSuite() { delete folder; }

  static std::string fileIn(const fs::path& subFolder) {
    return fs::directory_iterator(folder->path() / subFolder)->path().string();
  }

  static inline ScratchFolder* folder = nullptr;
};

TEST_F(SlicesOfAnotherSize, NoneIsLeftOutUnsaid) {
  const char* const kinds[] = {"in a place of the stack", "between two places",
                               "within 3 steps of an end", "more than 3 steps beyond an end",
                               "among frames without places"};
  struct Counts {
    int inputs = 0, refused = 0, named = 0, silent = 0;
  };
  Counts counts[std::size(kinds)];
  std::mt19937 random(66);
  constexpr int kFrames = 4;
  const auto kindOf = [](int quarter) {
    constexpr int kLast = 4 * (kSlices - 1);
    if (quarter >= 0 && quarter <= kLast) return quarter % 4 == 0 ? 0 : 1;
    return quarter < -kNextQuarters || quarter > kLast + kNextQuarters ? 3 : 2;
  };
  for (int input = 0; input < 1250; ++input) {
    const int kind = input % 5;
    std::vector<std::string> paths;
    if (kind == kFrames) {
      paths = {fileIn("frames"), fileIn("odd frames/" + std::to_string(random() % 4))};
    } else {
      int quarter = 0;
      do {
        quarter = std::uniform_int_distribution(kFirstQuarter, kLastQuarter)(random);
      } while (kindOf(quarter) != kind);
      // In a place of the stack, it stands in for the slice of that place.
      for (int k = 0; k < kSlices; ++k) {
        if (kind != 0 || 4 * k != quarter) paths.push_back(fileIn("stack/" + std::to_string(k)));
      }
      paths.push_back(fileIn("odd/" + std::to_string(quarter)));
    }
    std::ranges::shuffle(paths, random);
    std::string messages;
    const auto volume = readDicomSeries(
        readDicomFiles(paths), {},
        {.message = [&](const QString& text) { messages += text.toStdString() + '\n'; }});
    Counts& count = counts[kind];
    ++count.inputs;
    if (!volume) {
      ++count.refused;
    } else if (messages.find("of another size") != std::string::npos) {
      ++count.named;
    } else {
      ++count.silent;
    }
  }
  std::printf("%-34s%8s%9s%7s%8s\n", "slice of another size", "inputs", "refused", "named",
              "silent");
  Counts all;
  for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
    const Counts& c = counts[kind];
    std::printf("%-34s%8d%9d%7d%8d\n", kinds[kind], c.inputs, c.refused, c.named, c.silent);
    all.inputs += c.inputs, all.refused += c.refused, all.named += c.named, all.silent += c.silent;
  }
  std::printf("%-34s%8d%9d%7d%8d\n", "all", all.inputs, all.refused, all.named, all.silent);
  EXPECT_EQ(all.silent, 0);
}

}  // namespace
