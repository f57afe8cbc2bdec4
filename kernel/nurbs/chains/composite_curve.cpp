/*
 * Makes a chain usable as a single parametric curve. A parameter from outside passes through
 * chainParam, which undoes a reversal of the whole, and the chain then finds the member; knots and
 * breaks go the other way through traversedWithinRange. Both work with the range in use, which
 * trimming changes while the pieces stay as they are. The text form stores member ids, which
 * reading looks up in a registry.
 */
#include "kernel/nurbs/chains/composite_curve.h"

#include <istream>

#include "kernel/base/log.h"
#include "kernel/nurbs/knots/parameters.h"
#include "kernel/nurbs/text/tokens.h"

namespace {

std::ostream& writeInterval(std::ostream& out, const Interval& interval) {
  return out << '[' << interval.start << ',' << interval.end << ']';
}

Interval readInterval(std::istream& in) {
  char mark = 0;
  double start = 0;
  double end = 0;
  in >> mark >> start >> mark >> end >> mark;
  return {start, end};
}

}  // namespace

std::unique_ptr<CParametricGeometry> CCompositeCurve::clone() const {
  auto copy = std::make_unique<CCompositeCurve>();
  for (int i = 0; i < getNumCurves(); ++i) copy->addCurve(member(i).clone(), isMemberReversed(i));
  // addCurve skips null, so a lower count reveals a member that could not be copied.
  if (copy->getNumCurves() != getNumCurves()) return nullptr;
  copy->updateIntervals();
  // updateIntervals has just set the full range, so the trimmed one must be copied after it.
  copy->m_range = m_range;
  return copy;
}

void CCompositeCurve::setColour(double red, double green, double blue) {
  CParametricGeometry::setColour(red, green, blue);
  CChainedCurves::setColour(red, green, blue);
}

double CCompositeCurve::chainParam(double t) const {
  // Mirroring is its own inverse: in the range [2,9] of a reversed curve, 3 becomes 8 and 8
  // becomes 3.
  return isReversedU() ? mirrorInRange(t, m_range) : t;
}

void CCompositeCurve::trimRange(int /*dir*/, const Interval& range) {
  // Both ends are converted while m_range still holds the old range, in which they are given.
  m_range = Interval(chainParam(range.start), chainParam(range.end));
}

Vector CCompositeCurve::traversedWithinRange(const Vector& chainParams) const {
  Vector twoTurns = chainParams;
  // A closed chain may be trimmed past its end: with the full range [0,10] and [7,12] in use, a
  // join at 1 is met again at 11.
  for (const double t : chainParams) twoTurns.append(t + fullRange().length());
  const Vector inside = withinRange(twoTurns, m_range);
  return isReversedU() ? mirrorInRange(inside, m_range) : inside;
}

Vector CCompositeCurve::getKnotVectorU() const {
  if (getNumCurves() == 0) {
    logfile::diagnostics() << "oops, unexpected getNumCurves=0\n";
    return {};
  }
  Vector joins;
  for (const Interval& piece : pieces()) joins.append(piece.end);
  return traversedWithinRange(joins);
}

MK::List<double> CCompositeCurve::getBreakParamsU(bool withEnds) const {
  Vector breaks;
  for (int i = 0; i < std::ssize(pieces()); ++i) {
    const Interval own = member(i).getRange(kDirU);
    const Vector ownBreaks = withinRange(Vector(member(i).getBreakParamsU(true)), own);
    // The ends are taken from the pieces, where neighbours agree on them to the last bit.
    for (int j = 1; j + 1 < ownBreaks.size(); ++j) {
      const double t = ownBreaks[j];
      // With the own range [0,4] and the piece [5,9], a break at 1 lands on 6, or on 8 if the
      // member is walked backwards.
      breaks.append(pieces()[i].start + (isMemberReversed(i) ? own.end - t : t - own.start));
    }
    breaks.append(pieces()[i].end);
  }
  const Vector all = traversedWithinRange(breaks);
  if (withEnds) return {all.begin(), all.end()};
  return all.size() > 2 ? MK::List<double>(all.begin() + 1, all.end() - 1) : MK::List<double>();
}

Vector CCompositeCurve::getSampleParamsU() const {
  const Vector samples = refineVector(getKnotVectorU(), 5);
  return getNumCurves() == 1 ? refineVector(samples, 10) : samples;
}

DerivTable CCompositeCurve::evalDerivatives(int order, double t, double /*v*/) const {
  DerivTable table = CChainedCurves::evalDerivatives(order, chainParam(t));
  // The chain has already allowed for the member's direction; this flip is for the composite's
  // own, and the two may cancel.
  if (isReversedU()) negateOddDerivatives(table, kDirU);
  return table;
}

bool CCompositeCurve::hasSurface() const {
  for (int i = 0; i < getNumCurves(); ++i) {
    if (!member(i).hasSurface()) return false;
  }
  return true;
}

Vector CCompositeCurve::getSideVector(double t, bool exact) const {
  const auto local = getlocalParameter(chainParam(t));
  return local ? local->curve->getSideVector(local->t, exact)
               : CParametricGeometry::getSideVector(t, exact);
}

Vector CCompositeCurve::computeNormal(double t, double /*v*/) const {
  const auto local = getlocalParameter(chainParam(t));
  return local && local->curve->hasSurface() ? local->curve->computeNormal(local->t, 0) : Vector(3);
}

std::optional<Vector> CCompositeCurve::getNormalAt(double t) const {
  return CChainedCurves::getNormalAt(chainParam(t));
}

bool CCompositeCurve::writeText(std::ostream& out) const {
  useClassicLocale(out);
  out << "CompositeCurve Begin\n";
  CGeoObject::write(out);
  out << getNumCurves() << '\n';
  writeInterval(out, fullRange()) << ' ';
  writeInterval(out, m_range) << '\n';
  for (int i = 0; i < getNumCurves(); ++i) writeNameString(out, member(i).id());
  return static_cast<bool>(out << "CompositeCurve End\n");
}

bool CCompositeCurve::readText(std::istream& in, const CGeoRef& registry) {
  useClassicLocale(in);
  if (readWord(in) != "Begin" || readWord(in) != "GeoObject" || !CGeoObject::read(in)) return false;
  int count = 0;
  in >> count;
  // reset also sets m_range, so the range in use has to be read after it.
  reset(readInterval(in));
  m_range = readInterval(in);
  for (std::string id; count > 0 && readNameString(in, id); --count) {
    CGeoObject* object = registry.lookup(id);
    if (!object) logfile::diagnostics() << "reference relocation failed. \n";
    // A chain that held itself could never be evaluated.
    if (object != this) addCurve(dynamic_cast<CParametricGeometry*>(object));
  }
  // The count reaches 0 once every id was read, even if some were unknown and added no member.
  return count == 0 && readWord(in) == "CompositeCurve" && readWord(in) == "End";
}
