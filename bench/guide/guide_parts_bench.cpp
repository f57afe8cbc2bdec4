/*
 * Times four computations of the guide on synthetic meshes: the mucosa plate, the scan's
 * preparation for the difference, the wire's preview and the label's engraving. Each benchmark
 * builds its meshes before the timed loop, so that their making is not measured, and reports the
 * size of the input as the counter "triangles". The plate, the wire and the label mark their run
 * as failed where no mesh or solid comes back, as a quick failure would otherwise pass for a fast
 * result.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "guide/compute/element_geometry.h"
#include "guide/compute/scan_preparation.h"
#include "guide/design/design_picking.h"
#include "guide/label/imprinted_label.h"
#include "guide/mucosa/mucosa_support.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "tests/guide/phantom_design.h"

namespace {

// A plate on the phantom's gums under the front of the buccal wire, as the template's computation
// makes it beside the rest.
void mucosaPlateOnAScanOf(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  GuideElementSnapshot plate = test::element(MucosaSupport, "MucosaSupport-1", {1, 0, 1, 2.2});
  const double along = 0.5 * (test::alongOf(31) + test::alongOf(32));
  for (int k = 0; k < 16; ++k) {
    const double around = 2 * std::numbers::pi * k / 16;
    // The sixteen picks lie 22.5 degrees apart on an ellipse about (along, -6.5), midway between
    // 31 and 32. For k = 0 the pick is at along + 4 and -6.5, for k = 4 at along and -4.5.
    test::addPick(*scan, plate, along + 4 * std::cos(around), 1, -6.5 + 2 * std::sin(around));
  }
  // The boundary depends on the picks alone, so it is built once and stays out of the measured
  // time.
  const auto curve = buildMucosaBoundaryCurve(plate);
  for (auto _ : state) {
    const MucosaSupportResult result = computeMucosaSupport(*scan, *curve, 2.2, Vec3d(0, 0, 1));
    if (!result.solid) state.SkipWithError(result.reason.c_str());
    benchmark::DoNotOptimize(result.solid.get());
  }
  state.counters["triangles"] = scan->getNumberOfPolygons();
}
// Real time is the wall clock, which also covers work done on other threads; CPU time would count
// the calling thread.
BENCHMARK(mucosaPlateOnAScanOf)->Arg(250'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan's preparation for the template's difference, on the phantom's scan with the given
// number of its facets repeated the other way round, spread evenly over it.
void scanPreparationWithFacetsDoubledBack(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, 250'000);
  CFlatMesh doubled(*scan);
  const int twins = static_cast<int>(state.range(0));
  for (int k = 0; k < twins; ++k) {
    // The whole-number stride spreads the twins: with 250,000 facets and 2,500 twins it is 100, so
    // facets 0, 100, 200 and so on are taken. With no twins the loop does not run, and nothing is
    // divided by zero.
    const auto corners = scan->getPolygonVertices(k * (scan->getNumberOfPolygons() / twins));
    // The copy has the scan's vertices under the same indices, so the corners can be used as they
    // are. Reversed, they make a facet on the same three points that faces the other way.
    doubled.addPolygon(std::vector<int>(corners.rbegin(), corners.rend()));
  }
  for (auto _ : state) {
    const PreparedScan prepared = cleanScanForDifference(doubled, Vec3d(0, 0, 1));
    benchmark::DoNotOptimize(prepared.mesh.get());
  }
  state.counters["triangles"] = doubled.getNumberOfPolygons();
}
BENCHMARK(scanPreparationWithFacetsDoubledBack)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2'500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A contact point of a buccal wire of eight points dragged along the teeth of a scan: each step
// finds the point under the pointer on the scan and rebuilds the wire's preview.
void wirePreviewWhileDragging(benchmark::State& state) {
  const auto scan = test::phantomScan(0, 0, static_cast<int>(state.range(0)));
  GuideElementSnapshot wire = test::element(BuccalWire, "BuccalWire-1", {1, 0, 1, 1});
  for (const int fdi : {44, 43, 42, 41, 31, 32, 33, 34})
    test::addPick(*scan, wire, test::alongOf(fdi), 1, -3.5);
  const double from = test::alongOf(41), to = test::alongOf(31);
  int step = 0;
  for (auto _ : state) {
    // The drag goes from 41 towards 31 in twentieths and then starts over: step 10 is halfway,
    // step 19 at 95 percent, step 20 at 41 again.
    const double along = from + (to - from) * (step++ % 20) / 20.0;
    const Vec3d outward = test::toVec3d(phantom::archFrame(along).outward);
    const Vec3d start = test::toVec3d(phantom::fromArch({along, 14.0}, -3.5));
    // The ray starts out in front of the teeth and runs back against the outward direction, as a
    // pointer would look at them.
    const auto hit = intersectModel(*scan, Point3d(start[0], start[1], start[2]), -outward, 14);
    if (!hit) {
      state.SkipWithError("the pointer missed the scan");
      break;
    }
    // Index 3 is the fourth pick, the one on 41, so the order of the teeth in the loop above
    // matters. The seven other points stay where they are.
    wire.points[3] = {Vec3d(hit->first[0], hit->first[1], hit->first[2]), hit->second, false};
    const ElementBuild preview = buildElementGeometry(wire, {.final = false});
    if (!preview.mesh) state.SkipWithError("no preview");
    benchmark::DoNotOptimize(preview.mesh.get());
  }
  state.counters["triangles"] = scan->getNumberOfPolygons();
}
BENCHMARK(wirePreviewWhileDragging)->Arg(250'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thirty letters along an arch on a slab of about 50,000 triangles.
void labelOfThirtyLetters(benchmark::State& state) {
  CFlatMesh slab;
  const Point3f low(-30, -12, 0), high(30, 20, 3);
  // The bits of the number choose low or high for x, y and z: corner 5 is binary 101, so it lies
  // at (30, -12, 3).
  for (int corner = 0; corner < 8; ++corner) {
    slab.addVertex({(corner & 1 ? high : low).x(), (corner & 2 ? high : low).y(),
                    (corner & 4 ? high : low).z()});
  }
  // The corners of each face run counterclockwise seen from outside, so both triangles cut from it
  // along a-c face outward.
  for (const auto& [a, b, c, d] : {std::array{0, 2, 3, 1},
                                   {4, 5, 7, 6},
                                   {0, 1, 5, 4},
                                   {2, 6, 7, 3},
                                   {0, 4, 6, 2},
                                   {1, 3, 7, 5}}) {
    slab.addPolygon({a, b, c});
    slab.addPolygon({a, c, d});
  }
  // Where a pass splits each triangle into four, the 12 triangles of the box become 12 x 4^6 =
  // 49,152.
  for (int pass = 0; pass < 6; ++pass) slab.subdivide(true);
  CDataPointList points;
  for (int k = 0; k <= 8; ++k) {
    const double x = -20 + 5 * k;
    // The nine points lie on the slab's top at z = 3, on a parabola with y = 8 at both ends and 0
    // in the middle.
    points.append(CDataPoint(Vector{x, 0.02 * x * x, 3}, Vector{0, 0}));
  }
  const auto arch = interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
  for (auto _ : state) {
    const LabelEngraving engraving =
        imprintLabel(slab, u"Dr. Zoë Müller-Lüdenscheidt (T-1)", *arch, 2, kLabelDepth, true);
    if (!engraving.mesh) state.SkipWithError(engraving.failure.c_str());
    benchmark::DoNotOptimize(engraving.mesh.get());
  }
  state.counters["triangles"] = slab.getNumberOfTriangles();
}
BENCHMARK(labelOfThirtyLetters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
