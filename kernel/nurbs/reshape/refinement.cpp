#include "kernel/nurbs/reshape/refinement.h"

#include <numeric>

#include "kernel/base/log.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"

// A control point is the blossom of the spline at its inner knots, whatever the knot vector. That
// one rule serves clamped, open and cyclic directions alike.

namespace iTorv {
namespace {

bool hasDirection(const NurbsSurf& surface, int dir) {
  return surface.isComplete() && (dir == kDirU || (dir == kDirV && surface.isSurface()));
}

// Adding offsets to the heaviest point keeps exact what all points share: a weight of 1, a plane.
HomPoint blended(const NurbsSurf& surface, int dir, int line, const knots::Blend& blend) {
  const auto weights = std::span(blend.weights).first(surface.knotsOf(dir).degree() + 1);
  const int heaviest = static_cast<int>(std::ranges::max_element(weights) - weights.begin());
  const HomPoint& base = surface.ctrlPtAlong(dir, blend.first + heaviest, line);
  HomPoint sum = base;
  for (int r = 0; r < std::ssize(weights); ++r) {
    if (weights[r] != 0)
      sum += weights[r] * (surface.ctrlPtAlong(dir, blend.first + r, line) - base);
  }
  return sum;
}

// For each control point of `target`, the blossom of `source` at its inner knots but the one
// numbered `omitted`.
std::vector<knots::Blend> blossoms(const knots& source, const knots& target, int omitted = -1) {
  std::vector<knots::Blend> blends;
  blends.reserve(target.getNumCtrlPts());
  std::vector<double> params;
  for (int i = 0; i < target.getNumCtrlPts(); ++i) {
    params.clear();
    for (int k = 0; k < target.degree(); ++k) {
      if (k != omitted) params.push_back(target[i + 1 + k]);
    }
    blends.push_back(source.blossom(params));
  }
  return blends;
}

void shiftSingleConstraints(NurbsSurf& surface, int dir, int after, int shift) {
  for (const auto& constraint : surface.constraints()) {
    auto* single = dynamic_cast<CIJSingleConstraint*>(constraint.get());
    if (!single) continue;
    int& index = dir == kDirU ? single->i : single->j;
    if (index > after) index += shift;
  }
}

Vector endSpanCuts(const knots& k) {
  const Vector t = k.getDistinctKnots();
  if (t.size() == 2) return Vector(k.range().at(0.2), k.range().at(0.8));
  return Vector(std::midpoint(t[0], t[1]), std::midpoint(t[t.size() - 2], t[t.size() - 1]));
}

Vector evenCuts(const knots& k, int count) {
  const Vector t = k.getDistinctKnots();
  Vector cuts;
  for (int i = 1; i <= count; ++i) {
    for (int j = 1; j < t.size(); ++j) cuts.append(std::lerp(t[j - 1], t[j], i / (count + 1.0)));
  }
  return cuts;
}

// Inserts into `finer` alone, so that many insertions cost one pass over the net.
int insertCopies(NurbsSurf& surface, int dir, knots& finer, double x, int times) {
  const int span = finer.findSpan(x);
  const int added = finer.insertKnot(x, times);
  // Copies of a seam close the period, behind all control points.
  if (finer.healthy() && !(finer.isCyclic() && x == finer.start())) {
    shiftSingleConstraints(surface, dir, span - finer.degree(), added);
  }
  return added;
}

}  // namespace

bool refineToKnots(NurbsSurf& surface, int dir, knots finer) {
  const knots& present = surface.knotsOf(dir);
  if (!hasDirection(surface, dir) || finer.degree() != present.degree()) return false;
  const std::vector<knots::Blend> blends = blossoms(present, finer);
  surface.rebuild(dir, std::move(finer),
                  [&](int i, int line) { return blended(surface, dir, line, blends[i]); });
  return true;
}

int insertKnotAt(NurbsSurf& surface, double x, int times, int dir) {
  if (!surface.isComplete()) return 0;
  if (!hasDirection(surface, dir)) return times;
  knots finer = surface.knotsOf(dir);
  const int added = insertCopies(surface, dir, finer, x, times);
  if (added == 0 || refineToKnots(surface, dir, std::move(finer))) return added;
  logfile::diagnostics() << (dir == kDirU ? "knot insertion at " : "vknot insertion at ") << x
                         << " failed ";
  return 0;
}

bool refineKnots(NurbsSurf& surface, int dir, int count, bool endSpansOnly) {
  if (!hasDirection(surface, dir)) return false;
  knots finer = surface.knotsOf(dir);
  for (const double x : endSpansOnly ? endSpanCuts(finer) : evenCuts(finer, count)) {
    insertCopies(surface, dir, finer, x, 1);
  }
  return refineToKnots(surface, dir, std::move(finer));
}

std::vector<InsertedKnot> decomposeToBezier(NurbsSurf& surface, int dir) {
  if (!hasDirection(surface, dir)) return {};
  knots finer = surface.knotsOf(dir);
  std::vector<InsertedKnot> inserted;
  for (const double x : finer.getDistinctKnots(false)) {
    inserted.push_back({x, insertCopies(surface, dir, finer, x, finer.degree())});
  }
  if (!refineToKnots(surface, dir, std::move(finer))) return {};
  return inserted;
}

bool elevateDegree(NurbsSurf& surface, int dir, bool removeAdded) {
  if (surface.isCurve()) dir = kDirU;
  if (!hasDirection(surface, dir) || surface.knotsOf(dir).degree() == knots::kMaxDegree)
    return false;
  if (!removeAdded) decomposeToBezier(surface, dir);
  knots raised = surface.knotsOf(dir);
  raised.elevateDegree();
  if (!raised.healthy()) return false;

  // The raised blossom is the mean of the old one over the ways to leave one argument out.
  std::vector<std::vector<knots::Blend>> ways;
  for (int omitted = 0; omitted < raised.degree(); ++omitted) {
    ways.push_back(blossoms(surface.knotsOf(dir), raised, omitted));
  }
  surface.rebuild(dir, std::move(raised), [&](int i, int line) {
    const HomPoint base = blended(surface, dir, line, ways[0][i]);
    HomPoint offsets;
    for (const auto& way : ways) offsets += blended(surface, dir, line, way[i]) - base;
    return base + offsets / ways.size();
  });
  surface.resetConstraints();
  return true;
}

}  // namespace iTorv
