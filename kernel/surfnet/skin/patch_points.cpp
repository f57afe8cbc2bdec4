/*
 * Collects the points that pull a face's surface towards its neighbours, together with the ring
 * and rank look-ups this needs. A face's boundary is found by following link A from curve to
 * curve, and ranks decide which face gives way: a corner is taken only from a face of lower,
 * positive rank. Corner points lie on that other face's surface, while side points are samples of
 * the given curves, shifted so that the side runs between two given corners. Points are appended
 * to a list and passed on as indices, so a subset has meaning only with its own list.
 */
#include <algorithm>
#include <set>

#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/geometry/boundary_position.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/skin/facetted_side.h"
#include "kernel/surfnet/skin/skin_topology.h"

namespace ITORV_SKIN {

namespace {

// Null for a null curve as well as for one of another type, so links can be passed in unchecked.
const CCONS* asCons(const CParametricGeometry* curve) { return dynamic_cast<const CCONS*>(curve); }

// The end of the curve nearest to the vertex; `atEnd` tells which.
double closestEndParamToVertex(const CTopoV& vertex, const CParametricGeometry& curve,
                               bool& atEnd) {
  const double t = closestEndParam(curve, Vector(vertex));
  // The exact comparison works because closestEndParam returns one of the two range ends
  // unchanged. A tie, as on a closed curve, counts as the end.
  atEnd = t == curve.getRange(kDirU).end;
  return t;
}

// A derivative shorter than 1e-9 has no usable direction and gives the zero vector, which avoids
// dividing by almost nothing.
Vector unitTangent(const CParametricGeometry& curve, double t) {
  const Vector tangent = curve.evalDerivatives(1, t, 0)[1][0];
  return tangent.norm() < 1e-9 ? Vector(0, 0, 0) : tangent.normalized();
}

// Two points of `along`'s surface at `step` and 3 × `step` from its end at `t` in `direction`.
void addPointsAlong(const CCONS& along, double t, const Vector& direction, double step,
                    CDataPointSubset& fitSet, CDataPointSubset& edges) {
  const CParametricGeometry& surface = *along.getBaseSurface();
  const Vector start = along.pointAt(t);
  const Vector uv = along.getUV(t);
  double u = uv[0];
  double v = uv[1];
  for (const double distance : {step, 3 * step}) {
    // u and v carry over from one pass to the next, so the farther point is sought from the result
    // of the nearer one.
    projectPointOnSurface(surface, start + distance * direction, u, v);
    const int index = fitSet.list->append(CDataPoint(surface.pointAt(u, v), Vector(u, v)));
    fitSet.append(index);
    // The index counts in the list of `fitSet`, so `edges` must be a subset of that same list.
    edges.append(index);
  }
}

}  // namespace

MK::List<CCONS*> CSkinTopology::makePatch(const CFace& face) const {
  MK::List<CCONS*> ring;
  CParametricGeometry* start = nullptr;
  for (const CHalfEdge& edge : m_halfEdges) {
    const CCONS* cons = asCons(edge.curve);
    if (cons && cons->getBaseSurface() == face.baseSurface()) {
      start = edge.curve;
      break;
    }
  }
  for (CParametricGeometry* at = start; at;) {
    // A curve without a half edge is only reported and still joins the ring, so callers must check
    // their own look-up for null.
    if (!findHalfEdgeOfCurve(at)) {
      logfile::diagnostics() << " curve not found in Skin!\n";
      logfile::dumpGeometry("next.out", at);
    }
    if (auto* cons = dynamic_cast<CCONS*>(at)) ring.push_back(cons);
    at = at->getLinkA();
    // A ring that does not come back to its start would go on for ever.
    if (at == start || std::ranges::count(ring, at)) break;
  }
  return ring;
}

int CSkinTopology::rankOf(const CFace* face) const {
  const auto found = std::ranges::find(m_ranking, face);
  return found == m_ranking.end() ? 0 : static_cast<int>(found - m_ranking.begin()) + 1;
}

bool CSkinTopology::addCornerConstraints(const CParametricGeometry* curve, Vector& corner,
                                         CDataPointSubset& fitSet, CDataPointSubset& edges,
                                         double step) const {
  const CHalfEdge* edge = findHalfEdgeOfCurve(curve);
  const CCONS* cons = asCons(curve);
  const CFace* face = cons ? findFace(cons->getBaseSurface()) : nullptr;
  if (!edge || !face) return false;
  const int rank = rankOf(face);
  // Gives -1 for a curve on no known face and 0 for an unranked face, which is why the tests below
  // compare with `>= 0`.
  const auto rankOfCurve = [this](const CParametricGeometry* of) {
    const CCONS* onFace = asCons(of);
    const CFace* owner = onFace ? findFace(onFace->getBaseSurface()) : nullptr;
    return owner ? rankOf(owner) : -1;
  };
  // A lower-ranked face across this very edge rules out a corner constraint: with rank 4 here, a
  // partner of rank 2 ends the search and one of rank 6 does not.
  if (edge->partner && rankOfCurve(edge->partner->curve) >= 0 &&
      rankOfCurve(edge->partner->curve) < rank) {
    return false;
  }

  std::set<int> beside;
  for (const CCONS* ofFace : makePatch(*face)) {
    const CHalfEdge* own = findHalfEdgeOfCurve(ofFace);
    if (own && own->partner) beside.insert(rankOfCurve(own->partner->curve));
  }
  const CTopoV* vertex = edge->origin;
  if (!vertex) return false;
  // Starting from the face's own rank lets only lower ranks win. With rank 5 here, rank 3 beside
  // it and candidates 4, 2 and 3, first 4 and then 2 is taken, and 3 is skipped.
  int best = rank;
  const CCONS* bestCurve = nullptr;
  bool atEnd = false;
  for (const CParametricGeometry* candidate : vertex->getCurves()) {
    const int candidateRank = rankOfCurve(candidate);
    if (!asCons(candidate) || candidateRank < 0 || beside.contains(candidateRank) ||
        candidateRank >= best) {
      continue;
    }
    best = candidateRank;
    bestCurve = asCons(candidate);
    // `corner` and `atEnd` are set for accepted candidates only, so they belong to `bestCurve`;
    // `corner` may have changed even when the result is false.
    corner = bestCurve->pointAt(closestEndParamToVertex(*vertex, *bestCurve, atEnd));
  }
  // Past this test a candidate was accepted, so `bestCurve` is not null.
  if (best <= 0 || best == rank) return false;

  // Link A leads to the next curve and link B to the previous one. A curve ending at the vertex is
  // therefore the incoming one, and otherwise its predecessor is.
  const CCONS* into = asCons(atEnd ? bestCurve : bestCurve->getLinkB());
  const CCONS* outOf = asCons(atEnd ? bestCurve->getLinkA() : bestCurve);
  // The corner still counts when one of the two curves is missing; it just brings no extra points.
  if (!into || !outOf) return true;
  bool ignored = false;
  const double tInto = closestEndParamToVertex(*vertex, *into, ignored);
  const double tOutOf = closestEndParamToVertex(*vertex, *outOf, ignored);
  // The incoming curve's tangent points at the corner, so it is reversed; both pairs of points
  // then lead away from the corner.
  addPointsAlong(*into, tInto, -1 * unitTangent(*into, tInto), step, fitSet, edges);
  addPointsAlong(*outOf, tOutOf, unitTangent(*outOf, tOutOf), step, fitSet, edges);
  return true;
}

bool addSidePoints(const MK::List<CSkinTopology::CHalfEdge*>& side, CDataPointList& points,
                   std::vector<int>& tags, CDataPointSubset& fitSet, MK::List<int>& boundary,
                   MK::List<int>& middle, const iTorv::NurbsSurf& surface, const Vector& from,
                   const Vector& to, double tol, const MK::List<CCONS*>& ring) {
  const std::size_t before = points.size();
  std::vector<const CParametricGeometry*> curves;
  for (const CSkinTopology::CHalfEdge* edge : side) curves.push_back(edge->curve);
  if (curves.empty()) return false;

  CDataPointList corners;
  corners.append(CDataPoint(from));
  corners.append(CDataPoint(to));
  for (CDataPoint& corner : corners) corner.uv = closestSampleParam(surface, corner.Point, 10);
  projectPoints(surface, CDataPointSubset(corners), 20);
  const Vector f = corners[0].uv;
  const Vector g = corners[1].uv;
  // e0 and e1 are the gaps from the surface to the two corners, taken at the projected parameters
  // f and g.
  const Vector e0 = from - surface.pointAt(f[0], f[1]);
  const Vector e1 = to - surface.pointAt(g[0], g[1]);
  if (logfile::isLogging()) {
    logfile::dumpGeometry("vonly.out", makeNurbsLine(from, from - e0).get());
    logfile::dumpGeometry("vonly.out", makeNurbsLine(to, to - e1).get(), std::ios::app);
  }

  FacetOptions options;
  options.dTol = tol;
  const FacettedSide facetted = facetSide(curves, options);
  const std::vector<MK::List<double>>& params = facetted.params;
  const double length = facetted.length;
  const CCONS* first = asCons(curves.front());
  const CCONS* last = asCons(curves.back());
  // d and e shift the side's first and last parameters onto f and g. They are applied on the
  // curve's base surface, so its parametrisation has to match that of `surface`.
  const Vector d = first ? f - first->getUV(first->getStartU()) : Vector(0, 0);
  const Vector e = last ? g - last->getUV(last->getEndU()) : Vector(0, 0);

  double walked = 0;
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const CParametricGeometry& curve = *curves[c];
    const CCONS* cons = asCons(&curve);
    const auto inRing = std::ranges::find(ring, cons);
    const int tag = inRing == ring.end() ? 0 : static_cast<int>(inRing - ring.begin()) + 1;
    for (std::size_t k = 0; k < params[c].size(); ++k) {
      // Distance grows only within a curve; stepping to the next curve adds nothing.
      if (k > 0)
        walked += distanceBetween(curve.pointAt(params[c][k - 1]), curve.pointAt(params[c][k]));
      const double m = length > 0 ? walked / length : 0;
      Vector position = curve.pointAt(params[c][k]);
      if (cons) {
        const Vector uv = cons->getUV(params[c][k]) + (1 - m) * d + m * e;
        position = cons->getBaseSurface()->pointAt(uv[0], uv[1]);
      }
      // Both gaps fade linearly along the side: 2.5 walked of 10 gives m = 0.25, hence 0.75 of e0
      // and 0.25 of e1.
      position += (1 - m) * e0 + m * e1;
      const int index = points.append(CDataPoint(position, Vector(0, 0)));
      tags.push_back(tag);
      boundary.push_back(index);
      // The limits are strict: m = 0.25 joins the fit set only, m = 0.5 also the middle, and m =
      // 0.1 neither.
      if (0.1 < m && m < 0.9) fitSet.append(index);
      if (0.4 < m && m < 0.6) middle.push_back(index);
    }
  }
  return points.size() > before;
}

}  // namespace ITORV_SKIN
