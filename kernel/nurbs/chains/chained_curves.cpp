/*
 * Walks a list of curves as if they were one. The members and their pieces of the common parameter
 * are kept in two lists that match by index, so a change to the members leaves the pieces stale
 * until updateIntervals runs. Evaluation finds the piece that holds the parameter, maps it to the
 * member's own parameter and flips signs for a member walked backwards. Mending, closing, corners
 * and statistics rest on the end points and tangents that meet at a join.
 */
#include "kernel/nurbs/chains/chained_curves.h"

#include "kernel/base/log.h"
#include "kernel/base/numeric.h"
#include "kernel/base/sorting.h"
#include "kernel/nurbs/chains/curve_overlaps.h"
#include "kernel/nurbs/chains/order_curves.h"
#include "kernel/nurbs/facetting/render.h"
#include "kernel/nurbs/spline/bezier_arc.h"

void CChainedCurves::addCurve(CParametricGeometry* curve, bool reversed) {
  if (curve) m_members.push_back({curve, reversed, nullptr});
}

void CChainedCurves::addCurve(std::unique_ptr<CParametricGeometry> curve, bool reversed) {
  if (curve) m_members.push_back({curve.get(), reversed, std::move(curve)});
}

void CChainedCurves::reset(const Interval& fullRange) {
  m_members.clear();
  m_pieces.clear();
  m_range = m_fullRange = fullRange;
  m_closed = false;
}

void CChainedCurves::sortCurves(bool reverseInPlace, bool bridgeGaps, bool trimOverlaps) {
  orderMembers(reverseInPlace);
  // A bridge goes in at i + 1 and i steps onto it, so the next pass looks at the join after the
  // bridged pair: with members A and B, the bridge takes index 1 and the loop goes on at B, now
  // index 2. The join from the last member back to the first is not mended.
  for (int i = 0; i + 1 < getNumCurves() && (bridgeGaps || trimOverlaps); ++i) {
    if (auto bridge = mendJoin(i, bridgeGaps, trimOverlaps)) {
      ++i;
      m_members.insert(m_members.begin() + i, {bridge.get(), false, std::move(bridge)});
    }
  }
  updateIntervals();
}

void CChainedCurves::orderMembers(bool reverseInPlace) {
  std::vector<const CParametricGeometry*> curves;
  for (const Member& member : m_members) curves.push_back(member.curve);
  std::vector<Member> ordered;
  for (const auto [index, reversed] : orderCurves(curves)) {
    // The indices refer to the old list, and directions given to addCurve are overwritten. A curve
    // that could not be attached stays behind and is dropped with the old list.
    Member& member = ordered.emplace_back(std::move(m_members[index]));
    member.reversed = reversed && !reverseInPlace;
    if (reversed && reverseInPlace) member.curve->reverseU();
  }
  if (const auto missed = m_members.size() - ordered.size()) {
    logfile::diagnostics() << "oops, missed " << missed << " curves in sorting.\n";
  }
  m_members = std::move(ordered);
}

// Returns the bridge, if one is needed.
std::unique_ptr<CParametricGeometry> CChainedCurves::mendJoin(int i, bool bridgeGap,
                                                              bool trimOverlap) {
  const auto [end, start] = getJoinPoints(i);
  const auto [leaving, entering] = getJoinTangents(i);
  // The signed gap along the common direction: with both tangents along x, an end at 10 and a
  // start at 12 give 2, a gap; a start at 9 gives -1, an overlap. A trimmed join therefore never
  // gets a bridge as well.
  const double ahead = dot(start - end, (leaving + entering).normalized());
  if (trimOverlap && ahead < -0.001) {
    const Member& first = m_members[i];
    const Member& second = m_members[i + 1];
    double exit = first.exit();
    double entry = second.entry();
    closestCurvePoints(*first.curve, *second.curve, exit, entry, 1e-12);
    first.curve->trimRange(kDirU, {first.entry(), exit});
    second.curve->trimRange(kDirU, {entry, second.exit()});
  }
  if (!bridgeGap || ahead <= 0.001 || distanceBetween(end, start) <= 0.01) return nullptr;
  return cubicBezierCurve(end, leaving, start, entering);
}

bool CChainedCurves::updateIntervals() {
  m_pieces.clear();
  if (m_members.empty()) return false;
  for (const Member& member : m_members) {
    const Interval own = member.curve->getRange(kDirU);
    // Each piece begins at the very value where the last one ended. Own ranges [2,5] and [0,4]
    // give the pieces [2,5] and [5,9].
    const double start = m_pieces.empty() ? own.start : m_pieces.back().end;
    m_pieces.emplace_back(start, start + own.length());
  }
  m_range = m_fullRange = Interval(m_pieces.front().start, m_pieces.back().end);
  m_closed = isClosed(0.1);
  return m_closed;
}

bool CChainedCurves::startAtNearestCurve(const Vector& point) {
  const auto nearest = std::ranges::min_element(m_members, {}, [&](const Member& member) {
    return distanceBetween(member.curve->pointAt(member.entry()), point);
  });
  if (nearest == m_members.begin()) return false;
  std::ranges::rotate(m_members, nearest);
  updateIntervals();
  return true;
}

bool CChainedCurves::isClosed(double tolerance) const {
  if (m_members.empty()) return false;
  // The last join wraps round to the first member, so a single curve has its end compared with its
  // own start.
  const auto [end, start] = getJoinPoints(getNumCurves() - 1);
  return distanceBetween(end, start) < tolerance;
}

std::optional<CChainedCurves::LocalParameter> CChainedCurves::getlocalParameter(double t) const {
  if (m_pieces.empty()) return std::nullopt;
  if (m_closed && !isInRange(t, m_fullRange)) {
    t = wrapIntoRange(t, m_fullRange.start, m_fullRange.end);
  }
  // The last piece is left out of the search, so that a parameter at or past the end falls to it.
  // A join belongs to the piece that follows: with [2,5] and [5,9], 5 starts the second, and 6 is
  // a share of 0.25, which on a reversed member with the range [0,4] gives 3.
  const auto piece =
      std::ranges::upper_bound(m_pieces.begin(), m_pieces.end() - 1, t, {}, &Interval::end);
  const double share = piece->length() < 2.2e-15 ? 0 : (t - piece->start) / piece->length();
  const Member& member = m_members[piece - m_pieces.begin()];
  return LocalParameter{member.curve,
                        std::lerp(member.entry(), member.exit(), std::clamp(share, 0.0, 1.0)),
                        member.reversed};
}

DerivTable CChainedCurves::evalDerivatives(int order, double t) const {
  const std::optional<LocalParameter> local = getlocalParameter(t);
  if (!local) {
    logfile::diagnostics() << "getlocalParameter returned nothing. \nnCurves=" << getNumCurves()
                           << " u=" << t << " ranges=\nusing first curve, expect problems.\n";
    return m_members.empty() ? DerivTable() : member(0).evalDerivatives(order, t, 0);
  }
  DerivTable table = local->curve->evalDerivatives(order, local->t, 0);
  // A piece is as long as its member's range, so the speed is unchanged and only the sign of the
  // odd derivatives differs.
  if (local->reversed) negateOddDerivatives(table, kDirU);
  return table;
}

std::optional<Vector> CChainedCurves::getNormalAt(double t) const {
  const std::optional<LocalParameter> local = getlocalParameter(t);
  if (!local) return std::nullopt;
  const Vector normal = local->curve->computeNormal(local->t, 0);
  return std::abs(normal.norm() - 1) < 0.1 ? std::optional(normal) : std::nullopt;
}

CChainedCurves::JoinSides CChainedCurves::getJoinPoints(int i) const {
  const Member& next = m_members[(i + 1) % getNumCurves()];
  return {member(i).pointAt(m_members[i].exit()), next.curve->pointAt(next.entry())};
}

CChainedCurves::JoinSides CChainedCurves::getJoinTangents(int i) const {
  const Member& next = m_members[(i + 1) % getNumCurves()];
  return {m_members[i].tangentAt(m_members[i].exit()), next.tangentAt(next.entry())};
}

MK::List<double> CChainedCurves::getJoinParams() const {
  MK::List<double> params;
  for (std::size_t i = 1; i < m_pieces.size(); ++i) params.Add(m_pieces[i].start);
  sortUnique(params);
  return params;
}

int CChainedCurves::joinCount() const {
  // Three pieces have two joins, or three if the chain closes; an empty chain would give -1 and is
  // raised to 0.
  return std::max(static_cast<int>(m_pieces.size()) - (isClosed(1) ? 0 : 1), 0);
}

double CChainedCurves::turnAt(int join) const {
  const auto [leaving, entering] = getJoinTangents(join);
  return std::acos(cosAngle(leaving, entering)) / degToRad(1);
}

MK::List<double> CChainedCurves::getCornerParams(double minDegrees) const {
  MK::List<double> params;
  for (int i = 0, count = joinCount(); i < count; ++i) {
    if (turnAt(i) > minDegrees) params.addUnique(m_pieces[i].end);
  }
  return params;
}

MK::List<double> CChainedCurves::getFourCorners() const {
  Vector turns(joinCount());
  auto report = logfile::diagnostics();
  report << "AngleList = \n";
  for (int i = 0; i < turns.size(); ++i) {
    turns[i] = turnAt(i);
    report << '(' << m_pieces[i].end << ", " << turns[i] << ")\n";
  }
  report << '\n';
  if (turns.size() < 4) return {};

  const std::vector<int> sharpest = turns.sort(false);
  MK::List<double> params;
  for (int rank = 0; rank < 4; ++rank) params.Add(m_pieces[sharpest[rank]].end);
  std::ranges::sort(params);
  return params;
}

CChainedCurves::JoinStatistics CChainedCurves::getJoinStatistics() const {
  JoinStatistics worst;
  for (int i = 0, count = joinCount(); i < count; ++i) {
    const auto note = [&](JoinStatistics::Worst& record, double value) {
      // Equal values replace the record, so the last of equals is kept and even a perfect join
      // leaves its parameter.
      if (value >= record.value) record = {value, m_pieces[i].end};
    };
    const auto [end, start] = getJoinPoints(i);
    const auto [leaving, entering] = getJoinTangents(i);
    const Vector direction = (leaving + entering).normalized();
    const double along = dot(start - end, direction);
    // What is left of the gap without its part along the direction: a gap of (3,4,0) with the
    // direction x gives 3 along and 4 sideways.
    note(worst.lateralGap, (start - end - along * direction).norm());
    note(worst.gapAlongTangent, std::abs(along));
    note(worst.degrees, turnAt(i));
  }
  // Rounding waits until the end, as the comparisons need the exact values.
  for (auto* record : {&worst.lateralGap, &worst.gapAlongTangent, &worst.degrees}) {
    record->value = std::round(record->value);
  }
  return worst;
}

void CChainedCurves::render(Canvas& canvas, double dTol, bool withColour) const {
  for (const Member& member : m_members) ::render(*member.curve, canvas, dTol, withColour, true);
}

void CChainedCurves::setColour(double red, double green, double blue) {
  for (const Member& member : m_members) member.curve->setColour(red, green, blue);
}
