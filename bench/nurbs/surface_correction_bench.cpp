#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/curves_on_meshes.h"
#include "kernel/modelling/iso_curve_volume.h"
#include "kernel/nurbs/fitting/implicit_rbf.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/reshape/refinement.h"

using iTorv::NurbsSurf;

namespace {

// A flat cubic net of 30 × 30 over 24 × 24 mm.
NurbsSurf flatNet() {
  NurbsSurf surface(knots(29, 3, 0, 1), knots(29, 3, 0, 1));
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 30; ++j)
      surface.setCtrlPt(i, j, Vector(24 * i / 29.0 - 12, 24 * j / 29.0 - 12, 0));
  }
  return surface;
}

// As many points as the hole fill keeps, on a gentle bowl over the net.
CDataPointList bowlPoints() {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coordinate(-10, 10);
  CDataPointList points;
  for (int k = 0; k < 1998; ++k) {
    const double x = coordinate(random), y = coordinate(random);
    points.append(CDataPoint(Vector(x, y, (x * x + y * y) / 50)));
  }
  return points;
}

// The aim is below a second; a run that misses the tolerance counts for nothing.
void HoleFillCorrection(benchmark::State& state) {
  const NurbsSurf start = flatNet();
  const CDataPointList points = bowlPoints();
  SurfaceCorrectionOptions options;
  options.nTarget = 1998;
  options.skipFlagged = true;
  options.assignParams = true;
  options.sampleDistance = 0.01;
  options.abortOnLargeError = true;
  for (auto _ : state) {
    NurbsSurf surface = start;
    CDataPointList copy = points;
    CDataPointSubset all(copy);
    state.counters["met"] = rbf3(surface, 0.01, all, options);
  }
}
BENCHMARK(HoleFillCorrection)->Unit(benchmark::kMillisecond);

// Fifteen great circles of the sphere of radius 10 as bands, about 1,500 samples in all.
std::vector<NurbsSurf> greatCircleBands() {
  std::vector<NurbsSurf> bands;
  for (int k = 0; k < 15; ++k) {
    const double phi = k * std::numbers::pi / 15;
    const Vector along(std::cos(phi), std::sin(phi), 0), normal(-std::sin(phi), std::cos(phi), 0);
    NurbsSurf band(knots(49, 3, 0, 1, knots::CyclicEnd), knots(1, 1, -0.5, 0.5));
    for (int i = 0; i < 50; ++i) {
      const double a = 2 * std::numbers::pi * i / 50;
      const Vector on = 10 * (std::cos(a) * along + Vector(0, 0, std::sin(a)));
      band.setCtrlPt(i, 0, on - 0.5 * normal);
      band.setCtrlPt(i, 1, on + 0.5 * normal);
    }
    bands.push_back(band);
  }
  return bands;
}

// The aim is below 3 seconds: the user waits for the final volume.
void VolumeFromIsoCurves(benchmark::State& state) {
  const std::vector<NurbsSurf> start = greatCircleBands();
  for (auto _ : state) {
    std::vector<NurbsSurf> bands = start;
    std::vector<NurbsSurf*> pointers;
    for (NurbsSurf& band : bands) pointers.push_back(&band);
    const auto mesh = meshFromIsoCurves(pointers, false, 0.1, 7);
    state.counters["triangles"] = mesh ? mesh->getNumberOfPolygons() : 0;
  }
}
BENCHMARK(VolumeFromIsoCurves)->Unit(benchmark::kMillisecond);

// The part of it that solves the field, whose centres the counter gives.
void ImplicitFieldOfIsoCurves(benchmark::State& state) {
  CDataPointList records;
  for (const NurbsSurf& band : greatCircleBands()) {
    std::vector<PointAndNormal> samples;
    sampleMiddleIsoLine(band, samples);
    for (const PointAndNormal& sample : samples) {
      records.append(CDataPoint(sample.point, Vector{0, 0}, sample.normal));
    }
  }
  for (auto _ : state) {
    const auto field = buildImplicitRBF(CDataPointSubset(records), 1500, 0, 0.1);
    state.counters["centres"] = field ? field->getNumPoints() : 0;
  }
}
BENCHMARK(ImplicitFieldOfIsoCurves)->Unit(benchmark::kMillisecond);

}  // namespace
