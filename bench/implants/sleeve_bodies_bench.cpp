/*
 * Times the computation of a sleeve's support and bore for one implant in three forms: from the
 * plain measures, from a definition in JSON, and with trimming, ovality and glue gaps added. The
 * three benchmarks differ just in the definition and options that they hand to a common loop, so
 * their times can be compared.
 */
#include <benchmark/benchmark.h>

#include "implants/bodies/sleeve_bodies.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

// A catalogue sleeve, 5 mm long and 6 mm across, 6 mm above a 4 x 10 implant.
SleeveBodySnapshot oneImplant(const char* definition) {
  SleeveBodySnapshot implant;
  implant.kit = 900;
  implant.diameter = 4;
  implant.length = 10;
  implant.sleeve = {5, 6, 2.5, 0.5};
  implant.definition = definition;
  implant.across = Vec3d(0, 1, 0);
  return implant;
}

void computeBodies(benchmark::State& state, const SleeveBodySnapshot& implant,
                   const SleeveBodyOptions& options) {
  // Both meshes are made anew in each iteration, so that no result is added to the one before;
  // their construction and destruction are part of the time.
  for (auto _ : state) {
    CFlatMesh support;
    CFlatMesh bore;
    const SleeveBodyResult result = computeSleeveBodies(implant, support, bore, options);
    // An empty bore counts as a failure even where the result reports success.
    if (!result.ok() || bore.getNumberOfPolygons() == 0) state.SkipWithError("no bodies");
    benchmark::DoNotOptimize(bore.getNumberOfPolygons());
  }
}

SleeveBodyOptions templateOptions() {
  SleeveBodyOptions options;
  options.flags = SleeveBodyOptions::forTemplate;
  options.printerOffset = 0.02;
  return options;
}

// Support and bore of one implant, each as the template asks for them; the budget is 100 ms.
void BM_SleeveBodiesTurned(benchmark::State& state) {
  computeBodies(state, oneImplant(""), templateOptions());
}

void BM_SleeveBodiesFromDefinition(benchmark::State& state) {
  computeBodies(state,
                oneImplant(R"({"Sleeve": {"holeR": 2.5, "bodyR": 3, "L": 5, "H": 0,)"
                           R"( "rimHeight": 0.5, "rimR": 3.5, "numRimFacets": 4,)"
                           R"( "xOnRimFacets": 3.3}})"),
                templateOptions());
}

void BM_SleeveBodiesTrimmedOvalAndGlued(benchmark::State& state) {
  SleeveBodyOptions options = templateOptions();
  // The trims are added to the template's flag with |=, as a plain assignment would drop it.
  options.flags |= SleeveBodyOptions::trimDistal | SleeveBodyOptions::trimMesial;
  options.ovality = 1.2;
  options.glueVertical = options.glueHorizontal = true;
  options.glueCount = 3;
  // The definition has the hole, body and length of the one above but no rim.
  computeBodies(state, oneImplant(R"({"Sleeve": {"holeR": 2.5, "bodyR": 3, "L": 5, "H": 0}})"),
                options);
}

BENCHMARK(BM_SleeveBodiesTurned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleeveBodiesFromDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleeveBodiesTrimmedOvalAndGlued)->Unit(benchmark::kMillisecond);

}  // namespace
