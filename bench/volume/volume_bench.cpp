#include <benchmark/benchmark.h>
#include <itkGDCMImageIO.h>
#include <itkGDCMSeriesFileNames.h>
#include <itkImageSeriesReader.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

#include "bench/process_cpu_time.h"
#include "kernel/archive/archive_storage.h"
#include "tests/support/python.h"
#include "tests/support/run_scratch_folder.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "volume/dicom/patient_axes.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"
#include "volume/dicom/stack_rows.h"
#include "volume/dicom/wide_vectors.h"
#include "volume/volume_data.h"
#include "volume/volume_record.h"
#include "volume/voxels.h"

namespace {

#if defined(__x86_64__)
/// Where TARVELUNE_BENCH_VECTORS is 256, the 512-bit bodies are held back for the whole run, so
/// that the 256-bit ones can be timed and their voxels hashed on a processor that has both.
const WidestVectorsHeldBack heldBack([] {
  const char* vectors = std::getenv("TARVELUNE_BENCH_VECTORS");
  return vectors && std::string_view(vectors) == "256";
}());
#endif

/// Holds the phantom with 512 x 512 x 400 voxels and the turned series made of it: over a
/// gigabyte, which goes however the run ends, or at the next run's start after a SIGKILL.
const test::RunScratchFolder& folder() {
  [[maybe_unused]] static const bool swept = (test::removeScratchOfEndedRuns(), true);
  static const test::RunScratchFolder scratch;
  if (!std::filesystem::exists(scratch / "dicom")) {
    phantom::writeDicomSeries(
        phantom::makeVolume(
            {.voxelSize = 0.25, .low = {-64, -60, -54}, .high = {63.8, 67.8, 45.8}}),
        scratch / "dicom");
  }
  return scratch;
}

/// The same series turned by `degrees` about `axis` (in the patient's coordinates), which the
/// import samples anew along the patient's axes. With `feetFirst`, the slices lie `feetFirst` mm
/// apart from the top down and their columns run backwards, so that their normal points to the
/// feet. Each file is written in one go, as the straight series' are: written in the small pieces
/// of pydicom's writer, the system's cache held it in pages that took some 2 ms longer to read for
/// the 400 files than the same bytes written at once.
std::filesystem::path turnedFolder(std::string_view name, std::array<double, 3> axis,
                                   double degrees, double feetFirst = 0) {
  const std::filesystem::path turned = folder() / name;
  if (!std::filesystem::exists(turned)) {
    const auto number = [](double value) { return std::to_string(value); };
    test::runPython(folder().path(), "axis = [" + number(axis[0]) + ", " + number(axis[1]) + ", " +
                                         number(axis[2]) + "]\ndegrees = " + number(degrees) +
                                         "\nfeetFirst = " + number(feetFirst) + "\nturned = \"" +
                                         std::string(name) + "\"\n" + R"(
import glob, io, math, os, numpy, pydicom
x, y, z = numpy.array(axis, float) / numpy.linalg.norm(axis)
c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
rotation = numpy.array([[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
                        [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
                        [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]])
os.makedirs(turned)
names = sorted(glob.glob("dicom/*.dcm"), key=lambda n: -float(pydicom.dcmread(n).ImagePositionPatient[2]))
for k, name in enumerate(names):
    d = pydicom.dcmread(name)
    if feetFirst:
        position, along = list(map(float, d.ImagePositionPatient)), list(map(float, d.ImageOrientationPatient))
        position[2] = 50 - k * feetFirst
        d.ImagePositionPatient = [f"{v:.4f}" for v in position]
        d.ImageOrientationPatient = [f"{v:.6f}" for v in along[:3] + [-v for v in along[3:]]]
        d.SliceThickness = feetFirst
    axes = numpy.array(d.ImageOrientationPatient, float).reshape(2, 3) @ rotation.T
    d.ImageOrientationPatient = [f"{v:.6f}" for v in axes.flatten()]
    d.ImagePositionPatient = [f"{v:.4f}" for v in rotation @ numpy.array(d.ImagePositionPatient, float)]
    written = io.BytesIO()
    d.save_as(written)
    with open(os.path.join(turned, os.path.basename(name)), "wb") as file:
        file.write(written.getvalue())
)");
  }
  return turned;
}

oxaVolumeData importFolder(const std::filesystem::path& dicom = folder() / "dicom") {
  oxaVolumeData volume;
  volume.importDicomSeries("bench", findDicomSeries(dicom)->series.at(0).files, {}, {});
  return volume;
}

void writeRecord(const oxaVolumeData& volume, benchmark::State& state) {
  ON_BinaryFile file(folder() / "record", ON_BinaryFile::Mode::write3dm);
  if (!file.WriteObject(volume) || !file.Commit()) state.SkipWithError(file.Error().c_str());
}

double statusKibibytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word && word != key) continue;
  return status >> word ? std::stod(word) : 0;
}

void readWithItk(const std::string& dicom) {
  const auto names = itk::GDCMSeriesFileNames::New();
  names->SetDirectory(dicom);
  const auto reader = itk::ImageSeriesReader<ItkVolume>::New();
  reader->SetImageIO(itk::GDCMImageIO::New());
  reader->SetFileNames(names->GetInputFileNames());
  reader->Update();
}

/// Counts the peak of the memory that the imports take, as a multiple of the straight volume's 210
/// MB. The memory that the benches before freed is handed back first: kept by the allocator, it
/// would serve the imports without raising the peak, which would then depend on what ran before.
void importsOf(const std::filesystem::path& dicom, benchmark::State& state) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // Forgets the peak so far.
  const double before = statusKibibytes("VmRSS:");
  {
    const ProcessCpuTime cpu(state);
    for (auto _ : state) importFolder(dicom);
  }
  state.counters["memory/voxelBytes"] = (statusKibibytes("VmHWM:") - before) / (512 * 400);
}

// Should take at most 0.3 of the CPU time of ITK's reader, on one core and on six.
void FolderToVolume(benchmark::State& state) { importsOf(folder() / "dicom", state); }

// The same slices turned, sampled anew into a grid that holds them all, about 1.5 times as many
// voxels. Should take at most twice the straight import's CPU time and memory.
void TurnedFolderToVolume(benchmark::State& state) {
  importsOf(turnedFolder("turned", {0, 0, 1}, 15), state);
}

// The same turn with the slices 0.33 mm apart and their normal pointing to the feet: the grid's
// origin then lies a few units in the last place off the slices, and its layers must still take
// one slice each.
void FeetFirstTurnedFolderToVolume(benchmark::State& state) {
  importsOf(turnedFolder("feetFirst", {0, 0, 1}, 15, 0.33), state);
}

// The same slices tipped by 15 degrees about the patient's left-right axis: each row of the grid
// keeps its place between two slices and takes both.
void TippedFolderToVolume(benchmark::State& state) {
  importsOf(turnedFolder("tipped", {1, 0, 0}, 15), state);
}

// The same slices turned by 90 degrees about a slanted axis: laid along the patient's axes in
// another order they are still turned by tens of degrees, and the grid that holds them all has
// about three times the straight volume's voxels, which its memory cannot be kept below.
void SlantedQuarterTurnFolderToVolume(benchmark::State& state) {
  importsOf(turnedFolder("slanted", {1, -2, 0.5}, 90), state);
}

// Runs `ours` and `theirs` in turns, one of each at a time, so that a change of the load on a
// shared machine falls on both alike: `ratio` is our CPU time over theirs, each summed over the
// turns, with each one's CPU time a turn (`cpuMs` and `theirsCounter`), and ours in wall time
// (`wallMs`). `medianCpuMs` and `slowestCpuMs` are those of our turns alone, and `medianRatio` our
// median turn over theirs: on a virtual machine that hands freed memory back to its host, the turn
// that first touches memory the host took back costs several times the others, and sets much of
// the sum, which the medians leave out.
template <class Ours, class Theirs>
void inTurns(benchmark::State& state, Ours ours, Theirs theirs, const char* theirsCounter) {
  double oursSeconds = 0, theirsSeconds = 0;
  std::vector<double> oursTurns, theirsTurns;
  std::chrono::steady_clock::duration oursWall{};
  for (auto _ : state) {
    const double start = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    ours();
    oursWall += std::chrono::steady_clock::now() - wallStart;
    const double between = processSeconds();
    theirs();
    oursSeconds += between - start;
    oursTurns.push_back(between - start);
    theirsTurns.push_back(processSeconds() - between);
    theirsSeconds += theirsTurns.back();
  }
  const auto median = [](std::vector<double>& turns) {
    std::ranges::sort(turns);
    const std::size_t half = turns.size() / 2;
    return turns.size() % 2 != 0 ? turns[half] : (turns[half - 1] + turns[half]) / 2;
  };
  using benchmark::Counter;
  if (!oursTurns.empty()) {
    const double ours = median(oursTurns);
    state.counters["medianCpuMs"] = 1000 * ours;
    state.counters["slowestCpuMs"] = 1000 * oursTurns.back();
    state.counters["medianRatio"] = ours / median(theirsTurns);
  }
  state.counters["ratio"] = oursSeconds / theirsSeconds;
  state.counters["cpuMs"] = Counter(1000 * oursSeconds, Counter::kAvgIterations);
  state.counters[theirsCounter] = Counter(1000 * theirsSeconds, Counter::kAvgIterations);
  state.counters["wallMs"] =
      Counter(std::chrono::duration<double, std::milli>(oursWall).count(), Counter::kAvgIterations);
}

// A turned series' import and the straight one's in turns, one of each at a time, so that a
// change of the load falls on both alike, after one of each that is not counted (a process's
// first imports cost more than its later ones): `ratio` is the turned imports' CPU time over the
// straight ones', each summed over the turns. Should be at most 2.
void TurnedAgainstStraight(benchmark::State& state, std::string_view name,
                           std::array<double, 3> axis, double degrees) {
  const std::filesystem::path straight = folder() / "dicom";
  const std::filesystem::path turned = turnedFolder(name, axis, degrees);
  importFolder(straight);
  importFolder(turned);
  inTurns(
      state, [&] { importFolder(turned); }, [&] { importFolder(straight); }, "straightCpuMs");
}

// Not a timing: the voxels of each kind of series, hashed, in the label, so that a change meant
// to make the import faster can be shown to leave every voxel and the grey ranges as they were.
void ImportedVoxelHashes(benchmark::State& state) {
  const std::pair<const char*, std::filesystem::path> series[] = {
      {"straight", folder() / "dicom"},
      {"turned", turnedFolder("turned", {0, 0, 1}, 15)},
      {"feetFirst", turnedFolder("feetFirst", {0, 0, 1}, 15, 0.33)},
      {"tipped", turnedFolder("tipped", {1, 0, 0}, 15)},
      {"slanted", turnedFolder("slanted", {1, -2, 0.5}, 90)},
      {"offAxis", turnedFolder("offAxis", {0.3, 0.2, 1}, 5)}};
  std::string label;
  for (auto _ : state) {
    label.clear();
    for (const auto& [name, path] : series) {
      const oxaVolumeData volume = importFolder(path);
      vtkImageData& image = *volume.getImageData();
      std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
      const auto mix = [&hash](const void* data, std::size_t bytes) {
        for (const auto* b = static_cast<const unsigned char*>(data); bytes--; ++b)
          hash = (hash ^ *b) * 1099511628211ull;
      };
      const auto voxels = voxelsOf(image);
      mix(voxels.data(), voxels.size_bytes());
      mix(image.GetDimensions(), 3 * sizeof(int));
      mix(image.GetOrigin(), 3 * sizeof(double));
      for (const Interval& range : {volume.getFullRange(), volume.getSignificantRange()}) {
        mix(&range.start, sizeof(double));
        mix(&range.end, sizeof(double));
      }
      char text[64];
      std::snprintf(text, sizeof text, "%s=%016llx ", name, static_cast<unsigned long long>(hash));
      label += text;
    }
  }
  state.SetLabel(label);
}

void FolderToVolumeWithItk(benchmark::State& state) {
  const std::string dicom = folder() / "dicom";
  const ProcessCpuTime cpu(state);
  for (auto _ : state) readWithItk(dicom);
}

// Our import and ITK's reader in turns, one import each at a time, so that a change of the load
// on a shared machine falls on both alike: `ratio` is our CPU time over ITK's, each summed over
// the turns, after one import of each that is not counted (the first in a process costs more).
void FolderToVolumeAgainstItk(benchmark::State& state) {
  const std::string dicom = folder() / "dicom";
  importFolder();
  readWithItk(dicom);
  inTurns(
      state, [] { importFolder(); }, [&] { readWithItk(dicom); }, "itkCpuMs");
}

// The sampling alone of a turned series' layer: the rows of a layer of 628 x 628 voxels turned by
// 15 degrees against a slice of 512 x 512 grey values, as TurnedFolderToVolume's grid takes them (a
// third of the layer beyond the slice), with the processor's wider vectors or without.
// `nsPerVoxel` is the time of one voxel of the layer.
void TurnedSliceRow(benchmark::State& state) {
  constexpr int kSize = 512, kGrid = 628;
  std::mt19937 random(3);
  std::uniform_int_distribution<int> grey(-1024, 3071);
  std::vector<std::int16_t> pixels(kSize * kSize);
  for (std::int16_t& pixel : pixels) pixel = static_cast<std::int16_t>(grey(random));
  const double turn = 15 * std::numbers::pi / 180, c = std::cos(turn), s = std::sin(turn);
  std::vector<std::int16_t> layer(kGrid * kGrid);
  for (auto _ : state) {
    for (int j = 0; j < kGrid; ++j) {
      // The grid's origin lies beyond the slice's corner, as where a series is turned.
      const double x = -58, y = j - 58.0;
      sampleSliceRow(pixels, kSize, kSize, &layer[j * kGrid], kGrid, {c * x - s * y, s * x + c * y},
                     {c, s}, {0, 0}, state.range(0) != 0);
    }
    benchmark::DoNotOptimize(layer.data());
  }
  state.counters["nsPerVoxel"] =
      benchmark::Counter(static_cast<double>(kGrid) * kGrid * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same for 16 slices of one size side by side, as the layers of a turned series' grid that
// lie in them take them, on the 512-bit vectors or not. `nsPerVoxel` is the time of one voxel of
// the 16 layers.
void TurnedSliceRowsSideBySide(benchmark::State& state) {
  constexpr int kSize = 512, kGrid = 628, kSlices = 16;
  std::mt19937 random(3);
  std::uniform_int_distribution<int> grey(-1024, 3071);
  std::vector<std::vector<std::int16_t>> slices(kSlices, std::vector<std::int16_t>(kSize * kSize));
  std::vector<const std::vector<std::int16_t>*> from;
  for (auto& slice : slices) {
    for (std::int16_t& pixel : slice) pixel = static_cast<std::int16_t>(grey(random));
    from.push_back(&slice);
  }
  const double turn = 15 * std::numbers::pi / 180, c = std::cos(turn), s = std::sin(turn);
  std::vector<std::vector<std::int16_t>> layers(kSlices, std::vector<std::int16_t>(kGrid * kGrid));
  std::vector<std::int16_t*> to(kSlices);
  const SlicesSideBySide sideBySide(from, kSize, kSize);
  for (auto _ : state) {
    for (int j = 0; j < kGrid; ++j) {
      const double x = -58, y = j - 58.0;
      for (int k = 0; k < kSlices; ++k) to[k] = &layers[k][j * kGrid];
      sideBySide.sampleRows(to, kGrid, {c * x - s * y, s * x + c * y}, {c, s}, {0, 0},
                            state.range(0) != 0);
    }
    benchmark::DoNotOptimize(layers.data());
  }
  state.counters["nsPerVoxel"] =
      benchmark::Counter(static_cast<double>(kGrid) * kGrid * kSlices * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The rows of a tipped series' layer between 16 slices of 512 x 512 grey values, as the grid of
// TippedFolderToVolume takes them in a band: tipped by 15 degrees about the slices' rows, each row
// of the layer keeps its row between two slices, on whole pixels, and a slice lies each four rows
// or so. The layer stays in the caches, so that the rows' own work is timed, with the processor's
// wider vectors or without. `nsPerRow` is the time of one row of 512 voxels.
void TippedLayerRows(benchmark::State& state) {
  constexpr int kSize = 512, kSlices = 16, kRows = 58;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> grey(-1024, 3071);
  // Each slice from a line of the caches on, as the import holds them.
  std::vector<std::vector<std::int16_t>> slices(kSlices,
                                                std::vector<std::int16_t>(kSize * kSize + 32));
  StackPixels stack;
  stack.columns = stack.rows = kSize;
  for (auto& slice : slices) {
    for (std::int16_t& pixel : slice) pixel = static_cast<std::int16_t>(grey(random));
    stack.slices.push_back(slice.data() +
                           (-reinterpret_cast<std::uintptr_t>(slice.data()) % 64) / 2);
    stack.offsets.push_back({0, 0});
  }
  const double turn = 15 * std::numbers::pi / 180, c = std::cos(turn), s = std::sin(turn);
  StackCoordinates coordinates{{0, 200.3, 0.1}, {{{1, 0, 0}, {0, c, s}, {0, -s, c}}}};
  std::vector<std::int16_t> layer(kSize * kRows);
  for (auto _ : state) {
    for (int j = 0; j < kRows; ++j) {
      // A row within a hair of a slice takes that slice alone, which the import does apart.
      j = sampleRowsBetweenSlices(stack, coordinates, layer.data(), kSize, 0, j, kRows, 1e-9,
                                  state.range(0) != 0);
      if (j == kRows) break;
    }
    benchmark::DoNotOptimize(layer.data());
  }
  state.counters["nsPerRow"] =
      benchmark::Counter(kRows * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void WriteRecord(benchmark::State& state) {
  const oxaVolumeData volume = importFolder();
  for (auto _ : state) writeRecord(volume, state);
}

void ReadRecord(benchmark::State& state, bool warmCache) {
  writeRecord(importFolder(), state);
  VolumeRecordOptions options{folder().path()};
  const auto read = [&] {
    if (!warmCache) std::filesystem::remove(folder() / "bench.mha");
    ON_BinaryFile file(folder() / "record", ON_BinaryFile::Mode::read3dm);
    file.SetContext(&options);
    if (oxaVolumeData volume; !file.ReadObject(volume)) state.SkipWithError(file.Error().c_str());
  };
  if (warmCache) read();
  for (auto _ : state) read();
}

void inWallTime(benchmark::internal::Benchmark* run) {
  run->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(2);
}

void inTurns(benchmark::internal::Benchmark* run) {
  run->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
}

BENCHMARK(FolderToVolume)->Apply(inWallTime);
BENCHMARK(TurnedFolderToVolume)->Apply(inWallTime);
BENCHMARK(FeetFirstTurnedFolderToVolume)->Apply(inWallTime);
BENCHMARK(TippedFolderToVolume)->Apply(inWallTime);
BENCHMARK(SlantedQuarterTurnFolderToVolume)->Apply(inWallTime);
BENCHMARK(FolderToVolumeWithItk)->Apply(inWallTime);
BENCHMARK_CAPTURE(TurnedAgainstStraight, turned, "turned", {0, 0, 1}, 15)->Apply(inTurns);
BENCHMARK_CAPTURE(TurnedAgainstStraight, tipped, "tipped", {1, 0, 0}, 15)->Apply(inTurns);
BENCHMARK_CAPTURE(TurnedAgainstStraight, slanted, "slanted", {1, -2, 0.5}, 90)->Apply(inTurns);
BENCHMARK(TurnedSliceRow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(TurnedSliceRowsSideBySide)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(TippedLayerRows)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(ImportedVoxelHashes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderToVolumeAgainstItk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(WriteRecord)->Apply(inWallTime);
BENCHMARK_CAPTURE(ReadRecord, cold, false)->Apply(inWallTime);
BENCHMARK_CAPTURE(ReadRecord, warm, true)->Apply(inWallTime);

}  // namespace
