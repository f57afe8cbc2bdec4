/*
 * Turns a curve into an ascending list of parameters whose chords follow it, and into points or a
 * polyline from such a list. facetCurve splits the range at the curve's corners and lets a
 * Facetter walk each span; every step is estimated from the curvature, optionally searched for,
 * kept within bounds and optionally checked against samples. Chords that are too long are cut
 * afterwards, which only adds parameters.
 */
#include "kernel/nurbs/facetting/facet_curve.h"

#include "kernel/base/lines.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

constexpr int kMaxParams = 100000;
constexpr double kLeastStep = 5e-7;
// A parameter this close to a span's end is dropped in favour of the end itself, which avoids a
// nearly doubled value.
constexpr double kSameParam = 2e-8;

class Facetter {
 public:
  Facetter(const CParametricGeometry& curve, const FacetOptions& options)
      : m_curve(curve), m_options(options) {}

  int evaluations() const { return m_evaluations; }

  // Appends the parameters after the span's start.
  void walk(const Interval& span, MK::List<double>& params) {
    // The cap counts the whole list, not this span. Once it is reached, later spans still add
    // their ends, so corners and the end of the curve are never lost.
    for (double t = span.start; params.count() < kMaxParams;) {
      t += std::max(stepFrom(t, span), kLeastStep);
      if (t >= span.end - kSameParam) break;
      params.Add(t);
    }
    params.Add(span.end);
  }

 private:
  double stepFrom(double t, const Interval& span) {
    const DerivTable d = m_curve.evalDerivatives(2, t, 0);
    ++m_evaluations;
    const double dTol = m_options.dTol;
    const double curvature = curvatureFromDerivatives(d[1][0], d[2][0]);
    const double speed = d[1][0].length();
    // The root is a length in space, divided by the speed to get a parameter step: dTol 0.01,
    // curvature 2 and speed 5 give about 0.1 / 5 = 0.02.
    double step = std::sqrt(2 * dTol / std::max(curvature, kLengthFloor) + dTol * dTol) / speed;
    // Where the curve stands still it tells nothing, so creep on.
    if (!(speed > kLengthFloor && std::isfinite(step))) step = kLeastStep;

    const double room = span.end - t;
    if (m_options.exactSearch) step = longestStep(t, std::min(step, room), room);
    // The limit on steps acts as a least step: a span of length 1 with 2000 steps allows none
    // below 0.0005. This may lengthen the estimate, so the chord check has to come after it.
    const double least = span.length() / std::max(m_options.maxStepsPerSpan, 1);
    step = std::min(std::max({step, kLeastStep, least}), room);
    // A nearly straight start gives a long step that may run over later bends, hence 60 sections
    // there instead of 6.
    return m_options.checkChord ? checkedStep(t, step, curvature < 0.001 ? 60 : 6) : step;
  }

  // The largest distance of the samples from the chord, or the first that reaches `limit`.
  double deviation(double t, double step, int sections, double limit) {
    const Point3d start = m_curve.pointAt(t).toVertex();
    const Point3d end = m_curve.pointAt(t + step).toVertex();
    double largest = 0;
    // Squares are compared to save roots. Six sections mean five inner samples, as the chord's
    // ends lie on the curve.
    for (int j = 1; j < sections && largest < limit * limit; ++j, ++m_evaluations) {
      const Point3d sample = m_curve.pointAt(t + step * j / sections).toVertex();
      largest = std::max(largest, pointSegmentDistanceSquared(start, end, sample));
    }
    return std::sqrt(largest);
  }

  double checkedStep(double t, double step, int sections) {
    double reached = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
      // The deviation goes roughly with the square of the step, so a quarter of the step leaves
      // about a sixteenth of it.
      if (attempt > 0) step /= 4;
      reached = deviation(t, step, sections, m_options.dTol);
      if (reached < m_options.dTol) return step;
    }
    logfile::diagnostics() << "CParametricGeometry::facetCurve dTol=" << m_options.dTol
                           << "  not reached actTol=" << reached << '\n';
    return step / 2;
  }

  // Aims just below the tolerance, so that the chord also passes the check.
  double longestStep(double t, double step, double room) {
    const double aim = 0.97 * m_options.dTol;
    double tooShort = 0;
    double tooLong = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 25; ++i) {
      const double reached = deviation(t, step, 10, std::numeric_limits<double>::infinity());
      // Within 2% of the aim means 0.951 to 0.989 of dTol, still below the tolerance. A chord that
      // reaches the span's end below the aim cannot grow further.
      if (std::abs(reached - aim) < 0.02 * aim || (reached < aim && step == room)) return step;
      (reached < aim ? tooShort : tooLong) = step;
      // The deviation grows with the square of the step.
      step = std::min(step * std::min(std::sqrt(aim / reached), 4.0), room);
      // A prediction outside the known bracket is replaced by the bracket's middle; while nothing
      // has been too long, the room serves as the upper bound.
      if (step <= tooShort || step >= tooLong) step = (tooShort + std::min(tooLong, room)) / 2;
    }
    // The longest step found below the aim, or 0 if there was none, which stepFrom raises to its
    // least step.
    return tooShort;
  }

  const CParametricGeometry& m_curve;
  const FacetOptions& m_options;
  // Counts derivative evaluations and inner chord samples, but not the two ends of a measured
  // chord.
  int m_evaluations = 0;
};

MK::List<double> withShortChords(const CParametricGeometry& curve, const MK::List<double>& params,
                                 double maxLength) {
  const std::vector<Point3d> points = pointsAtParams(curve, params);
  MK::List<double> finer{params.front()};
  for (int i = 1; i < params.count(); ++i) {
    // A chord of 2.5 with a limit of 1 gets two cuts and so three pieces.
    const double wanted = std::floor(distanceBetween(points[i - 1], points[i]) / maxLength);
    // Places for the original parameters still to come are set aside, so that cuts cannot crowd
    // them out; no room means no cuts.
    const double room = kMaxParams - finer.count() - (params.count() - i);
    const double cuts = std::min(room, wanted);
    for (int j = 1; j <= cuts; ++j) finer.Add(std::lerp(params[i - 1], params[i], j / (cuts + 1)));
    finer.Add(params[i]);
  }
  return finer;
}

}  // namespace

MK::List<double> facetCurve(const CParametricGeometry& curve, const FacetOptions& options) {
  if (curve.isSurface()) return {};
  const Interval range = curve.getRange(kDirU);
  // Written as a negation so that a NaN length also yields just the two ends.
  if (!(curve.approxLength() >= 1e-12)) return {range.start, range.end};

  const Vector corners = withinRange(options.rangeOnly ? Vector() : curve.getKnotVectorU(), range);
  Facetter facetter(curve, options);
  MK::List<double> params{range.start};
  // Each walk leaves out its span's start, which is already the last value in the list, so corners
  // are not doubled.
  for (int i = 1; i < corners.size(); ++i) facetter.walk({corners[i - 1], corners[i]}, params);
  if (options.maxChordLength > 0) params = withShortChords(curve, params, options.maxChordLength);

  if (logfile::isLogging()) {
    logfile::gstream() << "#number functions calls in facetCurve=" << facetter.evaluations()
                       << " for tList.getCard()=" << params.count() << " dTol=" << options.dTol
                       << '\n';
  }
  return params;
}

MK::List<double> uniformParams(const CParametricGeometry& curve, int count) {
  if (count < 1) return {};
  MK::List<double> params{curve.getStartU(), curve.getEndU()};
  // A count of 4 puts three values between the ends, five in all.
  refineParamList(params, count - 1);
  return params;
}

std::vector<Point3d> pointsAtParams(const CParametricGeometry& curve,
                                    std::span<const double> params) {
  std::vector<Point3d> points;
  points.reserve(params.size());
  for (const double t : params) points.push_back(curve.pointAt(t).toVertex());
  return points;
}

std::unique_ptr<iTorv::NurbsSurf> polylineCurve(const CParametricGeometry& curve,
                                                std::span<const double> params) {
  // Dropping the last parameter must leave two points, hence more than two are needed. As a
  // number, closed is the 1 taken off below.
  const bool closed = params.size() > 2 && curve.isClosed();
  return makeNurbsPolyline(pointsAtParams(curve, params.first(params.size() - closed)), closed);
}

std::unique_ptr<iTorv::NurbsSurf> facetToPolyline(const CParametricGeometry& curve, double dTol,
                                                  MK::List<double>* params, double maxChordLength) {
  MK::List<double> facets =
      facetCurve(curve, {.dTol = dTol, .maxStepsPerSpan = 5000, .maxChordLength = maxChordLength});
  if (facets.count() < 2) facets = uniformParams(curve, 1);
  // Receives the full list, so for a closed curve it can hold one parameter more than the polyline
  // has points.
  if (params) *params = facets;
  return polylineCurve(curve, facets);
}
