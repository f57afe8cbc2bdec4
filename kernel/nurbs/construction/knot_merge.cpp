/*
 * Brings curves or surfaces to one knot vector, either exactly or by adoption. The exact merge
 * maps the members onto a common range, collects the union of their knots and inserts into each
 * what it lacks, then checks that the sequences agree. Adoption only matches the number of control
 * points and then exchanges the knots. Both need equal degrees, which `mergeKnotsU` sees to before
 * it chooses between them.
 */
#include "kernel/nurbs/construction/knot_merge.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/reshape/reparametrisation.h"

using iTorv::NurbsSurf;

namespace {

struct tempKnot {
  double value;
  int multiplicity;
};

// The union of knot vectors, ascending.
class CallKnots {
 public:
  void add(const knots& source) {
    for (const double value : source.getDistinctKnots(false)) {
      add(value, source.getMultiplicityOf(value));
    }
  }

  std::vector<tempKnot> missingIn(const knots& target) const {
    std::vector<tempKnot> missing;
    for (const auto& [value, multiplicity] : m_knots) {
      // With 0.5 twice in the union and once in the target, one copy is missing.
      const int copies = multiplicity - target.getMultiplicityOf(value);
      if (copies > 0) missing.push_back({value, copies});
    }
    return missing;
  }

 private:
  void add(double value, int multiplicity) {
    // Searching from one tolerance below the value finds an equal knot on either side of it. If
    // there is none, the same position keeps the list ascending.
    const auto at =
        std::ranges::upper_bound(m_knots, value - knots::kTolerance, {}, &tempKnot::value);
    if (at != m_knots.end() && at->value - value < knots::kTolerance) {
      // The higher multiplicity counts, not the sum, so a knot that all members share is not
      // inserted again.
      at->multiplicity = std::max(at->multiplicity, multiplicity);
    } else {
      m_knots.insert(at, {value, multiplicity});
    }
  }

  std::vector<tempKnot> m_knots;
};

// The caller must have checked that both have the same last index, as the loop takes its bounds
// from `a` alone.
bool hasSameSequence(const knots& a, const knots& b) {
  for (int j = 1; j <= a.lastIndex() + a.degree(); ++j) {
    if (std::abs(a[j] - b[j]) > 2 * knots::kTolerance) return false;
  }
  return true;
}

// Equal knots within the range still leave the knots outside it, or the side of the period on which
// the copies of the seam lie, and with those the meaning of each control point.
bool matchKnots(NurbsSurf& member, int dir, const knots& wanted) {
  const knots& present = member.knotsOf(dir);
  if (present.isCyclic() == wanted.isCyclic() && present.lastIndex() == wanted.lastIndex()) {
    return hasSameSequence(present, wanted) || refineToKnots(member, dir, wanted);
  }
  if (dir == kDirV) {
    auto out = logfile::diagnostics();
    wanted.write(out << "ClassicKnotMergeFailed:\n");
    present.write(out << '\n');
    out << '\n';
  }
  return false;
}

}  // namespace

void unifyDegrees(NurbsSpan members, int dir) {
  int highest = 0;
  for (const NurbsSurf* member : members)
    highest = std::max(highest, member->knotsOf(dir).degree());
  for (NurbsSurf* member : members) {
    const int degree = member->knotsOf(dir).degree();
    // A degree of 0 stays as it is.
    for (int p = degree; degree > 0 && p < highest; ++p) elevateDegree(*member, dir);
  }
}

bool classicKnotMerge(NurbsSpan members, int dir) {
  if (members.empty()) return true;
  // A reference, not a copy: rescaling and inserting below change these knots too, so the final
  // comparison is with the finished knots of the first member.
  const knots& first = members.front()->knotsOf(dir);
  Interval common;
  for (const NurbsSurf* member : members) {
    if (member->knotsOf(dir).degree() != first.degree()) {
      logfile::diagnostics() << (dir == kDirU
                                     ? "classicmerge failed, u-degrees are not homogen. \n"
                                     : "classicmerge failed, v-degrees are not homogen. \n");
      return false;
    }
    common.include(member->knotsOf(dir).start());
    common.include(member->knotsOf(dir).end());
  }

  CallKnots all;
  for (NurbsSurf* member : members) {
    // Knots can be compared only on the common range. With 0.5 as inner knot on [0, 1] and on [0,
    // 2], the first moves to 1, and both members end up with 0.5 and 1.
    member->rescale(dir, common.start, common.end);
    all.add(member->knotsOf(dir));
  }
  for (NurbsSurf* member : members) {
    for (const auto& [value, copies] : all.missingIn(member->knotsOf(dir))) {
      insertKnotAt(*member, value, copies, dir);
    }
  }
  return std::ranges::all_of(members,
                             [&](NurbsSurf* member) { return matchKnots(*member, dir, first); });
}

bool mergeKnotPair(NurbsSurf& a, NurbsSurf& b) {
  return classicKnotMerge(std::array{&a, &b}, kDirU);
}

bool adoptKnotVector(NurbsSurf& curve, const knots& target) {
  const Vector breaks = curve.uKnots().getDistinctKnots();
  const int spans = breaks.size() - 1;
  const int extra = target.lastIndex() - curve.getLastIndexU();
  for (int i = 0; i < spans; ++i) {
    // Each inserted knot adds one control point. Five extra over two spans make 3 in the first,
    // which takes the remainder, and 2 in the second; on a first span [0, 1] they fall at 0.25,
    // 0.5 and 0.75. If none are missing, nothing is inserted.
    const int count = extra / spans + (i == 0 ? extra % spans : 0);
    for (int j = 1; j <= count; ++j) {
      insertKnotAt(curve, std::lerp(breaks[i], breaks[i + 1], j / (count + 1.0)), 1, kDirU);
    }
  }
  // The insertions keep the shape; this exchange is the step that alters it.
  return setKnotsU(curve, target);
}

bool mergeKnotsU(NurbsSpan curves, KnotMerge mode) {
  unifyDegrees(curves, kDirU);
  if (mode == KnotMerge::kClassic || curves.empty()) return classicKnotMerge(curves, kDirU);

  NurbsSurf* richest = std::ranges::max(curves, {}, &NurbsSurf::getLastIndexU);
  NurbsSurf* poorest = std::ranges::min(curves, {}, &NurbsSurf::getLastIndexU);
  if (mode != KnotMerge::kPairwise) {
    return std::ranges::all_of(curves, [&](NurbsSurf* curve) {
      return curve == richest || adoptKnotVector(*curve, richest->uKnots());
    });
  }
  if (richest == poorest) return true;
  // Starting with the poorest gives the richest its knots before the rounds begin.
  if (!mergeKnotPair(*richest, *poorest)) return false;
  // The richest gains knots from later members that the earlier ones lack: a second round gives
  // those to them too, so that all come out alike.
  for (int round = 0; round < 2; ++round) {
    for (NurbsSurf* curve : curves) {
      if (curve != richest && !mergeKnotPair(*richest, *curve)) return false;
    }
  }
  return true;
}
