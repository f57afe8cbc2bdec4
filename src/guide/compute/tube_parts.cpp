#include "guide/compute/tube_parts.h"

#include <algorithm>

#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/reshape/sub_curve.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

using iTorv::NurbsSurf;

namespace {

// A tube's tessellated surface folds a little before the bend's radius comes down to the tube's.
constexpr double kBendMargin = 1.25;
constexpr int kSamplesPerSpan = 64;
constexpr int kLeastSamples = 256;
// The rods of a tight stretch: how far a chord may leave the curve, in radii, and how many one
// stretch may take before the curve is taken to be too tight there for any tube.
constexpr double kChordDeviation = 0.01;
constexpr int kMostRods = 64;
// Neighbouring rods alternate in radius, as the runs of a tube with corners do.
constexpr double kRodRadii[] = {0.99, 0.98};

struct Sample {
  double t;
  Vector point;
  double length;  // Along the curve from its start.
  bool tight;
};

std::vector<Sample> sampleCurve(const NurbsSurf& curve, double radius) {
  const Interval range = curve.getRange(kDirU);
  const int spans = std::max(1, curve.getNumCtrlPtsU() - curve.getDegreeU());
  const int count = std::max(kLeastSamples, kSamplesPerSpan * spans);
  std::vector<Sample> samples;
  Vector direction;
  for (int i = 0; i <= count; ++i) {
    const double t = range.start + (range.end - range.start) * i / count;
    const DerivTable derivatives = curve.evalDerivatives(2, t, 0);
    const double curvature = curvatureFromDerivatives(derivatives[1][0], derivatives[2][0]);
    const Vector point = curve.evalPoint(t);
    const double length =
        samples.empty() ? 0 : samples.back().length + distanceBetween(samples.back().point, point);
    // Where the curve comes to rest its curvature has no value; where it turns straight back along
    // itself it has none either side of that. Both are the tightest bend there is.
    const bool turnsBack = !samples.empty() && dot(direction, derivatives[1][0]) <= 0;
    if (turnsBack) samples.back().tight = true;
    samples.push_back({t, point, length, turnsBack || !(curvature * radius * kBendMargin <= 1)});
    direction = derivatives[1][0];
  }
  return samples;
}

double distanceToSegment(const Vector& point, const Vector& a, const Vector& b) {
  const Vector along = b - a;
  const double squared = dot(along, along);
  const double s = squared > 0 ? std::clamp(dot(point - a, along) / squared, 0.0, 1.0) : 0.0;
  return distanceBetween(point, a + s * along);
}

// The parameters of chords along [a, b] that stay within `tolerance` of the curve.
void addChordEnds(const NurbsSurf& curve, double a, double b, double tolerance, int depth,
                  std::vector<double>& ends) {
  const Vector start = curve.evalPoint(a), end = curve.evalPoint(b);
  double deviation = 0;
  for (int i = 1; i < 16; ++i) {
    deviation =
        std::max(deviation, distanceToSegment(curve.evalPoint(a + (b - a) * i / 16), start, end));
  }
  if (deviation > tolerance && depth < 10) {
    addChordEnds(curve, a, (a + b) / 2, tolerance, depth + 1, ends);
    addChordEnds(curve, (a + b) / 2, b, tolerance, depth + 1, ends);
    return;
  }
  ends.push_back(b);
}

std::unique_ptr<CFlatMesh> tessellated(const NurbsSurf& surface, int perSpan) {
  auto mesh = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(&surface, *mesh, perSpan, perSpan);
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

}  // namespace

std::vector<CurveStretch> findTightStretches(const NurbsSurf& curve, double radius) {
  const std::vector<Sample> samples = sampleCurve(curve, radius);
  std::vector<CurveStretch> stretches;
  // Lengths along the curve where each stretch begins and ends.
  std::vector<std::pair<double, double>> lengths;
  const int last = static_cast<int>(samples.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    if (!samples[i].tight) continue;
    int j = i;
    while (j < last && samples[j + 1].tight) ++j;
    const Sample& from = samples[std::max(0, i - 1)];
    const Sample& to = samples[std::min(last, j + 1)];
    if (!stretches.empty() && from.length - lengths.back().second < radius) {
      stretches.back().end = to.t;
      lengths.back().second = to.length;
    } else {
      stretches.push_back({from.t, to.t});
      lengths.emplace_back(from.length, to.length);
    }
    i = j;
  }
  if (stretches.empty()) return stretches;
  if (lengths.front().first < radius) stretches.front().start = samples.front().t;
  if (samples.back().length - lengths.back().second < radius)
    stretches.back().end = samples.back().t;
  return stretches;
}

TubeParts tubePartsAround(const NurbsSurf& curve, double radius,
                          const std::vector<CurveStretch>& tight, int perSpan,
                          const std::function<void(NurbsSurf&)>& reshape) {
  const Interval range = curve.getRange(kDirU);
  TubeParts parts;
  const auto fail = [&parts](TubeParts::Failure why) {
    parts.meshes.clear();
    parts.failure = why;
    return std::move(parts);
  };
  const auto addTube = [&](double a, double b) {
    if (b - a <= 1e-8 * range.length()) return true;
    const auto piece = iTorv::subCurve(curve, a, b);
    const auto tube = piece ? tubeSurface(piece.get(), radius, true, false) : nullptr;
    if (!tube) return false;
    if (reshape) reshape(*tube);
    parts.meshes.push_back(tessellated(*tube, perSpan));
    return true;
  };
  double sound = range.start;
  for (const CurveStretch& stretch : tight) {
    if (!addTube(sound, stretch.start)) return fail(TubeParts::Failure::piece);
    int rods = 0;
    std::vector<double> ends{stretch.start};
    addChordEnds(curve, stretch.start, stretch.end, kChordDeviation * radius, 0, ends);
    for (std::size_t k = 1; k < ends.size(); ++k) {
      const Vector a = curve.evalPoint(ends[k - 1]), b = curve.evalPoint(ends[k]);
      if (distanceBetween(a, b) < 1e-3 * radius) continue;
      if (++rods > kMostRods) return fail(TubeParts::Failure::tooTight);
      const auto line = makeNurbsLine(a, b);
      const auto rod = tubeSurface(line.get(), kRodRadii[rods % 2] * radius, true, false);
      if (!rod) return fail(TubeParts::Failure::piece);
      if (reshape) reshape(*rod);
      auto mesh = tessellated(*rod, 3);
      closeHoles(*mesh, 50);
      parts.meshes.push_back(std::move(mesh));
    }
    sound = stretch.end;
  }
  if (!addTube(sound, range.end)) return fail(TubeParts::Failure::piece);
  return parts;
}
