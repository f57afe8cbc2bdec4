// A slice that lost its rescale, or states one of its own, turns a slab of the volume off by the
// difference: one slice without its intercept of -1024 reads 1,024 HU too bright. Such a slice is
// named, or the series refused. pydicom writes the series; the grey values it must give are those
// the series was written with.

#include <iostream>
#include <random>

#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "volume/dicom/series_import.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;

constexpr int kColumns = 8, kRows = 6, kSlices = 12;

/// The grey value that the series was written with at a voxel.
int truth(int i, int j, int k) { return 10 * i + 100 * j + 300 * k - 1000; }

/// Two series of those grey values, one as most CTs store them and one scaled; the files are
/// named by their slice, "00.dcm" to "11.dcm".
void writeSeries(const fs::path& folder) {
  runPython(folder, R"(
from dicom_series import *
for name, slope, intercept in (("plain", 1, -1024), ("scaled", 0.5, -1000)):
    os.makedirs(name)
    j, i = numpy.mgrid[:6, :8]
    for k in range(12):
        grey = 10 * i + 100 * j + 300 * k - 1000
        values = dict(
            SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(), Modality="CT",
            SeriesInstanceUID="1.2.3." + str(slope), ImagePositionPatient=[0, 0, 0.5 * k],
            ImageOrientationPatient=[1, 0, 0, 0, 1, 0], PixelSpacing=[0.5, 0.5], Columns=8,
            Rows=6, SamplesPerPixel=1, PhotometricInterpretation="MONOCHROME2", BitsAllocated=16,
            BitsStored=16, HighBit=15, PixelRepresentation=0, RescaleIntercept=intercept,
            RescaleSlope=slope,
            PixelData=((grey - intercept) / slope).round().astype("<u2").tobytes())
        save_dataset(values, {}, f"{name}/{k:02}.dcm")
)");
}

/// Where a header element of a file as pydicom writes it lies: its tag, representation and
/// length, then its value.
struct ElementBytes {
  std::size_t start = 0;
  std::size_t valueLength = 0;
  std::size_t end() const { return start + 8 + valueLength; }
};

ElementBytes find(const std::string& file, std::uint16_t element) {
  const std::string tag{
      '\x28', '\x00', static_cast<char>(element & 0xff), static_cast<char>(element >> 8), 'D', 'S'};
  const std::size_t at = file.find(tag);
  EXPECT_NE(at, std::string::npos);
  return {at, static_cast<unsigned char>(file[at + 6]) +
                  256u * static_cast<unsigned char>(file[at + 7])};
}

constexpr std::uint16_t kIntercept = 0x1052, kSlope = 0x1053;

struct Outcome {
  bool read = false;
  bool named = false;
  bool inPlace = false;  ///< Every voxel holds the grey value the series was written with.
  std::string messages;
};

Outcome import(const fs::path& folder, const std::string& damaged) {
  std::vector<std::string> paths;
  for (int k = 0; k < kSlices; ++k)
    paths.push_back((folder / QString("%1.dcm").arg(k, 2, 10, QChar('0')).toStdString()).string());
  Outcome outcome;
  const auto volume = readDicomSeries(
      readDicomFiles(paths), {},
      {.message = [&](const QString& text) { outcome.messages += text.toStdString() + '\n'; }});
  outcome.read = volume.has_value();
  outcome.named = outcome.messages.find(damaged) != std::string::npos;
  if (!volume) return outcome;
  vtkImageData* image = volume->image;
  const VoxelGrid grid = gridOf(*image);
  outcome.inPlace = grid.size == std::array{kColumns, kRows, kSlices};
  for (int k = 0; k < kSlices && outcome.inPlace; ++k)
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i)
        outcome.inPlace &= voxelAt(image, i, j, k) == truth(i, j, k);
  return outcome;
}

class SeriesRescale : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new ScratchFolder;
    writeSeries(folder->path());
  }
  static void TearDownTestSuite() { delete folder; }

  /// A copy of the series whose slice `k` gets `damage` done to its bytes.
  static fs::path damagedCopy(const std::string& series, int k,
                              const std::function<void(std::string&)>& damage) {
    const fs::path copy = *folder / "damaged";
    fs::remove_all(copy);
    fs::copy(*folder / series, copy);
    const fs::path slice = copy / QString("%1.dcm").arg(k, 2, 10, QChar('0')).toStdString();
    std::string bytes = readBytes(slice);
    damage(bytes);
    writeBytes(slice, bytes);
    return copy;
  }

  static ScratchFolder* folder;
};

ScratchFolder* SeriesRescale::folder = nullptr;

void erase(std::string& bytes, std::uint16_t element) {
  const ElementBytes found = find(bytes, element);
  bytes.erase(found.start, found.end() - found.start);
}

void replaceValue(std::string& bytes, std::uint16_t element, std::string value) {
  value.append(value.size() % 2, ' ');
  const ElementBytes found = find(bytes, element);
  bytes.replace(found.start + 6, found.valueLength + 2,
                std::string{static_cast<char>(value.size()), '\0'} + value);
}

TEST_F(SeriesRescale, ASliceWithoutTheSeriesRescaleIsNamed) {
  ASSERT_TRUE(import(*folder / "plain", "").inPlace);
  ASSERT_TRUE(import(*folder / "scaled", "").inPlace);
  const struct {
    const char* name;
    const char* series;
    std::function<void(std::string&)> damage;
    bool inPlace;  ///< Whether the slice is read as the series was written.
    const char* said;
  } cases[] = {
      {"without its intercept", "plain", [](std::string& b) { erase(b, kIntercept); }, true,
       "without the rescale"},
      {"without its slope", "scaled", [](std::string& b) { erase(b, kSlope); }, true,
       "without the rescale"},
      {"without either", "scaled",
       [](std::string& b) {
         erase(b, kSlope);
         erase(b, kIntercept);
       },
       true, "without the rescale"},
      {"with an intercept of its own", "plain",
       [](std::string& b) { replaceValue(b, kIntercept, "-1000"); }, false, "a rescale of its own"},
      {"with a slope of its own", "scaled", [](std::string& b) { replaceValue(b, kSlope, "1"); },
       false, "a rescale of its own"},
      // The first slice: it leaves no gap that would tell.
      {"cut short in its header", "plain",
       [](std::string& b) { b.resize(find(b, kSlope).end() + 3); }, false,
       "damaged within its header"},
  };
  for (const auto& [name, series, damage, inPlace, said] : cases) {
    SCOPED_TRACE(name);
    const int k = std::string_view(name).starts_with("cut") ? 0 : 5;
    const Outcome outcome = import(damagedCopy(series, k, damage), k ? "05.dcm" : "00.dcm");
    ASSERT_TRUE(outcome.read) << outcome.messages;
    EXPECT_TRUE(outcome.named) << outcome.messages;
    EXPECT_THAT(outcome.messages, HasSubstr(said));
    EXPECT_EQ(outcome.inPlace, inPlace) << outcome.messages;
  }
}

// Seeded damage to the rescale of one slice: elements cut out, and single bits flipped in their
// tags, representations, lengths and values. Every damage shows in the file, as a rescale missing
// or other than the series', or as a file that cannot be read: none may pass unsaid.
TEST_F(SeriesRescale, NoDamageToTheRescaleOfASlicePassesUnsaid) {
  constexpr int kInputs = 1400;
  const char* const kinds[] = {"intercept cut out",   "slope cut out",
                               "both cut out",        "bit in intercept's head",
                               "bit in slope's head", "bit in intercept's value",
                               "bit in slope's value"};
  constexpr int kKinds = std::size(kinds);
  struct Counts {
    int damaged = 0, named = 0, told = 0, refused = 0, intact = 0, silent = 0;
  };
  std::array<Counts, kKinds> counts;
  std::string silentCases;
  std::mt19937 random(66);
  for (int input = 0; input < kInputs; ++input) {
    const int kind = input % kKinds;
    const int k = std::uniform_int_distribution(0, kSlices - 1)(random);
    const char* series = random() % 2 ? "plain" : "scaled";
    const std::uint16_t element = kind == 1 || kind == 4 || kind == 6 ? kSlope : kIntercept;
    const auto bit = [&](std::size_t bytes) {
      return std::uniform_int_distribution<std::size_t>(0, 8 * bytes - 1)(random);
    };
    const std::size_t head = bit(8), value = bit(16);
    const fs::path copy = damagedCopy(series, k, [&](std::string& b) {
      const ElementBytes found = find(b, element);
      if (kind == 0 || kind == 1) {
        erase(b, element);
      } else if (kind == 2) {
        erase(b, kSlope);
        erase(b, kIntercept);
      } else if (kind == 3 || kind == 4) {
        b[found.start + head / 8] ^= static_cast<char>(1 << head % 8);
      } else {
        const std::size_t at = value % (8 * found.valueLength);
        b[found.start + 8 + at / 8] ^= static_cast<char>(1 << at % 8);
      }
    });
    const std::string name = QString("%1.dcm").arg(k, 2, 10, QChar('0')).toStdString();
    const Outcome outcome = import(copy, name);
    Counts& count = counts[kind];
    ++count.damaged;
    if (!outcome.read) {
      ++count.refused;
    } else if (outcome.named) {
      ++count.named;
    } else if (outcome.inPlace) {
      ++count.intact;
    } else if (!outcome.messages.empty()) {
      ++count.told;
    } else {
      ++count.silent;
      if (count.silent <= 3)
        silentCases += std::string(kinds[kind]) + " of " + series + "/" + name + '\n';
    }
  }
  Counts all;
  std::cout << "damage                    damaged  named  told  refused  no loss  silent\n";
  for (int kind = 0; kind < kKinds; ++kind) {
    const Counts& c = counts[kind];
    std::printf("%-26s%7d%7d%6d%9d%9d%8d\n", kinds[kind], c.damaged, c.named, c.told, c.refused,
                c.intact, c.silent);
    all.damaged += c.damaged, all.named += c.named, all.told += c.told;
    all.refused += c.refused, all.intact += c.intact, all.silent += c.silent;
  }
  std::printf("%-26s%7d%7d%6d%9d%9d%8d\n", "all", all.damaged, all.named, all.told, all.refused,
              all.intact, all.silent);
  EXPECT_EQ(all.damaged, kInputs);
  EXPECT_EQ(all.silent, 0) << silentCases;
}

}  // namespace
