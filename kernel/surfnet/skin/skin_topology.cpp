/*
 * Keeps the network of vertices and half edges of a skin and answers questions about it. Vertices
 * and half edges sit in deques that grow only at the back, so the raw pointers between them, and
 * those in the index by origin and curve, hold until reset. A half edge is made once for each
 * origin and curve, then partnered, and the counts and curve lists are read from its partner data.
 * Swapping a curve has to update the half edge, the vertices' neighbours and the index together,
 * or later look-ups disagree.
 */
#include "kernel/surfnet/skin/skin_topology.h"

#include <algorithm>
#include <array>
#include <iomanip>

#include "kernel/base/log.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/loop.h"
#include "kernel/nurbs/geometry/boundary_position.h"
#include "kernel/nurbs/projection/estimate_curve_param.h"
#include "kernel/nurbs/projection/projection.h"

namespace ITORV_SKIN {

namespace {

// The three inner quarter points of the piece all lie within `tol` of `onto`.
bool quarterPointsLieOn(const CParametricGeometry& curve, const Interval& range,
                        const CParametricGeometry& onto, double tol) {
  const CEstimateCurveParam estimator(onto, 0.1);
  for (int j = 1; j <= 3; ++j) {
    // A range from 2 to 6 is sampled at 3, 4 and 5. The ends are left out, so a caller has to
    // match those separately.
    const Vector point = curve.pointAt(range.start + j / 4.0 * range.length());
    double t = estimator.estimate(point, true);
    // Written as a negated `<=` so that a distance that is not a number fails too.
    if (!(projectPointOnCurve(onto, point, t) <= tol)) return false;
  }
  return true;
}

}  // namespace

MK::List<CParametricGeometry*> CTopoV::getCurves() const {
  MK::List<CParametricGeometry*> curves;
  for (const Neighbour& neighbour : neighbours) curves.push_back(neighbour.curve);
  return curves;
}

CParametricGeometry* CTopoV::findDuplicateCurve(const CTopoV& other,
                                                const CParametricGeometry& curve,
                                                const Interval& range, double tol) const {
  for (const Neighbour& neighbour : neighbours) {
    // Vertices are compared by address, so two vertices at the same place count as different.
    if (neighbour.vertex != &other || neighbour.curve == &curve) continue;
    // Both directions are needed: a short piece lying on a much longer curve passes the first
    // test, but the longer curve's samples can fall outside the piece and fail the second.
    if (quarterPointsLieOn(curve, range, *neighbour.curve, tol) &&
        quarterPointsLieOn(*neighbour.curve, neighbour.curve->getRange(kDirU), curve, tol)) {
      return neighbour.curve;
    }
  }
  return nullptr;
}

double closestEndParam(const CParametricGeometry& curve, const Vector& point) {
  const Interval range = curve.getRange(kDirU);
  const double toStart = distanceBetween(point, curve.pointAt(range.start));
  const double toEnd = distanceBetween(point, curve.pointAt(range.end));
  // The parameter is returned exactly as the range holds it, which callers may rely on when they
  // compare it with a range end.
  return toStart < toEnd ? range.start : range.end;
}

// Only this side's `partner` and count change, so pairing two half edges takes a call on each.
// Overwriting does not lower the count: a second partner brings it to 2, which marks the edge as
// non-manifold.
void CSkinTopology::CHalfEdge::setPartner(CHalfEdge* newPartner) {
  if (partner) logfile::diagnostics() << " overwriting a Partner! creating non-manifold things \n";
  if (!newPartner) {
    // Clearing takes one off the count only if a partner was set; `other` keeps its value on both
    // sides.
    partnerCount -= partner != nullptr;
    partner = nullptr;
    return;
  }
  partner = newPartner;
  ++partnerCount;
  {
    // Partners run in opposite directions, so each one starts where the other ends.
    other = newPartner->origin;
    newPartner->other = origin;
  }
}

namespace {

// Choosing the nearest end makes the result independent of the direction in which the partner's
// curve runs. `point` is left untouched when the result is false.
bool partnerPointNear(const CSkinTopology::CHalfEdge& edge, bool atEnd, Vector& point) {
  if (!edge.curve || !edge.partner || !edge.partner->curve) return false;
  const CParametricGeometry& partnerCurve = *edge.partner->curve;
  const Interval range = edge.curve->getRange(kDirU);
  const Vector own = edge.curve->pointAt(atEnd ? range.end : range.start);
  point = partnerCurve.pointAt(closestEndParam(partnerCurve, own));
  return true;
}

}  // namespace

bool CSkinTopology::CHalfEdge::partnerEndPoint(Vector& point) const {
  return partnerPointNear(*this, true, point);
}

bool CSkinTopology::CHalfEdge::partnerStartPoint(Vector& point) const {
  return partnerPointNear(*this, false, point);
}

CSkinTopology::CSkinTopology(CProgress* progress) : m_pProgress(progress) { openLog(); }

void CSkinTopology::setGlobal(std::unique_ptr<CParametricGeometry> surface) {
  m_pGlobalSurface = std::move(surface);
}

void CSkinTopology::openLog() {
  // Opening a file stream that is already open fails, so the old log is closed first.
  if (m_log.is_open()) m_log.close();
  if (logfile::openDebugStream(m_log, "SkinTopology.log")) m_log << std::setprecision(12);
}

void printHistogram(std::ostream& out, const std::map<int, int>& histogram) {
  for (const auto& [value, count] : histogram) out << value << " f=" << count << '\n';
}

CFace* CSkinTopology::findFace(const CParametricGeometry* surface) const {
  const auto found = std::ranges::find_if(
      m_faces, [surface](const CFace* face) { return face->baseSurface() == surface; });
  return found == m_faces.end() ? nullptr : *found;
}

// Neighbours, half edges and the index point at one another, so they are dropped together.
// Pointers obtained earlier are invalid afterwards; the faces and their ranking stay.
void CSkinTopology::reset() {
  m_halfEdgeIndex.clear();
  m_halfEdges.clear();
  m_vertices.clear();
}

// Makes a new vertex on every call; merging points that coincide is up to the caller.
CTopoV& CSkinTopology::addVertex(const CVertex<double, 3>& point) {
  return m_vertices.emplace_back(point);
}

CParametricGeometry* CSkinTopology::adoptCurve(std::unique_ptr<CParametricGeometry> curve) {
  // Growth of the vector moves the owning pointers, not the curves, so the returned pointer stays
  // valid.
  return m_adoptedCurves.emplace_back(std::move(curve)).get();
}

CSkinTopology::CHalfEdge* CSkinTopology::findHalfEdge(const CTopoV* origin,
                                                      const CParametricGeometry* curve) const {
  const auto found = m_halfEdgeIndex.find({origin, curve});
  return found == m_halfEdgeIndex.end() ? nullptr : found->second;
}

CSkinTopology::CHalfEdge* CSkinTopology::findHalfEdgeOfCurve(
    const CParametricGeometry* curve) const {
  // This walks all half edges, unlike findHalfEdge, which uses the index. The cast lets const
  // methods hand out an edge that can be changed.
  const auto found = std::ranges::find(m_halfEdges, curve, &CHalfEdge::curve);
  return found == m_halfEdges.end() ? nullptr : const_cast<CHalfEdge*>(&*found);
}

CSkinTopology::CHalfEdge& CSkinTopology::insertHalfEdge(CTopoV* origin, CParametricGeometry* curve,
                                                        const Interval& range) {
  // The index creates a null entry for an unknown key, which marks the half edge as still to be
  // made. For a known key `range` is ignored.
  CHalfEdge*& slot = m_halfEdgeIndex[{origin, curve}];
  if (!slot) {
    slot = &m_halfEdges.emplace_back();
    slot->origin = origin;
    slot->curve = curve;
    slot->range = range;
  }
  return *slot;
}

bool CSkinTopology::replaceLoopCurves(CHalfEdge* start, CLoop* loop) {
  if (!start || !loop || !start->curve) return false;
  const int count = loop->curves.count();
  for (int i = 0; i < count; ++i) {
    // The first and last curves ask for positions -1 and `count`, so the ring closes only because
    // curveAt wraps round. These links are set even if the call later returns false.
    loop->curves[i]->setLinkA(loop->curveAt(i + 1));
    loop->curves[i]->setLinkB(loop->curveAt(i - 1));
  }
  // The whole chain is gathered before any swap, since the search goes by the old curves. A curve
  // without a half edge is left out, which makes the counts differ below.
  std::vector<CHalfEdge*> chain;
  for (CParametricGeometry* at = start->curve; at;) {
    if (CHalfEdge* edge = findHalfEdgeOfCurve(at)) chain.push_back(edge);
    at = at->getLinkA();
    // The second test stops a chain that runs into a loop without coming back to its start.
    if (at == start->curve || std::ranges::count(chain, at, &CHalfEdge::curve)) break;
  }
  if (static_cast<int>(chain.size()) != count) return false;
  // Curves are matched by position alone, so the loop's first curve must be the one that replaces
  // `start`'s curve.
  for (int j = 0; j < count; ++j) {
    CParametricGeometry* old = chain[j]->curve;
    CParametricGeometry* replacement = loop->curves[j].get();
    // Every vertex is searched because a curve can be recorded at both of its ends.
    for (CTopoV& vertex : m_vertices) {
      for (CTopoV::Neighbour& neighbour : vertex.neighbours) {
        if (neighbour.curve == old) neighbour.curve = replacement;
      }
    }
    // The curve is part of the key, so the entry has to move to the new one; otherwise
    // findHalfEdge would miss the half edge.
    const auto indexed = m_halfEdgeIndex.find({chain[j]->origin, old});
    if (indexed != m_halfEdgeIndex.end()) {
      m_halfEdgeIndex.erase(indexed);
      m_halfEdgeIndex[{chain[j]->origin, replacement}] = chain[j];
    }
    chain[j]->curve = replacement;
    chain[j]->range = replacement->getRange(kDirU);
  }
  return true;
}

MK::List<CParametricGeometry*> CSkinTopology::getPairedCurves() const {
  MK::List<CParametricGeometry*> curves;
  for (const CHalfEdge& edge : m_halfEdges) {
    if (edge.partnerCount == 1) curves.push_back(edge.curve);
  }
  return curves;
}

MK::List<CParametricGeometry*> CSkinTopology::getBranchCurves() const {
  MK::List<CParametricGeometry*> curves;
  for (const CHalfEdge& edge : m_halfEdges) {
    // Three curves meeting at a vertex where two border half edges start give six entries.
    if (edge.partnerCount == 1 || !edge.origin || edge.origin->valence() <= 2) continue;
    const MK::List<CParametricGeometry*> atOrigin = edge.origin->getCurves();
    curves.insert(curves.end(), atOrigin.begin(), atOrigin.end());
  }
  return curves;
}

int CSkinTopology::countOuterEdges() const {
  return static_cast<int>(std::ranges::count(m_halfEdges, nullptr, &CHalfEdge::partner));
}

int CSkinTopology::countInnerEdges() const {
  std::map<int, int> valences;
  int manifold = 0;
  for (const CHalfEdge& edge : m_halfEdges) {
    const int valence = edge.origin ? edge.origin->valence() : 0;
    // Counted per half edge, not per vertex: a vertex where three half edges start adds three to
    // its valence.
    ++valences[valence];
    // Only one curve is recorded at such an origin, so it is dumped as a loose end.
    if (valence == 1)
      logfile::dumpGeometry("lonelyEdge.out", edge.origin->neighbours[0].curve, std::ios::app);
    manifold += edge.partnerCount == 1;
  }
  auto out = logfile::diagnostics();
  printHistogram(out, valences);
  out << '\n';
  // An inner edge has a half edge on each side, so 6 manifold half edges make 3 edges.
  return manifold / 2;
}

}  // namespace ITORV_SKIN
