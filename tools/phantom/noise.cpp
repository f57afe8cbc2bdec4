#include "tools/phantom/noise.h"

namespace phantom {
namespace {

std::uint64_t scramble(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
  x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

}  // namespace

double whiteNoise(std::uint64_t seed) {
  const std::uint64_t bits = scramble(seed + 0x9e3779b97f4a7c15);
  double sum = 0;
  for (int shift = 0; shift < 64; shift += 16) sum += static_cast<double>((bits >> shift) & 0xffff);
  return (sum / 65535 - 2) * std::sqrt(3.0);
}

double smoothNoise(const Vec3& p) {
  const Vec3 cell = p.array().floor();
  double sum = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double weight = 1;
    std::uint64_t seed = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const int upper = (corner >> axis) & 1;
      weight *= ramp(1 - upper, upper, p[axis] - cell[axis]);
      seed = seed * 4099 + static_cast<std::uint64_t>(std::lround(cell[axis]) + upper);
    }
    sum += weight * whiteNoise(seed);
  }
  return sum;
}

// The rods lie where two fields of blotches both cross zero: lines that meet and branch, with the
// marrow between them all one space, as in a real jaw, not cells that each close a pocket in.
double trabecularBone(const Point& point) {
  const Vec3 p = toVec(point);
  constexpr double kLumen = hounsfield::kSoftTissue;
  const double marrow = kLumen + 180 * smoothNoise(p / 2.5 + Vec3(80, 0, 0));
  const double a = smoothNoise(p / 0.9 + Vec3(0, 80, 0));
  const double b = smoothNoise(p / 0.9 + Vec3(160, 0, 0));
  const double rod = std::exp(-(a * a + b * b) / (0.35 * 0.35));
  return mix(marrow, kLumen + 840, rod);
}

}  // namespace phantom
