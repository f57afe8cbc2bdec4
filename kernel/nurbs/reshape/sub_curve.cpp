/*
 * Cuts and seam moves both come down to choosing breaks and handing them to `refineToKnots`.
 * `breaksBetween` collects the knots of the wanted stretch, which are made periodic for a new seam
 * or clamped for a piece. `subCurve` first turns the caller's parameters into stored, rising ones,
 * then leaves the cut to `getTrivialSubCurve`, which refines a copy.
 */
#include "kernel/nurbs/reshape/sub_curve.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/reshape/knot_removal.h"
#include "kernel/nurbs/reshape/refinement.h"

namespace iTorv {
namespace {

constexpr double kSameKnot = knots::kTolerance;

// a, the knots between, and b. A cut beside a knot moves onto it, as it would leave a span too
// short to keep.
std::vector<double> breaksBetween(const knots& k, double a, double b) {
  int j = k.degree();
  int last = k.lastIndex() + 1;
  if (k.isCyclic()) {
    // Skips whole periods to start at or before a. With 8 points over [0, 4], a = 5 gives one
    // turn, so the walk begins 8 knots further on. Subtracting the tolerance keeps a knot that
    // coincides with a in the walk.
    const double turns = std::floor((a - kSameKnot - k.start()) / (k.end() - k.start()));
    j += static_cast<int>(turns) * k.getNumCtrlPts();
    last = j + knots::kMaxLastIndex;
  }
  std::vector<double> breaks{a};
  for (; j <= last && k[j] < b + kSameKnot; ++j) {
    if (std::abs(k[j] - a) < kSameKnot) {
      // Repeated knots at a collapse into this one break, and the first knot at b ends the walk,
      // so each end is listed once. Knots in between keep their multiplicity.
      breaks.front() = k[j];
    } else if (k[j] > b - kSameKnot) {
      b = k[j];
      break;
    } else if (k[j] > a) {
      breaks.push_back(k[j]);
    }
  }
  breaks.push_back(b);
  return breaks;
}

double wrappedAndSnapped(const knots& k, double t) {
  t = k.wrapParam(t);
  // The end of the period is the same point as its start, so the seam gets a single parameter.
  return t > k.end() - kSameKnot ? k.start() : t;
}

double storedParam(const NurbsSurf& curve, double t) {
  return curve.isReversedU() ? mirrorInRange(t, curve.getRange(kDirU)) : t;
}

}  // namespace

bool setCyclicStart(NurbsSurf& curve, double x, bool simplifyAfter) {
  const knots& k = curve.uKnots();
  if (!k.isCyclic()) {
    logfile::diagnostics() << "sorry, not a cyclic knot vector! \n";
    return false;
  }
  x = wrappedAndSnapped(k, storedParam(curve, x));
  std::vector<double> period = breaksBetween(k, x, x + (k.end() - k.start()));
  // All copies of the seam but one close the period.
  period.resize(period.size() + std::max(k.getMultiplicityOf(x) - 1, 0), period.back());
  knots moved = knots::periodic(period, k.degree());
  if (!moved.healthy()) {
    logfile::diagnostics() << "new knotlist=\n" << Vector(period) << '\n';
    logfile::dumpGeometry("c-debug.out", &curve);
    return false;
  }
  if (!refineToKnots(curve, kDirU, std::move(moved))) return false;
  if (simplifyAfter) simplifyU(curve, 1e-6);
  return true;
}

std::unique_ptr<NurbsSurf> subCurve(const NurbsSurf& curve, double a, double b) {
  const knots& k = curve.uKnots();
  const bool reversed = curve.isReversedU();
  // Mirroring turns the order round, so the ends of a reversed curve change places to keep `from`
  // below `to`.
  double from = storedParam(curve, reversed ? b : a);
  double to = storedParam(curve, reversed ? a : b);
  if (k.isCyclic()) {
    const double period = k.end() - k.start();
    // Has to be noted before wrapping: over [0, 4] a full turn from 0 to 4 wraps to 0 and 0, just
    // like an empty piece. Here it becomes 0 to 4 again, while 3 to 1 becomes 3 to 5.
    const bool goesOn = to - from >= kSameKnot;
    from = wrappedAndSnapped(k, from);
    to = wrappedAndSnapped(k, to);
    if (to < from - kSameKnot || (goesOn && to < from + kSameKnot)) to += period;
  } else {
    const Interval between(from, to);
    // A piece wholly outside the range shrinks to nothing here and comes back null.
    from = std::clamp(between.start, k.range().start, k.range().end);
    to = std::clamp(between.end, k.range().start, k.range().end);
  }
  std::unique_ptr<NurbsSurf> piece = getTrivialSubCurve(curve, from, to);
  if (piece && reversed) piece->reverseDir(kDirU);
  return piece;
}

std::unique_ptr<NurbsSurf> wrapSubCurve(const NurbsSurf& curve, double a, double b) {
  return curve.uKnots().isCyclic() && a > b ? subCurve(curve, a, b) : nullptr;
}

std::unique_ptr<NurbsSurf> getTrivialSubCurve(const NurbsSurf& curve, double a, double b) {
  const knots& k = curve.uKnots();
  if (!k.isCyclic()) {
    a = k.wrapParam(a);
    b = k.wrapParam(b);
  }
  // The negated comparison also turns away NaN.
  if (!curve.isComplete() || !(b - a >= kSameKnot) || !std::isfinite(b - a)) return nullptr;

  auto piece = std::make_unique<NurbsSurf>(curve);
  if (k.endCondition() == knots::ClampedEnd && a == k.start() && b == k.end() && !k.isTrimmed()) {
    return piece;
  }
  if (refineToKnots(*piece, kDirU, knots::clamped(breaksBetween(k, a, b), k.degree())))
    return piece;
  logfile::diagnostics() << "getTrivialSubCurve: degenerate Span, returning NULL\n";
  return nullptr;
}

std::unique_ptr<NurbsSurf> openCyclicCurve(const NurbsSurf& curve) {
  return getTrivialSubCurve(curve, curve.getStartU(), curve.getEndU());
}

void copyHeaderLines(NurbsSurf& target, const NurbsSurf& source) {
  // Iterates over a copy, since appending would invalidate the loop if both arguments were the
  // same curve.
  for (const std::string& line : std::vector(source.headerLines)) {
    if (!line.empty()) target.headerLines.push_back(line);
  }
}

}  // namespace iTorv
