/*
 * Finds where two curves come closest, cross or run together. The work rests on a corrector that
 * moves a pair of parameters, one on each curve, to make the distance between the points least.
 * For overlaps, samples of both curves give rough pairs, the corrector tightens them, and those
 * not yet covered are grown both ways into regions on both curves. A region that is short, or
 * wanted only as a point, is then solved as a crossing.
 */
#include "kernel/nurbs/chains/curve_overlaps.h"

#include "kernel/base/sparse_point_grid.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/projection/projection.h"

namespace {

using Params = DistanceProblem::Params;

class CCurveCurveCorrector : public DistanceProblem {
 public:
  CCurveCurveCorrector(const CParametricGeometry& a, const CParametricGeometry& b,
                       const SearchAxis& alongA, const SearchAxis& alongB)
      : DistanceProblem(alongA, alongB), m_a(a), m_b(b) {}

 private:
  // The gap is A(s) - B(t), with its derivatives by s and t at [i][j]. The entries of A are in
  // place already; those of B move from [j][0] to [0][j] with a minus, and the mixed one is zero,
  // as no term holds both parameters.
  DerivTable gap(int order, const Params& x) const override {
    DerivTable table = m_a.evalDerivatives(order, x[0], 0);
    const DerivTable onB = m_b.evalDerivatives(order, x[1], 0);
    table[0][0] -= onB[0][0];
    table[0][1] = -onB[1][0];
    table[0][2] = -onB[2][0];
    table[1][1] = {};
    return table;
  }

  const CParametricGeometry& m_a;
  const CParametricGeometry& m_b;
};

// A search that went on would slide along curves that run together.
double closeEnough(double tolerance) { return tolerance > 1e-6 ? 0.1 * tolerance : 0; }

bool touches(const Interval& a, const Interval& b) { return a.start <= b.end && b.start <= a.end; }

Vector samplesOf(const CParametricGeometry& curve) {
  const Vector samples = refineVector(curve.getSampleParamsU(), 5);
  return samples.size() < 12 ? refineVector(samples, 6) : samples;
}

// Each sample of `other` with the nearest of `curve`, if that is near: (on curve, on other).
std::vector<Params> nearSamples(const CParametricGeometry& curve, const CParametricGeometry& other,
                                double tolerance) {
  const Vector params = samplesOf(curve);
  const std::vector<Point3d> points = pointsAtParams(curve, params);
  double cellSize = 2 * tolerance;
  for (int i = 1; i < params.size(); ++i) {
    // A point on the curve is at most about half a sample step from a sample, so two thirds of the
    // longest step is wide enough: samples 3 apart give 2, where 1.5 is needed.
    cellSize = std::max(cellSize, distanceBetween(points[i - 1], points[i]) / 1.5);
  }
  CSparsePointGrid grid(points.front(), cellSize);
  for (int i = 0; i < params.size(); ++i) grid.insert(points[i], i);

  std::vector<Params> pairs;
  for (const double t : samplesOf(other)) {
    const auto near = grid.nearest(other.pointAt(t).toVertex(), cellSize);
    if (near) pairs.push_back({params[near->id], t});
  }
  return pairs;
}

class OverlapSearch {
 public:
  OverlapSearch(const CParametricGeometry& a, const CParametricGeometry& b, double tolerance,
                int steps)
      : m_a(a),
        m_b(b),
        m_corrector(a, b, {a.getRange(kDirU)}, {b.getRange(kDirU)}),
        m_tolerance(tolerance),
        m_matchGap(tolerance > 1e-6 ? std::sqrt(tolerance) : tolerance),
        m_steps(steps),
        m_stepLength(std::max(a.approxLength(), b.approxLength()) / steps) {}

  // By the start on the first curve.
  std::vector<OverlapRegion> grownRegions() const {
    std::vector<OverlapRegion> regions;
    for (const Params& x : findOverlapCandidates()) {
      OverlapRegion region{{x[0], x[0]}, {x[1], x[1]}};
      const auto meets = [&](const OverlapRegion& other) {
        return touches(region.onA, other.onA) && touches(region.onB, other.onB);
      };
      // The lambda reads the region as it grows, so here it tests a single pair, and after the
      // growth the whole stretch. Pairs inside a known stretch are passed over without growing it
      // again.
      if (std::ranges::any_of(regions, meets)) continue;
      for (const double way : {1, -1}) growRegion(region, x, way);
      // Taking in one region may make this one reach others, so the search starts over after each
      // erase, which also invalidates the iterator.
      for (auto met = regions.end();
           (met = std::ranges::find_if(regions, meets)) != regions.end();) {
        for (const double t : {met->onA.start, met->onA.end}) region.onA.include(t);
        for (const double t : {met->onB.start, met->onB.end}) region.onB.include(t);
        regions.erase(met);
      }
      regions.push_back(region);
    }
    std::ranges::stable_sort(regions, {}, [](const OverlapRegion& r) { return r.onA.start; });
    return regions;
  }

  double cosineAt(const Params& x) const {
    return cosAngle(m_a.getTangent(x[0]), m_b.getTangent(x[1]));
  }

  // Measured along the curves, as the ends of a whole closed one coincide too.
  bool isShort(const OverlapRegion& region) const {
    return std::max(m_a.arcLength(region.onA.start, region.onA.end, 5),
                    m_b.arcLength(region.onB.start, region.onB.end, 5)) < 2.2 * m_tolerance;
  }

  bool solveCrossing(Params& x) const { return m_corrector.minimize(x, 40) < m_tolerance; }

 private:
  // From both sides, as the samples of one curve may pass between those of the other.
  std::vector<Params> findOverlapCandidates() const {
    std::vector<Params> starts = nearSamples(m_a, m_b, m_tolerance);
    // These pairs come as (on b, on a) and are turned round.
    for (const Params& x : nearSamples(m_b, m_a, m_tolerance)) starts.push_back({x[1], x[0]});
    std::vector<Params> candidates;
    for (Params x : starts) {
      if (m_corrector.minimize(x, 50, closeEnough(m_tolerance)) < m_matchGap)
        candidates.push_back(x);
    }
    return candidates;
  }

  static double footOn(const CParametricGeometry& curve, const Vector& point, double t) {
    Params x{t, 0};
    PointProjection(curve, point, {curve.getRange(kDirU)}).minimize(x, 20);
    return x[0];
  }

  Params steppedFrom(const Params& x, double length) const {
    const Interval rangeA = m_a.getRange(kDirU);
    const Interval rangeB = m_b.getRange(kDirU);
    const double speed = std::max(m_a.getTangent(x[0]).norm(), kLengthFloor);
    // The step is a length on the first curve, turned into a parameter by the speed: length 1 at
    // speed 2 moves it by 0.5. The cap of a quarter of the range matters where the speed is close
    // to zero.
    const double limit = rangeA.length() / 4;
    const double ta =
        std::clamp(x[0] + std::clamp(length / speed, -limit, limit), rangeA.start, rangeA.end);
    const double tb = footOn(m_b, m_a.pointAt(ta), x[1]);
    // Where the second curve has come to its end, the first is drawn back to the point opposite,
    // so that both sides of the region end together.
    const bool ranOut = tb == rangeB.start || tb == rangeB.end;
    return {ranOut ? footOn(m_a, m_b.pointAt(tb), ta) : ta, tb};
  }

  // Beside a crossing the curves are near too, but not parallel.
  bool runTogetherAt(const Params& x) const {
    const double gap = m_corrector.distanceAt(x);
    // Practically touching is enough; a wider gap also needs tangents within about 8 degrees, in
    // either sense.
    return gap < m_matchGap && (gap < 0.1 * m_tolerance || std::abs(cosineAt(x)) > 0.99);
  }

  // Where the curves part, the step is halved to close in on that place.
  void growRegion(OverlapRegion& region, Params x, double way) const {
    // The halvings add up over the whole growth, so the smallest step tried is 1/1024 of the
    // first. The bound on the steps ends the loop in any case.
    constexpr int kHalvings = 10;
    double length = m_stepLength;
    for (int step = 0, halvings = 0; step <= 2 * m_steps + 2 * kHalvings; ++step) {
      const Params next = steppedFrom(x, way * length);
      // No progress, as at an end of the first curve, is treated like a parting.
      if (way * (next[0] - x[0]) > 0 && runTogetherAt(next)) {
        x = next;
        region.onA.include(x[0]);
        region.onB.include(x[1]);
      } else if (++halvings <= kHalvings) {
        length /= 2;
      } else {
        return;
      }
    }
  }

  const CParametricGeometry& m_a;
  const CParametricGeometry& m_b;
  CCurveCurveCorrector m_corrector;
  double m_tolerance;
  double m_matchGap;
  int m_steps;
  double m_stepLength;
};

Params middleOf(const OverlapRegion& region) { return {region.onA.at(0.5), region.onB.at(0.5)}; }

}  // namespace

bool closestCurvePoints(const CParametricGeometry& a, const CParametricGeometry& b, double& ta,
                        double& tb, double tolerance) {
  const CCurveCurveCorrector corrector(a, b, searchAxisOf(a, kDirU), searchAxisOf(b, kDirU));
  Params x{ta, tb};
  double least = std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < 3 && least > tolerance; ++attempt) {
    // Each retry sets out from where the last search stopped: in a range [0,8], a stop at 4
    // restarts at 2, and a stop at 1 then restarts at 4.5.
    if (attempt == 1) x = {(x[0] + a.getStartU()) / 2, (x[1] + b.getStartU()) / 2};
    if (attempt == 2) x = {(x[0] + a.getEndU()) / 2, (x[1] + b.getEndU()) / 2};
    const double gap = corrector.minimize(x, 40, closeEnough(tolerance));
    if (!(gap < least)) continue;
    least = gap;
    ta = x[0];
    tb = x[1];
  }
  return least <= tolerance * 1.0000001;
}

CurveOverlaps findCurveOverlaps(const CParametricGeometry& a, const CParametricGeometry& b,
                                double tolerance, bool pointsOnly, int steps) {
  const OverlapSearch search(a, b, tolerance, std::max(steps, 1));
  const std::vector<OverlapRegion> regions = search.grownRegions();
  CurveOverlaps found;
  found.opposite = !regions.empty() && search.cosineAt(middleOf(regions.front())) < 0;

  std::vector<Vector> crossings;
  for (const OverlapRegion& region : regions) {
    if (!pointsOnly && !search.isShort(region)) {
      found.regions.push_back(region);
      continue;
    }
    Params x = middleOf(region);
    // A region may have a gap of up to the root of the tolerance, so it need not hold a true
    // crossing.
    if (!search.solveCrossing(x)) continue;
    const Vector point = a.pointAt(x[0]);
    // Compared in space, as the seam of a closed curve has two parameters for one point.
    const auto coincides = [&](const Vector& p) { return distanceBetween(p, point) < tolerance; };
    if (std::ranges::any_of(crossings, coincides)) continue;
    crossings.push_back(point);
    found.regions.push_back({{x[0], x[0]}, {x[1], x[1]}});
  }
  return found;
}
