#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include "bench/process_cpu_time.h"
#include "kernel/base/parallel.h"
#include "kernel/boolean/engine/combine.h"
#include "kernel/boolean/engine/conversion.h"
#include "kernel/boolean/mesh_boolean.h"
#include "tests/support/mesh_shapes.h"

// Two spheres, the second shifted along the diagonal by half its radius, from 80 bands (25,280
// triangles each) to 500 (998,000). Run under `taskset -c 0`, `taskset -c 0,1` and alone for the
// gain from the cores: the loops use those the process may run on, which `cores` reports.
namespace {

CFlatMesh sphereOf(int bands, double shift) {
  return test::sphereMesh({float(shift), float(shift), float(shift)}, 10, bands);
}

void report(benchmark::State& state, const CFlatMesh& a) {
  state.counters["triangles"] = a.getNumberOfPolygons();
  state.counters["cores"] = parallelCores();
}

// From the caller's meshes to the result, as the template's design asks for it.
void sphereMinusShiftedCopy(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0));
  const CFlatMesh a = sphereOf(bands, 0), b = sphereOf(bands, 5);
  const ProcessCpuTime cpu(state);
  for (auto _ : state) {
    if (!meshBoolean(&a, &b, kDifference)) state.SkipWithError("no result");
  }
  report(state, a);
}

// The same difference on operands that are welded and measured already: the cut, its
// classification and the gathering of the result alone.
void preparedSphereMinusShiftedCopy(benchmark::State& state) {
  const int bands = static_cast<int>(state.range(0));
  const CFlatMesh a = sphereOf(bands, 0), b = sphereOf(bands, 5);
  const csg::Operand first = csg::prepareMeshForIntersection(csg::trianglesOf(a));
  const csg::Operand second = csg::prepareMeshForIntersection(csg::trianglesOf(b));
  // As the difference asks for it: A outside B, and B's inside turned, strays of 11 kept.
  const csg::Selection difference{{{csg::Keep::Outside}, {csg::Keep::Inside, true}}};
  const csg::Recipe recipe{true, 11, {difference}};
  const ProcessCpuTime cpu(state);
  for (auto _ : state) {
    if (csg::combine(first, second, recipe).meshes.empty()) state.SkipWithError("no result");
  }
  report(state, a);
}

// CGAL's corefinement on the same operands, from their triangles to the difference, for the
// figures set beside ours. Its fastest kernel (exact predicates, rounded constructions); the
// corefinement runs on one thread however many cores the process has.
void sphereMinusShiftedCopyWithCgal(benchmark::State& state) {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
  const int bands = static_cast<int>(state.range(0));
  const CFlatMesh a = sphereOf(bands, 0), b = sphereOf(bands, 5);
  const auto surfaceOf = [](const CFlatMesh& mesh) {
    SurfaceMesh surface;
    surface.reserve(mesh.getNumberOfVertices(), 3 * mesh.getNumberOfPolygons() / 2,
                    mesh.getNumberOfPolygons());
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      const Point3f& point = mesh.getVertex(vertex);
      surface.add_vertex({point.x(), point.y(), point.z()});
    }
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
      const auto corners = mesh.getPolygonVertices(polygon);
      surface.add_face(SurfaceMesh::Vertex_index(corners[0]), SurfaceMesh::Vertex_index(corners[1]),
                       SurfaceMesh::Vertex_index(corners[2]));
    }
    return surface;
  };
  const ProcessCpuTime cpu(state);
  std::size_t faces = 0;
  for (auto _ : state) {
    SurfaceMesh first = surfaceOf(a), second = surfaceOf(b), difference;
    if (!CGAL::Polygon_mesh_processing::corefine_and_compute_difference(first, second, difference))
      state.SkipWithError("no result");
    faces = difference.number_of_faces();
  }
  report(state, a);
  state.counters["result triangles"] = double(faces);
}

// What the difference spends on one operand before the cut.
void prepareOneOperand(benchmark::State& state) {
  const CFlatMesh a = sphereOf(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(csg::prepareMeshForIntersection(csg::trianglesOf(a)));
  }
  report(state, a);
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (const int bands : {80, 112, 159, 361, 500}) bench->Arg(bands);
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(sphereMinusShiftedCopy)->Apply(sizes);
BENCHMARK(preparedSphereMinusShiftedCopy)->Apply(sizes);
BENCHMARK(prepareOneOperand)->Apply(sizes);
BENCHMARK(sphereMinusShiftedCopyWithCgal)->Apply(sizes);

}  // namespace
