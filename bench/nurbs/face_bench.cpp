#include <benchmark/benchmark.h>

#include <cmath>

#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/faceter.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

/// A bicubic patch of 40 by 40 mm, bent like a jaw's mucosa, over [0, 1]².
std::unique_ptr<iTorv::NurbsSurf> bentPatch() {
  auto surface = std::make_unique<iTorv::NurbsSurf>(knots(6, 3, 0, 1), knots(6, 3, 0, 1));
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 7; ++j) {
      const double x = 40.0 * i / 6;
      const double y = 40.0 * j / 6;
      surface->setCtrlPt(i, j, Vector(x, y, 6 * std::sin(x / 13) * std::cos(y / 17)));
    }
  }
  return surface;
}

/// A circle of the parameter plane as a cubic.
std::unique_ptr<CLoop> hole(double cu, double cv, double radius,
                            const CParametricGeometry* surface) {
  auto circle = std::make_unique<iTorv::NurbsSurf>(knots(11, 3, 0, 1, knots::CyclicEnd));
  for (int k = 0; k < circle->getNumCtrlPtsU(); ++k) {
    const double angle = 2 * 3.141592653589793 * k / circle->getNumCtrlPtsU();
    circle->setCtrlPt(k, 0,
                      Vector(cu + radius * std::cos(angle), cv + radius * std::sin(angle), 0));
  }
  auto loop = std::make_unique<CLoop>();
  loop->append(std::make_unique<CParCurve>(std::move(circle), surface, true));
  return loop;
}

// The tessellation by which the skin looks up points in a face: the aim is 50 ms.
void trimmedFaceLookupTessellation(benchmark::State& state) {
  CFace face(bentPatch());
  face.addInnerLoop(hole(0.3, 0.4, 0.12, face.baseSurface()), 0.05);
  face.addInnerLoop(hole(0.7, 0.6, 0.1, face.baseSurface()), 0.05);
  face.meshType = kMeshByCurvature;
  face.meshArcTol = 0.005;
  for (auto _ : state) {
    face.invalidateDisplay();
    face.facet(true);
    state.counters["quads"] = face.faceter()->quads.count();
    state.counters["triangles"] = face.faceter()->triangles.count();
  }
}
BENCHMARK(trimmedFaceLookupTessellation)->Unit(benchmark::kMillisecond);

}  // namespace
