/*
 * Refits a slice curve as a flat chain of cubic pieces and converts points between the volume and
 * the panorama unrolled along it. `fit` settles the plane, the direction of travel and equally
 * spaced knots; the constructor needs these in place before it can choose the inward side and
 * sample the finished curve. `evaluate` then supplies points and derivatives, `frameAt` adds the
 * normal, and `toPanorama` and `toVolume` both work from that frame.
 */
#include "slicing/panorama_curve.h"

#include "kernel/base/point_fit.h"

namespace {

// Few enough to smooth away the hooks that a drawn spline has at its very ends.
constexpr int kPieces = 25;
constexpr int kPlaneSamples = 21;

Vec3d leastSquaresNormal(const ISliceCurve& curve, const SampledCurve& samples) {
  std::array<Point3d, kPlaneSamples> points;
  for (int i = 0; i < kPlaneSamples; ++i) {
    points[i] = curve.pointAt(samples.parameterAt(i / (kPlaneSamples - 1.0)));
  }
  const PrincipalAxes fit = principalAxesOfPoints(points);

  // Every plane through a straight line fits it: take the most level one.
  const Vec3d level = Vec3d(0, 0, 1) - fit.direction().z() * fit.direction();
  // For a vertical line `level` shrinks to nothing and cannot be normalised, so the fitted normal
  // has to serve.
  if (fit.deviations[1] < 1e-5 * fit.deviations[0] && level.length() > 1e-6) {
    return level.normalized();
  }
  return fit.normal().z() < 0 ? -fit.normal() : fit.normal();
}

/// Heights are measured from one plane, so the columns must start in it.
class FlattenedCurve : public ISliceCurve {
 public:
  // `reversed` converts to parameter 0 or 1, so the plane passes through the end where this curve
  // starts. That point becomes the first knot, from which `heightOf` measures.
  FlattenedCurve(const ISliceCurve& source, const Vec3d& up, bool reversed)
      : m_source(source), m_up(up), m_reversed(reversed), m_start(source.pointAt(reversed)) {}

  Point3d pointAt(double t) const override {
    const Point3d point = m_source.pointAt(m_reversed ? 1 - t : t);
    return point - dot(point - m_start, m_up) * m_up;
  }

 private:
  const ISliceCurve& m_source;
  Vec3d m_up;
  bool m_reversed;
  Point3d m_start;
};

}  // namespace

std::shared_ptr<const PanoramaCurve> PanoramaCurve::fit(const ISliceCurve& source) {
  const SampledCurve rough(source, 100);
  if (!std::isfinite(rough.length()) || rough.length() < 1e-6) return nullptr;

  const Vec3d up = leastSquaresNormal(source, rough);
  const bool reversed = source.pointAt(0).x() > source.pointAt(1).x();
  const FlattenedCurve flat(source, up, reversed);
  const SampledCurve samples(flat, 2000);
  std::vector<Knot> knots;
  for (int i = 0; i <= kPieces; ++i) {
    const double t = samples.parameterAt(static_cast<double>(i) / kPieces);
    knots.push_back({flat.pointAt(t), flat.directionAt(t)});
  }
  return std::shared_ptr<const PanoramaCurve>(
      new PanoramaCurve(std::move(knots), up, samples.length(), reversed));
}

PanoramaCurve::PanoramaCurve(std::vector<Knot> knots, const Vec3d& up, double length, bool reversed)
    : m_knots(std::move(knots)), m_up(up), m_length(length), m_reversed(reversed) {
  m_inwardSide = inwardSide();
  m_samples.emplace(*this, 4 * kPieces);
}

// One side for the whole curve: decided point by point, the normal would jump on a straight or
// wavy arch and tear the picture.
double PanoramaCurve::inwardSide() const {
  const Point3d archCenter = (pointAt(0) + pointAt(0.5) + pointAt(1)) / 3;
  double votes = 0;
  // With ends at (-30, 0) and (30, 0), apex (0, -40) and up along z, the centre is (0, -13.3). At
  // the apex the cross product is (0, -1), which votes -26.7, so the side becomes -1 and the
  // normal points to the centre.
  for (const Knot& knot : m_knots)
    votes += dot(archCenter - knot.point, cross(knot.direction, m_up));
  return votes < -1e-6 ? -1 : 1;
}

Vec3d PanoramaCurve::evaluate(double t, int order) const {
  // Parameters outside 0 to 1 stick to the ends. t = 0.5 gives position 12.5, so piece 12 at u =
  // 0.5; t = 1 gives piece 24 at u = 1, not a piece past the last knot.
  const double position = t > 0 ? std::min(t, 1.0) * kPieces : 0;
  const int piece = std::min(static_cast<int>(position), kPieces - 1);
  const double u = position - piece;

  const Knot& from = m_knots[piece];
  const Knot& to = m_knots[piece + 1];
  const Vec3d chord = to.point - from.point;
  // Tangents as long as a piece keep the speed nearly even, which is what lets t stand for the
  // fraction of length.
  const Vec3d linear = from.direction * (m_length / kPieces);
  const Vec3d cubic = linear + to.direction * (m_length / kPieces) - 2 * chord;
  const Vec3d square = chord - linear - cubic;
  if (order == 0) return from.point + u * (linear + u * (square + u * cubic));
  if (order == 1) return kPieces * (linear + u * (2 * square + 3 * u * cubic));
  return kPieces * kPieces * (2 * square + 6 * u * cubic);
}

PanoramaCurve::Frame PanoramaCurve::frameAt(double t) const {
  const Vec3d derivative = evaluate(t, 1);
  return {pointAt(t), derivative, m_inwardSide * cross(derivative, m_up).normalized()};
}

double PanoramaCurve::maxCurvature() const {
  double largest = 0;
  // The second derivative may jump at knots; i / 21 never lands on one, since 21 and 25 share no
  // factor.
  for (int i = 1; i <= 20; ++i) {
    const Vec3d velocity = evaluate(i / 21.0, 1);
    const double bend = cross(velocity, evaluate(i / 21.0, 2)).length();
    largest = std::max(largest, bend / std::pow(velocity.length(), 3));
  }
  return largest;
}

Point3d PanoramaCurve::toPanorama(const Point3d& volumePoint) const {
  const double t = closestParameter(volumePoint);
  const double height = heightOf(volumePoint);
  const Frame frame = frameAt(t);
  // Taking the height out first leaves the distance within the curve's plane; the normal gives
  // just its sign.
  const Vec3d aside = volumePoint - frame.point - height * m_up;
  return {t * m_length, std::copysign(aside.length(), dot(aside, frame.normal)), height};
}

Point3d PanoramaCurve::toVolume(const Point3d& panoramaPoint) const {
  const double along = panoramaPoint.x();
  const Frame frame = frameAt(along / m_length);
  // `frameAt` stops at the ends, so the rest continues straight along the tangent: on a curve of
  // length 120, 125 leaves 5 and -3 leaves -3.
  const double beyondEnd = along - std::clamp(along, 0.0, m_length);
  return frame.point + beyondEnd * frame.derivative.normalized() +
         panoramaPoint.y() * frame.normal + panoramaPoint.z() * m_up;
}
