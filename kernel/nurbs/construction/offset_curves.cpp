#include "kernel/nurbs/construction/offset_curves.h"

#include <cmath>
#include <numbers>
#include <set>

#include "kernel/base/log.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/projection/estimate_curve_param.h"
#include "kernel/nurbs/projection/projection.h"

namespace {

constexpr double kTiny = 2.2e-16;
// The polyline of the offset points may turn by at most 0.9 π at a point.
constexpr double kMaxTurn = 0.9 * std::numbers::pi;

Vector unit(Vector v) {
  v.divideBy(std::max(v.norm(), kTiny));
  return v;
}

void fillByFacetting(const CParametricGeometry& curve, MK::List<double>& params) {
  if (!params.empty()) return;
  FacetOptions options;
  options.dTol = 0.005;
  options.maxStepsPerSpan = 2000;
  params = facetCurve(curve, options);
}

// The unit direction of a · L + b · H0, with L and H0 unit and orthogonal: its length is
// sqrt(a² + b²).
Vector offsetDirection(double a, double b, Vector l, Vector h) {
  if (a < 0) l = -l;
  if (b < 0) h = -h;
  if (b != 0) {
    h.addScaled(std::abs(a / b), l);
  } else if (a == 0) {
    h.add(l);
  } else {
    h = l;
  }
  return unit(h);
}

CDataPoint offsetPoint(const Vector& position, double s, const Vector& normal, int sample) {
  CDataPoint point(position, Vector{s, 0});
  point.SurfNormal = normal;
  point.side = sample;
  return point;
}

// Whether the probe's nearest curve point is the sample itself, or lies elsewhere but farther
// than the probe from the sample.
bool keepsSample(double r, double t, double s, double distance, double probe) {
  return r == 0 || std::abs(t - s) < 0.001 || (std::abs(t - s) > 0.001 && distance > 1.1 * probe);
}

}  // namespace

void offsetPointsInFrame(const CParametricGeometry& curve, double a, double b, const Vector& v,
                         MK::List<double>& params, CDataPointList& points) {
  fillByFacetting(curve, params);
  if (params.empty()) return;
  const auto* nurbs = asNurbsSurf(&curve);
  const bool kinked = nurbs && nurbs->getDegreeU() == 1;
  double s = params[0];
  const double r = std::hypot(a, b);
  const double probe = 1.25 * r;
  // The estimator measures to chords, which pass up to its tolerance inside a bend.
  constexpr double kEstimateTolerance = 0.05;
  const double limit = std::abs(probe) - kEstimateTolerance - 1e-12;
  const CEstimateCurveParam estimator(curve, kEstimateTolerance);
  Vector previous;
  for (int i = 0; i < params.count(); ++i) {
    const double t = params[i];
    const Vector p = curve.pointAt(t);
    Vector tangent = curve.getTangent(t).normalized();
    if (kinked) {
      tangent = (curve.getTangent(t + 1e-6).normalized() + curve.getTangent(t - 1e-6).normalized())
                    .normalized();
    }
    const Vector sideways = cross(tangent, v).normalized();
    if (logfile::isLogging() &&
        std::acos(std::clamp(cosAngle(tangent, v), -1.0, 1.0)) < std::numbers::pi / 180) {
      std::osyncstream out = logfile::diagnostics();
      out << "instable Cross " << i;
      Vector::writeToStream(out, tangent);
      Vector::writeToStream(out, v);
      out << '\n';
    }
    Vector across = v;
    across.addScaled(-dot(v, tangent), tangent);
    const Vector l = unit(across);
    Vector h = offsetDirection(a, b, l, sideways);
    if (i > 0 && dot(h, previous) < -0.75) h = -h;
    previous = h;

    const Vector x = p + probe * h;
    double e = 0;
    s = estimator.estimate(x, true, &e);
    if (limit > e) continue;
    const double d1 = projectPointOnCurve(curve, x, s);
    const double d2 = projectPointOnCurve(curve, x, s);
    if (logfile::isLogging() && (d1 < d2 - 0.001 || e < d1 - 0.001 || e < d2 - 0.001)) {
      logfile::diagnostics() << "di inconsistent" << e << " d1=" << d1 << " d2 = " << d2 << '\n';
    }
    if (keepsSample(r, t, s, d2, std::abs(probe))) points.append(offsetPoint(p + r * h, s, l, i));
  }
  removeSharpCorners(points, kMaxTurn);
}

void offsetPointsOnSurface(const CParametricGeometry& isoCurve, double a, double b,
                           MK::List<double>& params, CDataPointList& points) {
  const auto* iso = dynamic_cast<const CIsoParametricCurve*>(&isoCurve);
  if (!iso) return;
  fillByFacetting(isoCurve, params);
  if (params.empty()) return;
  double s = params[0];
  const CEstimateCurveParam estimator(isoCurve, 0.05);
  for (int i = 0; i < params.count(); ++i) {
    const double t = params[i];
    const Vector p = isoCurve.pointAt(t);
    const Vector tangent = isoCurve.getTangent(t).normalized();
    Vector normal = iso->computeNormal(t, 0);
    const Vector crossing = iso->getCrossDirection(t, true);
    // Where the curve runs askew to its cross direction, the sideways offset grows.
    const double skew = 1 - std::abs(dot(crossing, tangent));
    const double sideways = b / std::min(1.0, std::max(0.5, skew));
    const double r = std::hypot(sideways, a);
    const Vector d = offsetDirection(a, sideways, normal, crossing);
    if (a < 0) normal = -normal;
    const double probe = 1.3 * r;
    const Vector x = p + probe * d;
    s = estimator.estimate(x, false);
    const double distance = projectPointOnCurve(isoCurve, x, s);
    if (keepsSample(r, t, s, distance, std::abs(probe))) {
      points.append(offsetPoint(p + r * d, s, normal, i));
    }
  }
}

namespace iTorv {
namespace {

std::unique_ptr<NurbsSurf> cubicThrough(CDataPointList& points, bool cyclic) {
  if (points.empty()) return nullptr;
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, cyclic);
}

CDataPoint pointOn(const NurbsSurf& curve, double t, int sample) {
  CDataPoint point(curve.pointAt(t), Vector{t, 0});
  point.side = sample;
  return point;
}

// An open offset runs from the first sample to the last even where the ends were rejected: the
// points nearest the ends take their samples, at the ends of the fitted curve.
void pinEnds(CDataPointList& points, const NurbsSurf& fitted, int count) {
  const Interval range = fitted.getRange(kDirU);
  if (points[0].side != 0) {
    points[0].side = 0;
    points[0].uv[0] = range.start;
  }
  if (points.back().side < count - 1) {
    points.back().side = count - 1;
    points.back().uv[0] = range.end;
  }
}

// One point for each of the `count` samples, in their order: the gaps that rejected samples left
// are filled from `fitted`, between the parameters of their neighbours.
CDataPointList fillGaps(const CDataPointList& points, const NurbsSurf& fitted, int count,
                        bool cyclic) {
  CDataPointList filled;
  const Interval range = fitted.getRange(kDirU);
  const double period = std::max(range.end - range.start, 2e-8);
  int previous = points[0].side;
  double e = range.start;
  const int visits = points.count() + (cyclic ? 1 : 0);
  for (int n = 0; n < visits; ++n) {
    const bool closing = n == points.count();
    const CDataPoint& point = points[closing ? 0 : n];
    int k = point.side;
    double t = point.uv[0];
    if (closing && k < previous) k += count;
    if (cyclic) {
      while (e > t) t += period;
    }
    const int gap = k - previous;
    for (int j = 1; j < gap; ++j) {
      const double x = (1 - double(j) / gap) * e + (double(j) / gap) * t;
      filled.append(pointOn(fitted, x, previous + j));
    }
    if (!closing) filled.append(point);
    previous = k;
    e = t;
  }
  return filled;
}

bool hasEverySampleOnce(const CDataPointList& points, int count) {
  if (points.count() != count) logfile::diagnostics() << "dimension do not match!\n";
  std::set<int> indices;
  for (const CDataPoint& point : points) indices.insert(point.side);
  if (static_cast<int>(indices.size()) != points.count()) {
    logfile::diagnostics() << " index set NOT ok. " << indices.size() << " =?= " << points.count()
                           << '\n';
    return false;
  }
  return points.count() == count;
}

// Σ N_j(t) w_j over the control points of a curve.
double weightAt(const NurbsSurf& curve, double t) {
  const knots& along = curve.uKnots();
  const int span = along.findSpan(t);
  const knots::BasisValues basis = along.basisFunctions(span, t);
  double weight = 0;
  for (int r = 0; r <= along.degree(); ++r)
    weight += basis[r] * curve.ctrlPt(span - along.degree() + r)[3];
  return weight;
}

// The curve on the knots `base`, with the weights of `weighting` when given, that passes through
// each point at the parameter of its sample: control point j stems from sample j. (Giving an
// interpolant other knots afterwards would keep its control points but lose the points.) With the
// weights of a rational curve, an offset that the curve's own family of shapes holds, such as a
// concentric circle, comes out exact.
std::unique_ptr<NurbsSurf> onKnotsOf(CDataPointList& points, const knots& base,
                                     const MK::List<double>& samples,
                                     const NurbsSurf* weighting = nullptr) {
  for (CDataPoint& point : points) {
    const double t = samples[wrapIndex(point.side, samples.count())];
    point.uv = Vector{t, 0};
    // Σ N_j(t) w_j P_j = W(t) Q: the homogeneous control points interpolate the scaled points.
    if (weighting) point.Point.scale(weightAt(*weighting, t));
  }
  auto result = interpolatePoints(base, CDataPointSubset(points));
  if (!result) {
    logfile::diagnostics() << "the offset has " << points.count() << " points for "
                           << base.getNumCtrlPts() << " control points\n";
    return nullptr;
  }
  for (int j = 0; weighting && j < result->getNumCtrlPtsU(); ++j) {
    const HomPoint h = result->ctrlPt(j);
    result->setHomCtrlPt(j, 0, {h[0], h[1], h[2], weighting->ctrlPt(j)[3]});
  }
  return result;
}

}  // namespace

std::unique_ptr<NurbsSurf> offsetCurve(const NurbsSurf& curve, double a, double b, const Vector& v,
                                       bool reorder) {
  if (std::abs(a) + std::abs(b) < 1e-5) return std::make_unique<NurbsSurf>(curve);
  const bool cyclic = curve.uKnots().isCyclic();
  const Vector maxima = curve.uKnots().getBasisMaxima();
  MK::List<double> samples(std::vector<double>(maxima.begin(), maxima.end()));
  const int count = samples.count();
  CDataPointList points;
  offsetPointsInFrame(curve, a, b, v, samples, points);
  auto fitted = cubicThrough(points, cyclic);
  if (!fitted) return nullptr;
  fitted->setBkColour(0, 1, 0);
  if (!reorder) {
    // A wide offset is smoothed within a tenth of its distance.
    const double tolerance = std::hypot(a, b) / 10;
    if (tolerance <= 0.1) return fitted;
    ApproximationOptions options;
    options.fixEnds = distanceBetween(fitted->getStartPoint(), fitted->getEndPoint()) >= 0.1;
    auto smoothed = lengthCheckedApproximation(fitted.get(), std::min(5.0, tolerance), 3, options);
    return smoothed ? std::move(smoothed) : std::move(fitted);
  }

  if (!cyclic) pinEnds(points, *fitted, count);
  CDataPointList filled = fillGaps(points, *fitted, count, cyclic);
  if (!hasEverySampleOnce(filled, count)) return nullptr;
  if (cyclic) {
    const auto start = std::ranges::find_if(
        filled, [&](const CDataPoint& point) { return point.side % filled.count() == 0; });
    if (start == filled.end()) {
      logfile::diagnostics() << " cyclic ReOrder: Start Point could not be found.\n";
    } else {
      std::rotate(filled.begin(), start, filled.end());
    }
  }
  return onKnotsOf(filled, curve.uKnots(), samples, &curve);
}

}  // namespace iTorv

std::unique_ptr<iTorv::NurbsSurf> offsetIsoCurve(const CParametricGeometry& surface,
                                                 IsoDirection direction, double value, double a,
                                                 double b) {
  const CIsoParametricCurve iso(surface, value, direction);
  const auto* nurbs = asNurbsSurf(&surface);
  if (!nurbs) return nullptr;
  const knots& along = nurbs->knotsOf(direction == kAlongU ? kDirU : kDirV);
  const Vector greville = along.getGrevilleAbscissae();
  MK::List<double> samples(std::vector<double>(greville.begin(), greville.end()));
  const int count = samples.count();
  CDataPointList points;
  offsetPointsOnSurface(iso, a, b, samples, points);
  if (points.empty()) return nullptr;
  auto fitted = interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, true, false);
  if (!fitted) return nullptr;
  iTorv::pinEnds(points, *fitted, count);
  CDataPointList filled = iTorv::fillGaps(points, *fitted, count, false);
  return iTorv::onKnotsOf(filled, along, samples);
}
