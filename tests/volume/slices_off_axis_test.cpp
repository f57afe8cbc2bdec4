// Slices a little off the stack's axes: a slice turned by 0.6 degrees lies within the grouping of
// one orientation, and laid on the first slice's axes its far pixels lay up to millimetres from
// their stated places without a word. Such slices are named with their angles; one left out for
// its orientation is said to be of another orientation, not missing. pydicom writes the series;
// the damage rewrites where single slices say they lie.

#include <iostream>
#include <numbers>
#include <random>

#include "tests/support/python.h"
#include "tests/volume/volumes.h"
#include "volume/dicom/series_import.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using testing::HasSubstr;
using testing::Not;
using Vector3 = std::array<double, 3>;

constexpr int kColumns = 16, kRows = 12, kSlices = 12;
constexpr double kPixel = 0.5, kStep = 0.5;

/// The grey value at the patient's (x, y, z), which each pixel holds at its stated place.
int truth(double x, double y, double z) {
  return static_cast<int>(std::lround(10 * x + 100 * y + 1000 * z));
}

std::string sliceName(int k) { return QString("%1.dcm").arg(k, 2, 10, QChar('0')).toStdString(); }

Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// A turn by `degrees` about the unit `axis`, applied to `v`.
Vector3 turned(const Vector3& v, const Vector3& axis, double degrees) {
  const double angle = degrees * std::numbers::pi / 180, c = std::cos(angle), s = std::sin(angle);
  const Vector3 across = cross(axis, v);
  const double along = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
  Vector3 result;
  for (int a = 0; a < 3; ++a) result[a] = v[a] * c + across[a] * s + axis[a] * along * (1 - c);
  return result;
}

/// How a slice says it lies: the first pixel's place and the ways its rows and columns run.
struct Placement {
  Vector3 position, row{1, 0, 0}, column{0, 1, 0};
};

Placement straight(int k) { return {{0, 0, kStep * k}}; }

/// The slice `k` turned about its middle.
Placement turnedSlice(int k, const Vector3& axis, double degrees) {
  const Placement before = straight(k);
  const Vector3 middle{(kColumns - 1) * kPixel / 2, (kRows - 1) * kPixel / 2, kStep * k};
  Vector3 offset;
  for (int a = 0; a < 3; ++a) offset[a] = before.position[a] - middle[a];
  const Vector3 turnedOffset = turned(offset, axis, degrees);
  Placement after{{}, turned(before.row, axis, degrees), turned(before.column, axis, degrees)};
  for (int a = 0; a < 3; ++a) after.position[a] = middle[a] + turnedOffset[a];
  return after;
}

/// How far the farthest pixel of a slice lies from where it lies on the straight axes, the slice
/// laid about its middle.
double farthestMove(const Placement& placement) {
  double farthest = 0;
  for (const double u : {-1.0, 1.0})
    for (const double v : {-1.0, 1.0}) {
      const double alongRow = u * (kColumns - 1) * kPixel / 2,
                   alongColumn = v * (kRows - 1) * kPixel / 2;
      const double x = alongRow * (placement.row[0] - 1) + alongColumn * placement.column[0];
      const double y = alongRow * placement.row[1] + alongColumn * (placement.column[1] - 1);
      const double z = alongRow * placement.row[2] + alongColumn * placement.column[2];
      farthest = std::max(farthest, std::hypot(x, y, z));
    }
  return farthest;
}

std::string decimals(const Vector3& a, const Vector3& b = {}, bool six = true) {
  QStringList parts;
  for (const double v : a) parts << QString::number(v, 'f', six ? 6 : 4);
  if (six) {
    for (const double v : b) parts << QString::number(v, 'f', 6);
  }
  return parts.join('\\').toStdString();
}

/// Rewrites a decimal-string element of a file that pydicom wrote.
void replaceDecimals(std::string& bytes, std::uint16_t element, std::string value) {
  value.append(value.size() % 2, ' ');
  const std::string tag{
      '\x20', '\x00', static_cast<char>(element & 0xff), static_cast<char>(element >> 8), 'D', 'S'};
  const std::size_t at = bytes.find(tag);
  ASSERT_NE(at, std::string::npos);
  const std::size_t length =
      static_cast<unsigned char>(bytes[at + 6]) + 256u * static_cast<unsigned char>(bytes[at + 7]);
  bytes.replace(at + 6, length + 2, std::string{static_cast<char>(value.size()), '\0'} + value);
}

struct Imported {
  ImagePointer image;
  std::string messages;
};

class SlicesOffAxis : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new ScratchFolder;
    runPython(folder->path(), R"(
from dicom_series import *
os.makedirs("straight")
j, i = numpy.mgrid[:12, :16]
for k in range(12):
    grey = 10 * 0.5 * i + 100 * 0.5 * j + 1000 * 0.5 * k
    values = dict(
        SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(), Modality="CT",
        SeriesInstanceUID="1.2.3", ImagePositionPatient=[0, 0, 0.5 * k],
        ImageOrientationPatient=[1, 0, 0, 0, 1, 0], PixelSpacing=[0.5, 0.5], Columns=16,
        Rows=12, SamplesPerPixel=1, PhotometricInterpretation="MONOCHROME2", BitsAllocated=16,
        BitsStored=16, HighBit=15, PixelRepresentation=0, RescaleIntercept=-1024, RescaleSlope=1,
        PixelData=(grey + 1024).round().astype("<u2").tobytes())
    save_dataset(values, {}, f"straight/{k:02}.dcm")
)");
  }
  static void TearDownTestSuite() { delete folder; }

  /// A copy of the straight series whose slices in `moved` say they lie otherwise.
  static fs::path movedCopy(const std::map<int, Placement>& moved) {
    const fs::path copy = *folder / "moved";
    fs::remove_all(copy);
    fs::copy(*folder / "straight", copy);
    for (const auto& [k, placement] : moved) {
      const fs::path slice = copy / sliceName(k);
      std::string bytes = readBytes(slice);
      replaceDecimals(bytes, 0x0037, decimals(placement.row, placement.column));
      replaceDecimals(bytes, 0x0032, decimals(placement.position, {}, false));
      writeBytes(slice, bytes);
    }
    return copy;
  }

  static Imported import(const fs::path& series) {
    std::vector<std::string> paths;
    for (int k = 0; k < kSlices; ++k) paths.push_back((series / sliceName(k)).string());
    Imported imported;
    if (auto volume =
            readDicomSeries(readDicomFiles(paths), {}, {.message = [&](const QString& text) {
                              imported.messages += text.toStdString() + '\n';
                            }})) {
      imported.image = volume->image;
    }
    return imported;
  }

  static ScratchFolder* folder;
};

ScratchFolder* SlicesOffAxis::folder = nullptr;

/// How many of the slices that keep their straight places hold the grey values of those places.
int slicesInPlace(vtkImageData& image, const std::set<int>& moved) {
  const VoxelGrid grid = gridOf(image);
  if (grid.size != std::array{kColumns, kRows, kSlices}) return 0;
  int inPlace = 0;
  for (int k = 0; k < kSlices; ++k) {
    if (moved.contains(k)) continue;
    bool all = true;
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i) {
        const double* p = image.GetPoint(i + kColumns * (j + kRows * k));
        all &= std::abs(voxelAt(&image, i, j, k) - truth(p[0], p[1], p[2])) <= 1;
      }
    inPlace += all;
  }
  return inPlace;
}

TEST_F(SlicesOffAxis, ASliceALittleOffTheOthersIsNamedWithItsAngle) {
  const Vector3 slanted{0.6, 0.8, 0};
  const struct {
    const char* name;
    std::map<int, Placement> moved;
    std::vector<const char*> said;
  } cases[] = {
      {"two slices",
       {{4, turnedSlice(4, slanted, 0.6)}, {7, turnedSlice(7, {0, 0, 1}, 0.6)}},
       {"2 slices lie turned", "04.dcm: 0.60 degrees", "07.dcm: 0.60 degrees"}},
      {"the first slice",
       {{0, turnedSlice(0, {1, 0, 0}, 0.6)}},
       {"1 slice lies turned", "00.dcm: 0.60 degrees"}},
  };
  for (const auto& [name, moved, said] : cases) {
    SCOPED_TRACE(name);
    const Imported imported = import(movedCopy(moved));
    ASSERT_TRUE(imported.image) << imported.messages;
    for (const char* text : said) EXPECT_THAT(imported.messages, HasSubstr(text));
    std::set<int> turnedSlices;
    for (const auto& [k, placement] : moved) turnedSlices.insert(k);
    EXPECT_EQ(slicesInPlace(*imported.image, turnedSlices), kSlices - std::ssize(moved))
        << imported.messages;
  }
}

// Every slice alternately turned by plus and minus 0.4 degrees: half of them lie turned by
// 0.8 degrees against the other half.
TEST_F(SlicesOffAxis, SlicesTurnedToAndFroAreNamed) {
  std::map<int, Placement> moved;
  for (int k = 0; k < kSlices; ++k) moved[k] = turnedSlice(k, {0, 1, 0}, k % 2 ? 0.4 : -0.4);
  const Imported imported = import(movedCopy(moved));
  ASSERT_TRUE(imported.image) << imported.messages;
  EXPECT_THAT(imported.messages, HasSubstr("6 slices lie turned by up to 0.80 degrees"));
}

// Turned by 2 degrees, a slice is of another orientation: its place is empty, and not because a
// slice is missing.
TEST_F(SlicesOffAxis, ASliceLeftOutForItsOrientationIsNotCalledMissing) {
  const Imported imported = import(movedCopy({{6, turnedSlice(6, {0, 1, 0}, 2)}}));
  ASSERT_TRUE(imported.image) << imported.messages;
  EXPECT_THAT(imported.messages, HasSubstr("1 slice of another orientation"));
  EXPECT_THAT(imported.messages, HasSubstr("06.dcm: 2.00 degrees"));
  EXPECT_THAT(imported.messages, Not(HasSubstr("missing")));
  EXPECT_EQ(slicesInPlace(*imported.image, {6}), kSlices - 1);
}

// A whole series turned by 90 degrees about a slanted axis is laid along the patient's axes in
// another order and then turned by far less: the user hears of the 90 degrees that the series
// lies turned by.
TEST_F(SlicesOffAxis, ATurnedSeriesIsSaidToLieTurnedByItsWholeAngle) {
  double norm = std::sqrt(6.0);
  const Vector3 axis{1 / norm, 1 / norm, 2 / norm};
  std::map<int, Placement> moved;
  for (int k = 0; k < kSlices; ++k) {
    const Placement before = straight(k);
    moved[k] = {turned(before.position, axis, 90), turned(before.row, axis, 90),
                turned(before.column, axis, 90)};
  }
  const Imported imported = import(movedCopy(moved));
  ASSERT_TRUE(imported.image) << imported.messages;
  EXPECT_THAT(imported.messages, HasSubstr("turned by 90.0 degrees against the patient's axes"));
}

// Seeded turns of single slices, of two, of the first, and of every slice to and fro, by 0.01 to
// 3 degrees about random axes through each slice's middle. Every turn shows in the file; where
// it moves a pixel by more than 0.01 mm it may not pass unsaid.
TEST_F(SlicesOffAxis, NoSliceOffTheOthersPassesUnsaid) {
  constexpr int kInputs = 1200;
  const char* const kinds[] = {"one slice", "two slices", "the first slice", "all to and fro"};
  constexpr int kKinds = std::size(kinds);
  struct Counts {
    int damaged = 0, named = 0, refused = 0, intact = 0, silent = 0;
  };
  std::array<Counts, kKinds> counts;
  std::string silentCases;
  std::mt19937 random(66);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int input = 0; input < kInputs; ++input) {
    const int kind = input % kKinds;
    const double degrees = 0.01 * std::pow(300.0, std::uniform_real_distribution(0.0, 1.0)(random));
    const auto randomAxis = [&] {
      Vector3 axis{unit(random), unit(random), unit(random)};
      const double length = std::hypot(axis[0], axis[1], axis[2]);
      for (double& v : axis) v /= length;
      return axis;
    };
    const Vector3 axis = randomAxis();
    std::map<int, Placement> moved;
    if (kind == 0) {
      const int k = std::uniform_int_distribution(1, kSlices - 1)(random);
      moved[k] = turnedSlice(k, axis, degrees);
    } else if (kind == 1) {
      const int a = std::uniform_int_distribution(1, kSlices - 1)(random);
      const int b = 1 + (a + std::uniform_int_distribution(0, kSlices - 3)(random)) % (kSlices - 1);
      moved[a] = turnedSlice(a, axis, degrees);
      moved[b] = turnedSlice(b, randomAxis(), degrees);
    } else if (kind == 2) {
      moved[0] = turnedSlice(0, axis, degrees);
    } else {
      for (int k = 0; k < kSlices; ++k) moved[k] = turnedSlice(k, axis, k % 2 ? degrees : -degrees);
    }
    const Imported imported = import(movedCopy(moved));
    // To and fro, half the slices lie turned by twice the angle against the other half.
    int required = 0, named = 0;
    for (const auto& [k, placement] : moved) {
      const double move = farthestMove(kind == 3 ? turnedSlice(k, axis, 2 * degrees) : placement);
      if (move <= 0.01) continue;
      ++required;
      named += imported.messages.find(sliceName(k)) != std::string::npos;
    }
    const bool told =
        named == required ||
        (required > 5 && (named >= 5 || imported.messages.find("slices of another orientation") !=
                                            std::string::npos));
    Counts& count = counts[kind];
    ++count.damaged;
    if (!imported.image) {
      ++count.refused;
    } else if (required == 0) {
      ++count.intact;
    } else if (told) {
      ++count.named;
    } else {
      ++count.silent;
      if (count.silent <= 2) {
        silentCases += std::string(kinds[kind]) + " by " + std::to_string(degrees) + " degrees\n" +
                       imported.messages;
      }
    }
  }
  Counts all;
  std::cout << "turn              damaged  named  refused  no loss  silent\n";
  for (int kind = 0; kind < kKinds; ++kind) {
    const Counts& c = counts[kind];
    std::printf("%-18s%7d%7d%9d%9d%8d\n", kinds[kind], c.damaged, c.named, c.refused, c.intact,
                c.silent);
    all.damaged += c.damaged, all.named += c.named, all.refused += c.refused;
    all.intact += c.intact, all.silent += c.silent;
  }
  std::printf("%-18s%7d%7d%9d%9d%8d\n", "all", all.damaged, all.named, all.refused, all.intact,
              all.silent);
  EXPECT_EQ(all.damaged, kInputs);
  EXPECT_EQ(all.silent, 0) << silentCases;
}

}  // namespace
