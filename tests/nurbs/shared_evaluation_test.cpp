// Panorama columns and mouse moves evaluate one curve while worker threads evaluate it too: a
// const evaluation may neither allocate nor keep anything in the object.

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/nurbs/knot_cases.h"

// The replacements below pair malloc with free, which GCC cannot see through its inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

thread_local bool tCounting = false;
thread_local int tAllocations = 0;

void* allocate(std::size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form that the library and the sanitizers may pair with another, so that all meet in malloc
// and free.
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

using iTorv::NurbsSurf;

// Everything that a caller may ask of a curve or a surface at (u, v), folded into one vector so
// that runs can be compared bit for bit.
Vector evaluateAll(const CParametricGeometry& geometry, double u, double v) {
  const DerivTable table = geometry.evalDerivatives(3, u, v);
  Vector folded = geometry.pointAt(u, v);
  for (const auto& row : table) {
    for (const Vec3d& entry : row) folded += Vector(entry);
  }
  folded += geometry.computeNormal(u, v) + geometry.getSideVector(u, true);
  if (const auto* spline = dynamic_cast<const NurbsSurf*>(&geometry)) {
    Vector point;
    Vector normal;
    spline->getPointAndNormal(u, v, point, normal);
    folded += spline->evalPoint(u, v) + spline->getNormal(u, v) + point + normal;
    folded += spline->getUnitTangent(u);
  }
  double k1 = 0;
  double k2 = 0;
  Vector normal;
  if (geometry.getCurvature(u, v, k1, k2, normal)) folded += Vector(k1, k2, 0) + normal;
  folded[0] += curvatureFromDerivatives(table[1][0], table[2][0]);
  return folded;
}

struct Shapes {
  NurbsSurf ring = test::circle(3);
  NurbsSurf cubic = test::randomSpline(knots(9, 3, 0, 1));
  NurbsSurf cyclic = test::randomSpline(knots(7, 3, 0, 2, knots::CyclicEnd));
  NurbsSurf ball = test::sphere(2);
  NurbsSurf patch = test::randomSpline(knots(5, 3, 0, 1), knots(4, 2, 0, 1, knots::CyclicEnd));
  CIsoParametricCurve meridian{ball, 1.5, kAlongV};
  // Once round the sphere, so that it goes round again beyond its range.
  CCONS loop{makeNurbsLine({0, 0.7}, {4, 0.7}), &ball};

  Shapes() {
    ball.markSpecialBoundaries();
    ball.reverseV();
    patch.reverseU();
  }
  std::vector<const CParametricGeometry*> all() const {
    return {&ring, &cubic, &cyclic, &ball, &patch, &meridian, &loop};
  }
};

// On the seams, poles and corners, where evaluation takes its special paths, and beyond the range.
std::vector<std::pair<double, double>> paramsOf(const CParametricGeometry& geometry) {
  std::vector<std::pair<double, double>> params;
  const Interval u = geometry.getRange(kDirU);
  const Interval v = geometry.getRange(kDirV);
  for (const double s : {-0.25, 0.0, 0.125, 0.5, 0.99, 1.0, 1.5}) {
    for (const double t : {0.0, 0.3, 1.0}) params.emplace_back(u.at(s), v.at(t));
  }
  return params;
}

TEST(SharedEvaluation, AllocatesNothing) {
  const Shapes shapes;
  for (const CParametricGeometry* geometry : shapes.all()) {
    for (const auto& [u, v] : paramsOf(*geometry)) {
      tAllocations = 0;
      tCounting = true;
      const Vector folded = evaluateAll(*geometry, u, v);
      tCounting = false;
      EXPECT_EQ(tAllocations, 0) << u << ' ' << v;
      EXPECT_TRUE(folded.isFinite());
    }
  }
}

TEST(SharedEvaluation, ThreadsSeeWhatOneThreadSees) {
  const Shapes shapes;
  std::vector<std::pair<const CParametricGeometry*, std::pair<double, double>>> jobs;
  std::vector<Vector> alone;
  for (const CParametricGeometry* geometry : shapes.all()) {
    for (const auto& uv : paramsOf(*geometry)) {
      jobs.emplace_back(geometry, uv);
      alone.push_back(evaluateAll(*geometry, uv.first, uv.second));
    }
  }

  constexpr int kThreads = 6;
  constexpr int kRounds = 40;
  std::atomic<int> mismatches = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the jobs from another place, so that they meet on every object.
        for (std::size_t k = 0; k < jobs.size(); ++k) {
          const std::size_t job = (k + t * 7 + round) % jobs.size();
          const auto& [geometry, uv] = jobs[job];
          if (evaluateAll(*geometry, uv.first, uv.second) != alone[job]) ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
