/*
 * Bends the faces of a skin one after another so that they meet the faces ranked before them. The
 * ranking, fixed faces first and then by falling area, is the state that ties the turns together:
 * a neighbour of lower rank is settled, and its edge gives target points for the current face.
 * Within a turn the boundary ring is linked, points are gathered along settled edges, free
 * stretches or corners, a copy of the surface is fitted to them, and the trims are redrawn through
 * the feet of the points on the result. Each of these steps needs the one before.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <numbers>
#include <optional>
#include <set>

#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/loop.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/fitting/surface_correction.h"
#include "kernel/nurbs/geometry/boundary_position.h"
#include "kernel/nurbs/on_surface/cons.h"
#include "kernel/nurbs/points/fit_points.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/skin/facetted_side.h"
#include "kernel/surfnet/skin/skin_topology.h"

namespace ITORV_SKIN {

namespace {

using CHalfEdge = CSkinTopology::CHalfEdge;

// Gives null for a null curve as well as for one of another type, so callers need a single test.
const CCONS* asCons(const CParametricGeometry* curve) { return dynamic_cast<const CCONS*>(curve); }

// Feet this close in (u, v) are one point.
constexpr double kSameFoot = 1e-7;

bool defaultFit(iTorv::NurbsSurf& surface, double tol, CDataPointSubset& fitSet,
                CDataPointSubset* edges, const SurfaceCorrectionOptions& options) {
  // Without edge points the fit needs at least five points and fails below that; with them, the
  // edges are handed over as a set of their own beside the fit set.
  if (!edges || edges->empty()) return fitSet.count() >= 5 && rbf3(surface, tol, fitSet, options);
  return interpolateShapeSet(surface, tol, fitSet, *edges, options);
}

// The points one face is fitted to. Tags: k + 1 on curve k of the ring, -(k + 1) beside it, -2 at a
// corner, -4 along a corner's neighbour, 0 off the ring.
struct FitPoints {
  // Both subsets point at this object's own list. A copied or moved FitPoints would still refer to
  // the list of the old one, so it is made in place and passed by reference.
  FitPoints() {
    fitSet.list = &points;
    edges.list = &points;
  }
  int add(CDataPoint point, int tag) {
    tags.push_back(tag);
    return points.append(std::move(point));
  }
  // For points that other functions append to the list directly. Existing tags stay, and only the
  // new tail gets this one, which keeps tags and points of equal length; rebuildTrims reads them
  // by the same index.
  void tagNew(int tag) { tags.resize(points.size(), tag); }
  CDataPointSubset all() { return CDataPointSubset(points); }

  CDataPointList points;
  std::vector<int> tags;
  CDataPointSubset fitSet;
  CDataPointSubset edges;
  MK::List<int> boundary;
  MK::List<int> middle;
};

class FaceHealer {
 public:
  FaceHealer(CSkinTopology& skin, double dTol, int offsetRows, bool rebuildTrims,
             const CSkinTopology::SurfaceFit& fit)
      : m_skin(skin),
        m_dTol(dTol),
        m_offsetRows(std::clamp(offsetRows, 0, 2)),
        m_rebuildTrims(rebuildTrims),
        m_step(2 * dTol / std::atan(std::numbers::pi / 360) / 6),
        m_fit(fit) {}

  /// `Unmet`: no healed face borders it or touches a corner, so it has nothing to be bent to yet;
  /// the faces healed after it take it as it is.
  enum class Outcome { Healed, Unmet, FitFailed, TrimsKept, Damaged, Cancelled };
  Outcome heal(CFace& face, int position, CProgress* progress);

 private:
  bool linkRing(const MK::List<CCONS*>& ring, std::vector<CHalfEdge*>& edges) const;
  void addFixedEdge(int k, const CCONS& partner, FitPoints& fit) const;
  void addRuns(const std::vector<CHalfEdge*>& edges, const MK::List<CCONS*>& ring,
               const iTorv::NurbsSurf& surface, FitPoints& fit) const;
  void addRun(const std::vector<const CParametricGeometry*>& run, const Vector& from,
              const Vector& to, const MK::List<CCONS*>& ring, const iTorv::NurbsSurf& surface,
              FitPoints& fit) const;
  void addCornerChains(const MK::List<CCONS*>& ring, const iTorv::NurbsSurf& surface,
                       FitPoints& fit) const;
  void gatherPoints(const std::vector<CHalfEdge*>& edges, const MK::List<CCONS*>& ring,
                    const iTorv::NurbsSurf& surface, int position, FitPoints& fit) const;
  bool fitSurface(iTorv::NurbsSurf& surface, FitPoints& fit, CProgress* progress) const;
  bool rebuildTrims(CFace& face, const MK::List<CCONS*>& ring, const std::vector<CHalfEdge*>& edges,
                    const FitPoints& fit) const;
  // Goes by rank alone, not by how the healing of that face ended, so a face that kept its surface
  // also serves as a neighbour. At position 3, ranks 1 to 3 pass. A curve that is no CCONS, or
  // whose face the skin does not find, has rank 0 and never passes.
  bool earlier(const CParametricGeometry* curve, int position) const {
    const CCONS* cons = asCons(curve);
    const CFace* face = cons ? m_skin.findFace(cons->getBaseSurface()) : nullptr;
    const int rank = face ? m_skin.rankOf(face) : 0;
    return rank > 0 && rank <= position;
  }

  CSkinTopology& m_skin;
  double m_dTol;
  int m_offsetRows;
  bool m_rebuildTrims;
  // Works out at about 38.2 times dTol, as the arc tangent is about 0.008726: a dTol of 0.01 puts
  // the first row 0.38 beside the edge and the second 0.76.
  double m_step;  // How far beside an edge its offset rows lie.
  // Only a reference, so the function must outlive the healer; Heal_V2 passes the skin's own
  // member.
  const CSkinTopology::SurfaceFit& m_fit;
};

// Whether the links lead from the ring's last curve back to its first.
bool closes(const MK::List<CCONS*>& ring) {
  // Tests just the link that closes the ring. An empty ring does not close, which lets heal turn
  // it away before anything takes its first curve.
  return !ring.empty() && ring.back()->getLinkA() == ring.front();
}

bool FaceHealer::linkRing(const MK::List<CCONS*>& ring, std::vector<CHalfEdge*>& edges) const {
  bool whole = true;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    CHalfEdge* edge = m_skin.findHalfEdgeOfCurve(ring[k]);
    CHalfEdge* next = m_skin.findHalfEdgeOfCurve(ring[(k + 1) % ring.size()]);
    if (!next) logfile::diagnostics() << "No pNext here.\n";
    if (!edge) {
      logfile::diagnostics() << "No pHalf here.\n";
      whole = false;
    } else {
      // The half edges are chained in the order of the ring, the last one back to the first, for
      // addRuns to walk. The fixed mark is cleared because gatherPoints sets it afresh for each
      // face.
      edge->next = next;
      edge->fixed = 0;
    }
    // A missing half edge is stored as null too, so that index k means the same curve in both
    // lists; the false result then keeps the caller from using them.
    edges.push_back(edge);
  }
  return whole;
}

// The healed neighbour's edge, and with offset rows the points of its surface beside the edge, so
// that the face continues the neighbour's slope across it.
void FaceHealer::addFixedEdge(int k, const CCONS& partner, FitPoints& fit) const {
  FacetOptions options;
  options.dTol = m_dTol / 3;
  options.maxChordLength = 250 * m_dTol;
  const MK::List<double> params = facetCurve(partner, options);
  const CParametricGeometry& surface = *partner.getBaseSurface();
  const int count = static_cast<int>(params.size());
  for (int i = 0; i < count; ++i) {
    const double t = params[i];
    const Vector point = partner.pointAt(t);
    const Vector uv = partner.getUV(t);
    // The tag names this face's ring curve k, although the point comes from the partner. That is
    // how rebuildTrims later draws curve k through the neighbour's edge.
    const int index =
        fit.add(CDataPoint(point, Vector(0, 0), surface.computeNormal(uv[0], uv[1])), k + 1);
    fit.edges.append(index);
    fit.fitSet.append(index);
    fit.boundary.push_back(index);
    fit.middle.push_back(index);
    const Vector side = partner.getSideVector(t, true);
    for (int row = 1; row <= m_offsetRows; ++row) {
      // The second row is left out near the ends of the edge: with 8 parameters only those at 3, 4
      // and 5 get one.
      if (row == 2 && !(i > 2 && i < count - 2)) continue;
      // Into the neighbour: the side whose point projects onto its surface the closer.
      Vector best;
      double bestDistance = std::numeric_limits<double>::max();
      for (const double sign : {1.0, -1.0}) {
        // Each side starts its projection from the foot of the edge point, since the call may move
        // u and v. The point kept is the one on the neighbour's surface, not the trial point
        // beside it.
        double u = uv[0];
        double v = uv[1];
        const double distance =
            projectPointOnSurface(surface, point + sign * row * m_step * side, u, v);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = surface.pointAt(u, v);
        }
      }
      const int offset = fit.add(CDataPoint(best, Vector(0, 0)), -(k + 1));
      fit.edges.append(offset);
      fit.fitSet.append(offset);
    }
  }
}

// A stretch between two healed neighbours: its curves, bent on the surface so that they leave
// `from` and arrive at `to`.
void FaceHealer::addRun(const std::vector<const CParametricGeometry*>& run, const Vector& from,
                        const Vector& to, const MK::List<CCONS*>& ring,
                        const iTorv::NurbsSurf& surface, FitPoints& fit) const {
  CDataPointList ends;
  ends.append(CDataPoint(from));
  ends.append(CDataPoint(to));
  // A sampled start brings the projection near the right foot. What then remains between an end
  // and its foot, dS and dE, is the part that moving along the surface cannot close.
  for (CDataPoint& end : ends) end.uv = closestSampleParam(surface, end.Point, 10);
  projectPoints(surface, CDataPointSubset(ends), 20);
  const Vector dS = from - surface.pointAt(ends[0].uv[0], ends[0].uv[1]);
  const Vector dE = to - surface.pointAt(ends[1].uv[0], ends[1].uv[1]);
  // How far the curve's nearer end must move in (u, v) to reach the foot. A curve without a
  // surface has no (u, v), so it gets no shift and is moved in space alone.
  const auto uvShift = [](const CParametricGeometry* curve, const Vector& point, const Vector& uv) {
    const CCONS* cons = asCons(curve);
    return cons ? uv - cons->getUV(closestEndParam(*cons, point)) : Vector(0, 0);
  };
  const Vector uvS = uvShift(run.front(), from, ends[0].uv);
  const Vector uvE = uvShift(run.back(), to, ends[1].uv);

  FacetOptions options;
  options.dTol = m_dTol;
  options.maxChordLength = 250 * m_dTol;
  const FacettedSide side = facetSide(run, options);
  const std::vector<MK::List<double>>& params = side.params;
  const double length = side.length;
  double walked = 0;
  bool first = true;
  for (std::size_t c = 0; c < run.size(); ++c) {
    const CCONS* cons = asCons(run[c]);
    const auto inRing = std::ranges::find(ring, cons);
    // A curve outside the ring, or one that is no CCONS, is tagged 0, so its points shape the
    // surface but no trim is drawn through them.
    const int tag = inRing == ring.end() ? 0 : static_cast<int>(inRing - ring.begin()) + 1;
    Vector previous;
    for (const double t : params[c]) {
      const Vector onCurve = run[c]->pointAt(t);
      if (!first) walked += distanceBetween(previous, onCurve);
      first = false;
      previous = onCurve;
      const double m = length > 0 ? walked / length : 0;
      Vector position = onCurve;
      if (cons) {
        // The two end shifts are blended by m: at 0.25, three quarters of the start's shift and
        // one quarter of the end's. The offsets in space below use the same weights.
        const Vector uv = cons->getUV(t) + (1 - m) * uvS + m * uvE;
        position = surface.pointAt(uv[0], uv[1]);
      }
      position += (1 - m) * dS + m * dE;
      const int index = fit.add(CDataPoint(position, Vector(0, 0)), tag);
      fit.boundary.push_back(index);
      // The ends are left to the neighbours' points. The two margins of 7 steps mean that a run no
      // longer than 14 steps, about 535 times dTol, adds nothing to the fit set.
      if (0.1 < m && m < 0.9 && 7 * m_step < walked && walked < length - 7 * m_step) {
        fit.fitSet.append(index);
      }
      if (0.4 < m && m < 0.6 && 3 * m_step < walked && walked < length - 3 * m_step) {
        fit.middle.push_back(index);
      }
    }
  }
}

void FaceHealer::addRuns(const std::vector<CHalfEdge*>& edges, const MK::List<CCONS*>& ring,
                         const iTorv::NurbsSurf& surface, FitPoints& fit) const {
  const auto firstFixed = std::ranges::find_if(edges, [](const CHalfEdge* e) { return e->fixed; });
  // Needs at least one fixed edge, which gatherPoints makes sure of before the call. Starting
  // there means that no free stretch is cut in two by the start of the walk.
  CHalfEdge* const start = *firstFixed;
  Vector from;
  if (!start->partnerEndPoint(from)) logfile::diagnostics() << "equivalent not found! \n";
  CHalfEdge* at = start->next;
  // Each turn skips the fixed edges, then takes the run of free ones that follows.
  for (std::size_t guard = 0; at && at != start && guard <= edges.size(); ++guard) {
    // Passing several fixed edges keeps the end point of the last one as the start of the next
    // run. With edges 0 and 3 of five fixed, the runs are 1 and 2, then 4.
    while (at && at != start && at->fixed) {
      if (!at->partnerEndPoint(from)) logfile::diagnostics() << "endPoint not found.\n";
      at = at->next;
    }
    if (!at || at == start) break;
    std::vector<const CParametricGeometry*> run;
    Vector to;
    bool cornered = false;
    while (at && at != start && !at->fixed && !cornered) {
      run.push_back(at->curve);
      // A corner shared with a healed face ends the run early and supplies its target point; the
      // next run then sets out from there. The call can append points of its own, which get their
      // tag right after it.
      cornered = m_skin.addCornerConstraints(at->curve, to, fit.fitSet, fit.edges, m_step);
      fit.tagNew(-4);
      at = at->next;
    }
    if (!cornered && at && !at->partnerStartPoint(to)) {
      logfile::diagnostics() << "Start Point not found \n";
    }
    addRun(run, from, to, ring, surface, fit);
    if (cornered) from = to;
  }
}

// Without a healed neighbour along any side: the sides between the corners that the face shares
// with healed faces.
void FaceHealer::addCornerChains(const MK::List<CCONS*>& ring, const iTorv::NurbsSurf& surface,
                                 FitPoints& fit) const {
  // Looks for the first ring curve that yields a corner, as a chain needs a known point to start
  // from. Without one the face gets no chains.
  Vector startCorner;
  std::size_t startIndex = ring.size();
  for (std::size_t k = 0; k < ring.size() && startIndex == ring.size(); ++k) {
    if (m_skin.addCornerConstraints(ring[k], startCorner, fit.fitSet, fit.edges, m_step)) {
      startIndex = k;
    }
    fit.tagNew(-4);
  }
  if (startIndex == ring.size()) return;
  const CParametricGeometry* chainStart = ring[startIndex]->getLinkA();
  const CParametricGeometry* firstChainStart = chainStart;
  // Goes round the ring once, from corner to corner, and stops when the next chain would be the
  // first again. With a single corner, one chain runs all the way round and ends where it began.
  // The bound on the count ends the walk even if the links never lead back.
  for (std::size_t chains = 0; chainStart && chains < 2 * ring.size(); ++chains) {
    MK::List<CHalfEdge*> side;
    Vector endCorner;
    bool cornered = false;
    const CParametricGeometry* at = chainStart;
    while (at && !cornered) {
      if (CHalfEdge* edge = m_skin.findHalfEdgeOfCurve(at)) side.push_back(edge);
      cornered = m_skin.addCornerConstraints(at, endCorner, fit.fitSet, fit.edges, m_step);
      fit.tagNew(-4);
      if (cornered) break;
      at = at->getLinkA();
      if (!at) logfile::diagnostics() << "oops, pNextCurve is NULL, but should be != NULL\n";
      if (at == firstChainStart) break;
    }
    // A chain that came round without meeting a corner has no end point to be bent to, so it adds
    // no side.
    if (!cornered || side.empty()) break;
    addSidePoints(side, fit.points, fit.tags, fit.fitSet, fit.boundary, fit.middle, surface,
                  startCorner, endCorner, m_dTol, ring);
    for (const Vector& corner : {startCorner, endCorner}) {
      const int index = fit.add(CDataPoint(corner, Vector(0, 0)), -2);
      fit.edges.append(index);
      fit.fitSet.append(index);
      fit.middle.push_back(index);
    }
    startCorner = endCorner;
    chainStart = at->getLinkA();
    if (chainStart == firstChainStart) break;
  }
}

// The uv curve through the feet of a ring curve's points; a side of no length, where a face is
// pinched, stays the point where its neighbours meet.
std::unique_ptr<iTorv::NurbsSurf> uvCurveThrough(CDataPointList& feet) {
  const Vector first = feet.front().Point;
  // Centripetal parameters grow with the distances between the points, so feet that all coincide
  // would leave the interpolation no range to work with.
  if (std::ranges::all_of(feet, [&first](const CDataPoint& foot) {
        return distanceBetween(foot.Point, first) < kSameFoot;
      })) {
    return makeNurbsLine(first, first);
  }
  return interpolPoints(CDataPointSubset(feet), kCentripetalParams, 2, true, false);
}

// Each ring curve is drawn anew through the feet of its fit points on the fitted surface: along a
// healed neighbour they are that neighbour's edge, so the two faces share it; elsewhere they are
// the bent boundary that later neighbours will take for theirs.
bool FaceHealer::rebuildTrims(CFace& face, const MK::List<CCONS*>& ring,
                              const std::vector<CHalfEdge*>& edges, const FitPoints& fit) const {
  const CParametricGeometry* surface = face.baseSurface();
  auto loop = std::make_unique<CLoop>();
  for (std::size_t k = 0; k < ring.size(); ++k) {
    CDataPointList feet;
    // The feet come in the order in which the points were added, which for a fixed edge is the
    // partner's direction.
    for (std::size_t i = 0; i < fit.points.size(); ++i) {
      if (fit.tags[i] != static_cast<int>(k) + 1) continue;
      feet.append(CDataPoint(Vector(fit.points[i].uv[0], fit.points[i].uv[1], 0)));
    }
    // One foot cannot make a curve, so this ring curve gets no new trim.
    if (feet.size() < 2) continue;
    // A neighbour's edge runs against this face's; the new curve keeps the old one's sense.
    const Vector start = surface->pointAt(feet.front().Point[0], feet.front().Point[1]);
    if (distanceBetween(start, ring[k]->getEndPoint()) <
        distanceBetween(start, ring[k]->getStartPoint())) {
      std::ranges::reverse(feet);
    }
    std::unique_ptr<iTorv::NurbsSurf> uvCurve = uvCurveThrough(feet);
    if (!uvCurve) continue;
    logfile::dumpGeometry("puv.out", uvCurve.get(), std::ios::app);
    loop->append(std::make_unique<CParCurve>(std::move(uvCurve), surface, false));
  }
  // The half edges are switched to the new curves while the loop is still owned here, as the call
  // after it gives the loop away. On a false result setOuterLoop is not reached. A ring of a
  // single curve ends here too.
  if (loop->curves.count() < 2 || !m_skin.replaceLoopCurves(edges.front(), loop.get())) {
    return false;
  }
  return face.setOuterLoop(std::move(loop), 0.05);
}

// The edges of the healed neighbours and the slope beside them, then the free stretches between
// them; without any, the sides between the corners shared with healed faces.
void FaceHealer::gatherPoints(const std::vector<CHalfEdge*>& edges, const MK::List<CCONS*>& ring,
                              const iTorv::NurbsSurf& surface, int position, FitPoints& fit) const {
  int fixed = 0;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const CHalfEdge* partner = edges[k]->partner;
    if (!partner || !earlier(partner->curve, position)) continue;
    // Taking the partner as a CCONS without a test is sound here, because earlier passes only
    // curves that are one.
    addFixedEdge(static_cast<int>(k), *asCons(partner->curve), fit);
    edges[k]->fixed = 1;
    ++fixed;
  }
  // So far the list holds only the points of the fixed edges and their offset rows; heal projects
  // the full list again once runs and corners have joined it.
  CDataPointSubset all = fit.all();
  iTorv::assignStartParams(surface, all, 1, 1, false);
  projectPoints(surface, all, 30);
  // A face with fixed edges on all sides needs neither step: its whole boundary is already given.
  if (fixed > 0 && fixed < static_cast<int>(edges.size())) addRuns(edges, ring, surface, fit);
  if (fixed == 0) addCornerChains(ring, surface, fit);
}

// The face keeps its surface unless the fit meets the tolerance.
bool FaceHealer::fitSurface(iTorv::NurbsSurf& surface, FitPoints& fit, CProgress* progress) const {
  SurfaceCorrectionOptions options;
  options.nTarget = 723;
  options.sampleDistance = m_step / 3;
  options.harmonicThreshold = 500;
  options.kernelType = m_offsetRows > 0 ? iPolScatteredDataRBF::kCubic : 0;
  options.progress = progress;
  // The fit works on a copy, so a failed or cancelled one leaves the face as it was. The fit is
  // asked for 0.8 of the tolerance, 0.008 for a dTol of 0.01.
  iTorv::NurbsSurf fitted(surface);
  if (!m_fit(fitted, 0.8 * m_dTol, fit.fitSet, fit.edges.empty() ? nullptr : &fit.edges, options)) {
    logfile::diagnostics() << "Heal failed for dTol=" << m_dTol << '\n';
    return false;
  }
  // Assigned into the face's own surface object, so that pointers to it, such as those by which
  // faces are looked up, stay valid.
  surface = std::move(fitted);
  // The feet of all the points on the fitted surface, which the trims are drawn through.
  for (CDataPoint& point : fit.points) point.uvMode = CDataPoint::kUvFree;
  projectPoints(surface, fit.all(), 30);
  return true;
}

FaceHealer::Outcome FaceHealer::heal(CFace& face, int position, CProgress* progress) {
  const MK::List<CCONS*> ring = m_skin.makePatch(face);
  std::vector<CHalfEdge*> edges;
  if (!closes(ring)) logfile::diagnostics() << "the boundary of a face does not close\n";
  // Checked before the surface is touched: the later steps follow the links and half edges without
  // testing each for null.
  if (!closes(ring) || !linkRing(ring, edges)) {
    logfile::diagnostics() << "Abort, damaged Pointers.\n";
    return Outcome::Damaged;
  }
  iTorv::NurbsSurf* surface = face.getNurbsSurface();
  if (!surface) return Outcome::FitFailed;
  if (std::ofstream debug; logfile::openDebugStream(debug, "thisface.out")) writeFace(debug, face);
  FitPoints fit;
  gatherPoints(edges, ring, *surface, position, fit);
  if (progress && progress->isCancelled()) return Outcome::Cancelled;
  // Happens when neither a settled neighbour nor a shared corner gave a point.
  if (fit.points.empty()) {
    logfile::diagnostics() << "no healed neighbour: the face keeps its surface\n";
    return Outcome::Unmet;
  }
  CDataPointSubset all = fit.all();
  iTorv::assignStartParams(*surface, all, 2, 2, false);
  projectPoints(*surface, all, 10);
  if (progress && progress->isCancelled()) return Outcome::Cancelled;
  if (std::ofstream debug;
      logfile::openDebugStream(debug, "shape-" + std::to_string(position) + ".mp")) {
    debug << std::setprecision(16);
    for (const int index : fit.fitSet.indices) writeFitPoint(debug, fit.points[index]) << '\n';
  }
  if (!fitSurface(*surface, fit, progress)) {
    // A cancel during the fit also shows up as a failed fit, so the two are told apart here; a
    // failure lets the run go on, a cancel ends it.
    return progress && progress->isCancelled() ? Outcome::Cancelled : Outcome::FitFailed;
  }
  // Trims left on the bent surface would no longer meet the neighbours' edges.
  const bool trimmed = !m_rebuildTrims || rebuildTrims(face, ring, edges, fit);
  if (!trimmed) logfile::diagnostics() << "trims not rebuilt; the face keeps its former loop\n";
  // The surface has changed whether or not the trims were redrawn, so samples, display and box are
  // renewed in both cases.
  face.resetEdgeSamples();
  face.invalidateDisplay();
  face.updateBoundingBox();
  return trimmed ? Outcome::Healed : Outcome::TrimsKept;
}

using Ranking = std::vector<std::pair<CFace*, double>>;

// The faces that meet others, in the order of the faces given to the skin, ranked by decreasing
// area after the fixed ones; none on a cancel.
std::optional<Ranking> rankFaces(const CSkinTopology& skin, const MK::List<CFace*>* fixedFaces,
                                 CProgress* progress) {
  const auto cancelled = [progress] { return progress && progress->isCancelled(); };
  // Faces whose curves are neither paired nor branching have nothing to meet and are left out of
  // the ranking.
  std::set<const CFace*> met;
  for (const auto& curves : {skin.getPairedCurves(), skin.getBranchCurves()}) {
    for (const CParametricGeometry* curve : curves) {
      if (cancelled()) return std::nullopt;
      const CCONS* cons = asCons(curve);
      if (const CFace* face = cons ? skin.findFace(cons->getBaseSurface()) : nullptr) {
        met.insert(face);
      }
    }
  }
  auto out = logfile::diagnostics();
  out << "ranking " << met.size() << " patches \n";
  Ranking ranking;
  for (CFace* face : skin.faces()) {
    if (!met.contains(face)) continue;
    if (cancelled()) return std::nullopt;
    const bool fixed = fixedFaces && std::ranges::count(*fixedFaces, face);
    // The largest float puts the fixed faces ahead of the others by the same sort that orders the
    // areas.
    ranking.emplace_back(face, fixed ? std::numeric_limits<float>::max() : face->getArea());
    if (!fixed) out << "a=" << ranking.back().second << ", ";
    if (ranking.size() % 10 == 0) out << '\n';
  }
  out << '\n';
  // The sort is stable, so fixed faces, and faces of equal area, keep the order they have in the
  // skin.
  std::ranges::stable_sort(ranking, std::ranges::greater{}, &Ranking::value_type::second);
  return ranking;
}

}  // namespace

bool CSkinTopology::Heal_V2(double dTol, const MK::List<CFace*>* fixedFaces, int offsetRows,
                            bool rebuildTrims) {
  CProgress* progress = m_pProgress;
  const auto cancelled = [progress] { return progress && progress->isCancelled(); };

  const std::optional<Ranking> ordered = rankFaces(*this, fixedFaces, progress);
  if (!ordered) return false;
  const Ranking& ranking = *ordered;
  // Stored in the skin before the first face is healed, because the healer asks the skin for ranks
  // to tell which neighbours are settled.
  m_ranking.clear();
  for (const auto& ranked : ranking) m_ranking.push_back(ranked.first);

  const int fixedCount = fixedFaces ? static_cast<int>(fixedFaces->size()) : 0;
  // Without a list the largest face stays as it is and the others are bent towards it. With three
  // fixed faces, healing begins at index 3.
  const int start = !fixedFaces || fixedCount == 1 ? 1 : fixedCount;
  const int count = static_cast<int>(ranking.size());
  if (std::ofstream debug; logfile::openDebugStream(debug, "faces_preheal.out")) {
    for (const auto& ranked : ranking) writeFace(debug, *ranked.first) << '\n';
  }
  std::ofstream healed;
  if (logfile::openDebugStream(healed, "faces.out") && start == 1 && count > 0) {
    writeFace(healed, *ranking[0].first) << '\n';
  }
  logfile::diagnostics() << "healing " << std::max(0, count - start) << " patches \n";
  if (progress) progress->setRange(start, count);

  // The default is stored in the skin, so it stays in use for later calls until another function
  // is set.
  if (!m_surfaceFit) m_surfaceFit = defaultFit;
  FaceHealer healer(*this, dTol, offsetRows, rebuildTrims, m_surfaceFit);
  bool allHealed = true;
  for (int position = start; position < count; ++position) {
    if (cancelled()) return false;
    if (progress) {
      std::array<char, 64> text{};
      std::snprintf(text.data(), text.size(), "healing face %1i / %1i", position + 1, count);
      progress->setText(text.data());
      progress->step(1);
    }
    switch (healer.heal(*ranking[position].first, position, progress)) {
      case FaceHealer::Outcome::Healed:
      case FaceHealer::Outcome::Unmet:
        if (healed.is_open()) writeFace(healed, *ranking[position].first) << '\n';
        break;
      // These two do not stop the run: the remaining faces are still healed, and only the final
      // result turns false.
      case FaceHealer::Outcome::FitFailed:
      case FaceHealer::Outcome::TrimsKept:
        allHealed = false;
        break;
      case FaceHealer::Outcome::Damaged:
      // Faces healed before this point keep their new surfaces; nothing is rolled back.
      case FaceHealer::Outcome::Cancelled:
        return false;
    }
  }
  return allHealed;
}

}  // namespace ITORV_SKIN
