/*
 * Times the mesh kernel on finely divided spheres: reading a binary STL file beside VTK's reader,
 * line and closest point queries, an offset, and the census of a solid's faults. The two readers
 * share one file, written at its first use, and one measuring function that also watches the
 * process's memory. The two query benchmarks share another, which invalidates the mesh's topology
 * in each iteration so that building is measured too.
 */
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vtkNew.h>
#include <vtkSTLReader.h>

#include <chrono>
#include <fstream>
#include <random>

#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace {

CFlatMesh millionTriangles() { return test::sphereMesh({}, 30, 501); }

// Both statics are set up by the first call, the folder before the file that goes into it; later
// calls return the same path without writing again.
const std::filesystem::path& stlFile() {
  static const test::ScratchFolder folder;
  static const std::filesystem::path file = [] {
    millionTriangles().writeBinaryStl(folder / "scan.stl");
    return folder / "scan.stl";
  }();
  return file;
}

// Whole words are compared, so the field needs its colon: "VmRSS:" followed by 2048 gives 2. A
// field that is not found gives 0.
double statusMegabytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  double kilobytes = 0;
  for (std::string word; status >> word;) {
    if (word == field) status >> kilobytes;
  }
  return kilobytes / 1024;
}

// Also reports by how much the process grew at most.
template <class Read>
void measureReading(benchmark::State& state, Read read) {
  // Comes before the first look at the memory, so that making and writing the sphere does not
  // count as growth.
  const std::filesystem::path& file = stlFile();
  // Gives free heap pages back to the system; if they stayed resident, the reading could reuse
  // them without any growth showing.
  malloc_trim(0);
  // Writing 5 sets the peak, VmHWM, back to the present resident size; otherwise an earlier,
  // higher peak would be reported. The temporary stream closes with this statement, so the reset
  // takes effect before the next line.
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = statusMegabytes("VmRSS:");
  for ([[maybe_unused]] auto _ : state) read(file);
  state.counters["peakMB"] = statusMegabytes("VmHWM:") - before;
}

void ReadAndWeldStl(benchmark::State& state) {
  measureReading(state, [](const auto& file) { CFlatMesh().readStl(file); });
}

void ReadAndWeldStlWithVtk(benchmark::State& state) {
  measureReading(state, [](const auto& file) {
    vtkNew<vtkSTLReader> reader;
    reader->SetFileName(file.c_str());
    // VTK reads the file only here; setting the name just records it.
    reader->Update();
  });
}

// The search structures are built within the measured time; `buildMs` tells how much of it that
// took, with the first query.
template <class Query>
void measureQueries(benchmark::State& state, Query query) {
  CFlatMesh mesh = millionTriangles();
  std::mt19937 random(1);
  std::normal_distribution<float> normal;
  const auto direction = [&] {
    // Normalising three normally distributed components spreads the directions evenly over the
    // sphere, without crowding at the poles.
    return Vec3f{normal(random), normal(random), normal(random)}.normalized();
  };
  std::chrono::duration<double, std::milli> building{};
  for ([[maybe_unused]] auto _ : state) {
    mesh.invalidateTopology();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(query(mesh, direction));
    building += std::chrono::steady_clock::now() - start;
    // Starts at 1 because the query timed above is the first of the 100,000.
    for (int i = 1; i < 100'000; ++i) benchmark::DoNotOptimize(query(mesh, direction));
  }
  state.counters["buildMs"] =
      benchmark::Counter(building.count(), benchmark::Counter::kAvgIterations);
}

void HundredThousandLineHits(benchmark::State& state) {
  measureQueries(state, [](const CFlatMesh& mesh, const auto& direction) {
    return mesh.findLineHits(20 * direction(), direction());
  });
}

void HundredThousandFootPoints(benchmark::State& state) {
  measureQueries(state, [](const CFlatMesh& mesh, const auto& direction) {
    return mesh.findClosestHits(30.1 * direction(), 0.6);
  });
}

void OffsetByOne(benchmark::State& state) {
  const test::CapturedDiagnostics quiet;
  CFlatMesh mesh = millionTriangles();
  for ([[maybe_unused]] auto _ : state) {
    CFlatMesh offset;
    mesh.offsetMesh(1, 0, offset);
  }
}

// The census of a solid as large as a template, every check of it by exact predicates.
void CensusOfASolidOf(benchmark::State& state) {
  const CFlatMesh mesh = test::sphereMesh({}, 30, static_cast<int>(state.range(0)));
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(Mesh::findSolidFaults(mesh));
  }
  state.counters["triangles"] = mesh.getNumberOfPolygons();
}

// The census after a few polygons changed, as the changes of fine facets leave a template: the
// sides and parts counted anew, the crossings of the changed ones alone.
void CensusAfterAFewChangesOf(benchmark::State& state) {
  const CFlatMesh mesh = test::sphereMesh({}, 30, static_cast<int>(state.range(0)));
  std::vector<int> changed;
  // Every 40th polygon, so 0, 40, 80 and so on: 2.5 percent of them, spread over the whole mesh.
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); polygon += 40)
    changed.push_back(polygon);
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(Mesh::findSolidFaultsAfter(mesh, Mesh::SolidFaults{}, changed));
  }
  state.counters["triangles"] = mesh.getNumberOfPolygons();
}

BENCHMARK(ReadAndWeldStl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadAndWeldStlWithVtk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HundredThousandLineHits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HundredThousandFootPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OffsetByOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CensusOfASolidOf)->Arg(132)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CensusAfterAFewChangesOf)->Arg(125)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
