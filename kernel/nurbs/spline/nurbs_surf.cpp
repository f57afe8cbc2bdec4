/*
 * Holds a NURBS surface as knots per direction plus one flat net of homogeneous points, and keeps
 * the two in step while they change. The net's layout follows from the control point counts, so a
 * change of count goes through `setNet`, which checks the size and otherwise empties the surface.
 * Knots and net stay in their stored direction; the reverse flags come into play where parameters
 * are handed out or a range is trimmed. Recorded poles are labels beside the net, and the
 * operations that swap or reverse directions relabel them.
 */
#include "kernel/nurbs/spline/nurbs_surf.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"

namespace iTorv {
namespace {

constexpr double kWeightTolerance = 1e-8;

// The cast comes before the product, so the multiplication is not done in int.
std::size_t netSize(const knots& u, const knots& v) {
  return static_cast<std::size_t>(u.getNumCtrlPts()) * v.getNumCtrlPts();
}

template <class Map>
MK::Set<BoundaryPosition> mapped(const MK::Set<BoundaryPosition>& sides, const Map& map) {
  MK::Set<BoundaryPosition> result;
  for (const BoundaryPosition side : sides) result.insert(map(side));
  return result;
}

}  // namespace

// The net is sized from `m_knots`, since `u` and `v` have been moved from by then. This relies on
// `m_knots` being declared before `m_net`.
NurbsSurf::NurbsSurf(knots u, knots v)
    : m_knots{std::move(u), std::move(v)}, m_net(netSize(uKnots(), vKnots()), homogeneous({})) {
  resetConstraints();
}

// The base class starts from its default, so layer and colours have to be set by hand. Constraints
// are held by `unique_ptr` and cannot be copied member by member; the new surface gets the default
// one.
NurbsSurf::NurbsSurf(const NurbsSurf& other)
    : CParametricGeometry(),
      headerLines(other.headerLines),
      fitOptions(other.fitOptions),
      m_knots(other.m_knots),
      m_net(other.m_net),
      m_healthy(other.m_healthy) {
  setLayer(other.layer());
  colour = other.colour;
  bkColour = other.bkColour;
  resetConstraints();
}

// Unlike the copy constructor this brings the poles along, while the header lines, fit options and
// reverse flags of this surface stay as they were.
void NurbsSurf::copyFrom(const NurbsSurf& other) {
  m_knots = other.m_knots;
  m_net = other.m_net;
  m_poles = other.m_poles;
  m_healthy = other.m_healthy;
  setLayer(other.layer());
  colour = other.colour;
  bkColour = other.bkColour;
  resetConstraints();
}

std::unique_ptr<CParametricGeometry> NurbsSurf::clone() const {
  auto copy = std::make_unique<NurbsSurf>(*this);
  for (const int dir : {kDirU, kDirV}) copy->setReversed(dir, isReversed(dir));
  return copy;
}

void NurbsSurf::clear() {
  m_knots = {};
  // Default knots still count one control point, so one entry remains and reads of `m_net[0]`, as
  // in `rational`, stay valid.
  m_net.assign(1, homogeneous({}));
  m_constraints.clear();
}

void NurbsSurf::markUnhealthy() {
  clear();
  // `clear` leaves this flag alone; the next `setNet` of matching size raises it again.
  m_healthy = false;
}

bool NurbsSurf::isClosed() const {
  // Trimming a cyclic curve opens it, so it then falls through to the test of the base class.
  if (isCurve() && uKnots().isCyclic() && !uKnots().isTrimmed()) return true;
  return CParametricGeometry::isClosed();
}

int NurbsSurf::getMemorySize() const {
  return 80 * (getLastIndexU() + getLastIndexV()) +
         160 * static_cast<int>(m_net.size() + headerLines.size());
}

bool NurbsSurf::replaceKnots(int dir, knots replacement) {
  // An equal count keeps every net index valid, which is why the net need not be touched.
  if (!replacement.healthy() || replacement.getNumCtrlPts() != knotsOf(dir).getNumCtrlPts()) {
    return false;
  }
  m_knots[dir != kDirU] = std::move(replacement);
  return true;
}

void NurbsSurf::trimRange(int dir, const Interval& range) {
  if (dir != kDirU && dir != kDirV) return;
  if (!isReversed(dir)) return m_knots[dir].setRange(range);

  const Interval present = getRange(dir);
  // The caller's range is given in the reversed sense, so both ends are mirrored within the
  // present range first: in [0, 10] a 2 becomes 8. The check below only reports; `setRange` is
  // called either way.
  const Interval stored(mirrorInRange(range.start, present), mirrorInRange(range.end, present));
  if (dir == kDirU && !(present.contains(stored.start) && present.contains(stored.end))) {
    logfile::diagnostics() << "Range trim invalid! \n";
  }
  m_knots[dir].setRange(stored);
}

Vector NurbsSurf::asTraversed(int dir, Vector params) const {
  return isReversed(dir) ? mirrorInRange(std::move(params), getRange(dir)) : params;
}

Vector NurbsSurf::getKnotVectorU() const { return asTraversed(kDirU, uKnots().getBreakParams()); }
Vector NurbsSurf::getKnotVectorV() const { return asTraversed(kDirV, vKnots().getBreakParams()); }

MK::List<double> NurbsSurf::breakParams(int dir, bool withEnds) const {
  const Vector values = asTraversed(dir, knotsOf(dir).getDistinctKnots());
  if (withEnds) return {values.begin(), values.end()};
  // Nothing lies between two values or fewer, and for a single one the iterators below would run
  // backwards.
  if (values.size() <= 2) return {};
  return {values.begin() + 1, values.end() - 1};
}

MK::List<double> NurbsSurf::getBreakParamsU(bool withEnds) const {
  return breakParams(kDirU, withEnds);
}

MK::List<double> NurbsSurf::getBreakParamsV(bool withEnds) const {
  return breakParams(kDirV, withEnds);
}

Vector NurbsSurf::getSampleParamsU() const {
  return asTraversed(kDirU, withinRange(uKnots().getGrevilleAbscissae(), getRange(kDirU)));
}

Vector NurbsSurf::getSampleParamsV() const {
  return asTraversed(kDirV, withinRange(vKnots().getGrevilleAbscissae(), getRange(kDirV)));
}

Vector NurbsSurf::getCtrlPtAndWeight(int i, int j, double& weight) const {
  weight = ctrlPt(i, j)[3];
  return getCtrlPt(i, j);
}

void NurbsSurf::setCtrlPt(int i, int j, const Vector& point) {
  setCtrlPtXyzW(i, j, point, ctrlPt(i, j)[3]);
  for (const BoundaryPosition side : m_poles) {
    const int dir = fixedDirection(side);
    const int count = knotsOf(dir).getNumCtrlPts();
    // The index is wrapped before comparing, so -1 with 5 points becomes 4 and is recognised as
    // the end side.
    const bool onSide = wrapIndex(dir == kDirU ? i : j, count) == (isAtEnd(side) ? count - 1 : 0);
    // Spreading copies the weight along with the position, which would overwrite differing weights
    // on a rational surface.
    if (onSide && !rational()) spreadToBoundary(side, ctrlPt(i, j));
  }
}

void NurbsSurf::setWeightedCtrlPt(int i, int j, const Vector& point) {
  setCtrlPtXyzW(i, j, point, point.size() > 3 ? point[3] : 1);
}

void NurbsSurf::setCtrlPtXyzW(int i, int j, const Vector& point, double weight) {
  ctrlPt(i, j) = homogeneous(point.toVertex(), weight);
}

bool NurbsSurf::hasVaryingWeights() const {
  // Compared with the first weight, not with 1: a net whose weights are all 2 does not vary, yet
  // is `rational`.
  return std::ranges::any_of(m_net, [first = m_net[0][3]](const HomPoint& point) {
    return std::abs(point[3] - first) > kWeightTolerance;
  });
}

bool NurbsSurf::rational() const {
  return std::abs(m_net[0][3] - 1) > kWeightTolerance || hasVaryingWeights();
}

void NurbsSurf::setNet(knots u, knots v, std::vector<HomPoint> net) {
  // The size must be checked before the knots are moved from. Poles and constraints are not
  // revisited here, so callers that reorder the net have to adapt the poles themselves.
  if (net.size() != netSize(u, v)) return markUnhealthy();
  m_knots = {std::move(u), std::move(v)};
  m_net = std::move(net);
  m_healthy = true;
}

void NurbsSurf::swapUV() {
  // Must run before the knots are swapped, because `ctrlPt` finds its entries through them. For 2
  // x 3 points the old entries are taken in the order 0, 2, 4, 1, 3, 5.
  std::vector<HomPoint> transposed;
  transposed.reserve(m_net.size());
  for (int i = 0; i < getNumCtrlPtsU(); ++i) {
    for (int j = 0; j < getNumCtrlPtsV(); ++j) transposed.push_back(ctrlPt(i, j));
  }
  m_net = std::move(transposed);
  std::swap(m_knots[kDirU], m_knots[kDirV]);

  const bool reversedU = isReversed(kDirU);
  setReversed(kDirU, isReversed(kDirV));
  setReversed(kDirV, reversedU);
  m_poles =
      mapped(m_poles, [](auto side) { return sideOf(1 - fixedDirection(side), isAtEnd(side)); });
}

void NurbsSurf::reverseDir(int dir) {
  if (isCurve()) dir = kDirU;
  if (!healthy() || (dir != kDirU && dir != kDirV)) return;
  // Inverts a copy, because the callback of `rebuild` still reads the old net through the old
  // knots.
  knots inverted = knotsOf(dir);
  const int mirror = inverted.invert();
  rebuild(dir, std::move(inverted),
          [&](int i, int line) { return ctrlPtAlong(dir, mirror - i, line); });
  // Start and end change places only for the sides that fix the reversed direction.
  m_poles = mapped(m_poles, [dir](BoundaryPosition side) {
    return fixedDirection(side) == dir ? sideOf(dir, !isAtEnd(side)) : side;
  });
}

void NurbsSurf::addBoundaryPosition(BoundaryPosition side) {
  if (isSide(side)) m_poles.insert(side);
}

void NurbsSurf::markSpecialBoundaries() {
  // Each end of a curve is a single point, but no pole.
  if (isCurve()) return;
  for (const int along : {kDirU, kDirV}) {
    const int collapsed = classifyBoundary(along);
    // A collapsed row along u is a side at fixed v, and the other way round, hence `1 - along`.
    if (collapsed & 1) addBoundaryPosition(sideOf(1 - along, false));
    if (collapsed & 2) addBoundaryPosition(sideOf(1 - along, true));
  }
}

int NurbsSurf::classifyBoundary(int dir) const {
  if (dir != kDirU && dir != kDirV) return 0;
  const auto isCollapsed = [&](int line) {
    Box3d box;
    for (int i = 0; i < knotsOf(dir).getNumCtrlPts(); ++i) {
      box.include(euclidean(ctrlPtAlong(dir, i, line)));
    }
    const Vec3d size = box.extent();
    // The three box edges are added up, so 2e-7 along each axis is already too large.
    return size.x() + size.y() + size.z() < 5e-7;
  };
  // Line -1 wraps to the last row or column.
  return (isCollapsed(0) ? 1 : 0) + (isCollapsed(-1) ? 2 : 0);
}

void NurbsSurf::spreadToBoundary(BoundaryPosition side, HomPoint point) {
  if (!isSide(side)) return;
  const int dir = fixedDirection(side);
  const int end = isAtEnd(side) ? -1 : 0;
  // `lineCount(dir)` counts the rows that run along `dir`, and each has one point on this side.
  for (int line = 0; line < lineCount(dir); ++line) {
    (dir == kDirU ? ctrlPt(end, line) : ctrlPt(line, end)) = point;
  }
}

bool NurbsSurf::isBoundaryIndex(int i, int j, int band) const {
  if (band != 0 && band != 1) return false;
  const auto isOuter = [band](int index, int last) {
    // Indices are not wrapped here, and one out of range does not count as outer. With a last
    // index of 5, band 1 accepts 0, 1, 4 and 5. On a curve j = 0 is outer itself, so each control
    // point counts as boundary.
    return index >= 0 && index <= last && std::min(index, last - index) <= band;
  };
  return isOuter(i, getLastIndexU()) || isOuter(j, getLastIndexV());
}

CConstraint* NurbsSurf::addConstraint(std::unique_ptr<CConstraint> constraint) {
  if (!constraint) return nullptr;
  removeConstraintsIf([&](const CConstraint& stored) { return stored.compare(*constraint); });
  // The surface owns the constraint. The returned pointer survives growth of the list, but not
  // removal or replacement of that constraint.
  return m_constraints.emplace_back(std::move(constraint)).get();
}

void NurbsSurf::resetConstraints() {
  m_constraints.clear();
  addConstraint(std::make_unique<CFixWeightsConstraint>());
}

}  // namespace iTorv
