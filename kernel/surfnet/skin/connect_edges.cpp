/*
 * Turns a list of curves into the vertices and half edges of a skin, in stages that each need the
 * one before. Curve ends are first merged into vertices; the vertices are then tested against the
 * inside of the curves, and curves touched there are cut; last, the curves in the list, pieces
 * included, get half edges and partners. The stages share one vertex table, which grows only in
 * the first of them, and one map of cuts keyed by list index, so the list must keep its order
 * between finding the cuts and making them.
 */
#include "kernel/surfnet/skin/connect_edges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "kernel/base/box.h"
#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/mesh/search/spatial_hash.h"
#include "kernel/nurbs/geometry/boundary_position.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"

namespace ITORV_SKIN {

namespace {

// Points closer than the tolerance are one vertex. The search is by radius, so a vertex is found
// wherever it lies in the cells around the point, and the nearest one wins.
class VertexMerger {
 public:
  VertexMerger(CSkinTopology& skin, double tol) : m_skin(skin), m_tol(tol), m_hash(2 * tol) {}

  // The nearest vertex strictly closer than the tolerance, or null.
  CTopoV* find(const Vector& point) const {
    const Point3d at = point.toVertex();
    const CTopoV* best = nullptr;
    // Starting at the tolerance lets one strict comparison do two jobs: a candidate exactly at the
    // tolerance is turned down, and a later one wins only when nearer than the best so far. With a
    // tolerance of 0.01, vertices at 0.008 and 0.003 give the second, in whatever order they come.
    double bestDistance = m_tol;
    m_hash.forEachWithinRadius(at, m_tol, [&](const Mesh::IndexedPoint<double>& candidate) {
      const double distance = std::sqrt(squaredDistance<double, 3>(candidate, at));
      if (distance < bestDistance) {
        best = m_vertices[candidate.index];
        bestDistance = distance;
      }
    });
    return const_cast<CTopoV*>(best);
  }

  // How far the nearest vertex lies, whatever the tolerance; the largest double without any.
  double nearestDistance(const Vector& point) const {
    // Scans the whole table instead of the hash, since the vertex wanted here lies beyond the
    // search radius. That cost is paid only for the message in endVertex.
    double nearest = std::numeric_limits<double>::max();
    for (const CTopoV* vertex : m_vertices) {
      nearest = std::min(nearest, distanceBetween(point, Vector(*vertex)));
    }
    return nearest;
  }

  // A found vertex is returned as it stands, so the first point seen fixes the place of a merged
  // vertex. The outcome depends on the order: with a tolerance of 1, points at 0, 0.9 and 1.8 on a
  // line give two vertices, at 0 and 1.8, but with 0.9 first all three share one.
  CTopoV& insert(const Vector& point) {
    if (CTopoV* found = find(point)) return *found;
    Mesh::IndexedPoint<double> entry;
    static_cast<CVertex<double, 3>&>(entry) = point.toVertex();
    // The index is the slot the vertex is about to take, so it must be read before the append;
    // find looks the vertex up in m_vertices by it.
    entry.index = static_cast<int>(m_vertices.size());
    m_hash.add(entry);
    return *m_vertices.emplace_back(&m_skin.addVertex(point.toVertex()));
  }

  const std::vector<CTopoV*>& vertices() const { return m_vertices; }

 private:
  CSkinTopology& m_skin;
  double m_tol;
  Mesh::C3DHash<Mesh::IndexedPoint<double>, double> m_hash;
  std::vector<CTopoV*> m_vertices;
};

// Keeps references to the caller's list and skin, so it must not outlive them.
class Stages {
 public:
  Stages(MK::List<CParametricGeometry*>& curves, CSkinTopology& skin, double tol,
         CProgress* progress)
      : m_curves(curves), m_skin(skin), m_tol(tol), m_progress(progress), m_merger(skin, tol) {}

  void mergeEnds() {
    for (const CParametricGeometry* curve : m_curves) {
      m_merger.insert(curve->getStartPoint());
      m_merger.insert(curve->getEndPoint());
    }
  }

  bool findTJoins();
  bool splitAtTJoins();
  bool makeHalfEdges();

 private:
  // Where a vertex lies on the inside of a curve.
  struct CPointOnCurveAndVertex {
    const CParametricGeometry* curve;
    double param;
    CTopoV* vertex;
  };

  bool begin(const char* text, int steps) {
    if (m_progress) {
      m_progress->setText(text);
      m_progress->setRange(1, steps + 1);
      m_progress->reset();
    }
    return true;
  }
  bool stepAndGoOn() {
    if (!m_progress) return true;
    m_progress->step(1);
    return !m_progress->isCancelled();
  }

  // The parameter where the vertex lies on the inside of the curve, or none.
  std::optional<double> innerParam(const CParametricGeometry& curve, const CTopoV& vertex) const;
  CTopoV* endVertex(const CParametricGeometry& curve, bool atEnd) const;
  void addHalfEdges(CParametricGeometry* curve, CTopoV* v0, CTopoV* v1, int index);

  MK::List<CParametricGeometry*>& m_curves;
  CSkinTopology& m_skin;
  double m_tol;
  CProgress* m_progress;
  VertexMerger m_merger;
  // By the curve's index in the list, each sorted by parameter.
  std::map<int, std::vector<CPointOnCurveAndVertex>> m_tJoins;
  std::size_t m_tJoinCount = 0;
  int m_segments = 0;
  int m_duplicates = 0;
};

std::optional<double> Stages::innerParam(const CParametricGeometry& curve,
                                         const CTopoV& vertex) const {
  const Vector point(vertex);
  double t = closestCurveParam(curve, point, 1.0);
  const double distance = projectPointOnCurve(curve, point, t);
  // The vertex must be strictly closer than the tolerance, and the foot farther than it from both
  // curve ends. The second test keeps out the curve's own end vertices and cuts that would leave a
  // sliver at an end: with a tolerance of 0.01, a foot 0.004 from the start gives none.
  if (!(m_tol > distance)) return std::nullopt;
  const Vector foot = curve.pointAt(t);
  const double squaredTol = m_tol * m_tol;
  if ((foot - curve.getStartPoint()).squaredNorm() > squaredTol &&
      (foot - curve.getEndPoint()).squaredNorm() > squaredTol) {
    return t;
  }
  return std::nullopt;
}

bool Stages::findTJoins() {
  begin("connect edges (2/3)", static_cast<int>(m_merger.vertices().size()));
  std::vector<Box3f> boxes;
  for (const CParametricGeometry* curve : m_curves) {
    Box3f box = curve->boundingBox();
    // The box only saves projections; innerParam decides. The margin of ten tolerances leaves room
    // for the rounding to float, so that a vertex within the tolerance is not lost here.
    box.widen(static_cast<float>(10 * m_tol));
    boxes.push_back(box);
  }
  for (CTopoV* vertex : m_merger.vertices()) {
    if (!stepAndGoOn()) return false;
    for (int index = 0; index < static_cast<int>(m_curves.size()); ++index) {
      CParametricGeometry* curve = m_curves[index];
      if (!boxes[index].contains(Point3f(*vertex))) continue;
      const std::optional<double> param = innerParam(*curve, *vertex);
      if (!param) continue;
      std::vector<CPointOnCurveAndVertex>& joins = m_tJoins[index];
      // Inserting at the lower bound keeps the joins in rising order, which splitAtTJoins relies
      // on to form its intervals. A second vertex at exactly the same parameter is dropped, as it
      // would ask for a piece of no length.
      const auto at = std::ranges::lower_bound(joins, *param, {}, &CPointOnCurveAndVertex::param);
      if (at == joins.end() || at->param != *param) {
        joins.insert(at, {curve, *param, vertex});
        if (++m_tJoinCount % 1000 == 0) {
          logfile::diagnostics() << " TJoinList.getCard() = " << m_tJoinCount << '\n';
        }
      }
    }
  }
  if (logfile::isLogging()) {
    m_skin.log() << "Skin has " << m_merger.vertices().size() << " vertices. ";
    if (m_tJoinCount) m_skin.log() << "tJoinList now has " << m_tJoinCount << " joins ";
    m_skin.log() << '\n';
  }
  return true;
}

// The pieces run in increasing parameter from the curve's predecessor in its ring to its successor;
// the split curve leaves the ring.
bool Stages::splitAtTJoins() {
  // Taken before pieces are appended, so that the loop visits just the curves that findTJoins saw,
  // whose indices are the keys of m_tJoins.
  const int count = static_cast<int>(m_curves.size());
  begin("connect edges (2.1/3)", count);
  std::vector<int> split;
  for (int index = 0; index < count; ++index) {
    if (!stepAndGoOn()) return false;
    const auto joins = m_tJoins.find(index);
    if (joins == m_tJoins.end()) continue;
    CParametricGeometry* curve = m_curves[index];
    const Interval range = curve->getRange(kDirU);
    // A range of 0 to 1 with joins at 0.25 and 0.6 gives the bounds 0, 0.25, 0.6, 1 and so three
    // pieces.
    std::vector<double> params{range.start};
    for (const CPointOnCurveAndVertex& join : joins->second) params.push_back(join.param);
    params.push_back(range.end);

    split.push_back(index);
    // Read at this point because a neighbour may have been split in an earlier turn; its outermost
    // piece has then taken its place in these links.
    CParametricGeometry* previous = curve->getLinkB();
    CParametricGeometry* successor = curve->getLinkA();
    for (std::size_t k = 0; k + 1 < params.size(); ++k) {
      std::unique_ptr<CParametricGeometry> piece = curve->clone();
      piece->trimRange(kDirU, Interval(params[k], params[k + 1]));
      CParametricGeometry* adopted = m_skin.adoptCurve(std::move(piece));
      adopted->setLinkB(previous);
      if (previous) previous->setLinkA(adopted);
      previous = adopted;
      m_curves.push_back(adopted);
    }
    previous->setLinkA(successor);
    if (successor) successor->setLinkB(previous);
    curve->setLinkA(nullptr);
    curve->setLinkB(nullptr);
  }
  // From the back, so that the indices still to come stay valid: with 1 and 4 split, erasing 1
  // first would move the other curve to 3.
  for (auto index = split.rbegin(); index != split.rend(); ++index) {
    m_curves.erase(m_curves.begin() + *index);
  }
  return true;
}

CTopoV* Stages::endVertex(const CParametricGeometry& curve, bool atEnd) const {
  const Interval range = curve.getRange(kDirU);
  const Vector point = curve.pointAt(atEnd ? range.end : range.start);
  // This also works for the pieces: a cut lies at the foot of a vertex that innerParam found
  // closer than the tolerance.
  CTopoV* vertex = m_merger.find(point);
  if (vertex) return vertex;
  // Every curve end became a vertex, so there is always a nearest one to tell of.
  logfile::diagnostics() << (atEnd ? "unexpected:pV1 not found." : "unexpected: pV0 not found.")
                         << '\n'
                         << (atEnd ? "d1=" : "d0=") << m_merger.nearestDistance(point) << '\n';
  return nullptr;
}

void Stages::addHalfEdges(CParametricGeometry* curve, CTopoV* v0, CTopoV* v1, int index) {
  const Interval range = curve->getRange(kDirU);
  ++m_segments;
  CParametricGeometry* duplicate = v0->findDuplicateCurve(*v1, *curve, range, m_tol);
  if (!duplicate) {
    // A curve without a match is filed under its end vertex, with its start vertex noted as the
    // other end.
    m_skin.insertHalfEdge(v1, curve, range).other = v0;
  } else {
    ++m_duplicates;
    // The two run opposite ways: the partner's half edge starts where this one ends.
    CSkinTopology::CHalfEdge* opposite = m_skin.findHalfEdge(v1, duplicate);
    CTopoV* origin = v0;
    // The partner is looked for at v1, then at v0, and the new half edge goes to the opposite
    // vertex, so that a pair sits at both ends of its edge. If neither vertex has it, the new one
    // goes to v1 without a partner.
    if (!opposite) {
      opposite = m_skin.findHalfEdge(v0, duplicate);
      origin = v1;
    }
    if (!opposite) logfile::diagnostics() << "creating a fresh coedge\n";
    if (m_skin.findHalfEdge(origin, curve)) {
      logfile::diagnostics() << "non-manifold edge at " << index << " \n";
    } else {
      CSkinTopology::CHalfEdge& edge = m_skin.insertHalfEdge(origin, curve, range);
      if (opposite) {
        edge.setPartner(opposite);
        opposite->setPartner(&edge);
      }
    }
  }
  // Both vertices list the curve even if no half edge was added above. A closed curve, with one
  // vertex for both ends, is listed there twice.
  v0->neighbours.push_back({v1, curve});
  v1->neighbours.push_back({v0, curve});
}

bool Stages::makeHalfEdges() {
  begin("connect edges (3/3)", static_cast<int>(m_curves.size()));
  for (int index = 0; index < static_cast<int>(m_curves.size()); ++index) {
    if (!stepAndGoOn()) return false;
    CParametricGeometry* curve = m_curves[index];
    CTopoV* v0 = endVertex(*curve, false);
    CTopoV* v1 = endVertex(*curve, true);
    // A curve without both vertices is left out, and the stage still goes on and succeeds.
    if (!v0 || !v1) {
      logfile::diagnostics() << "oops not 2 connections found, skipping this curve\n";
      logfile::dumpGeometry("no-curves.out", curve, std::ios::app);
      continue;
    }
    addHalfEdges(curve, v0, v1, index);
  }
  if (logfile::isLogging()) {
    // The number logged as skipped counts curves that matched another one; curves left out for
    // want of a vertex are in neither figure.
    m_skin.log() << "skipped " << m_duplicates << " segments of total " << m_segments
                 << " curveList.getCard() = " << m_curves.size() << '\n'
                 << "skin has " << m_skin.countOuterEdges() << " outer edges \n"
                 << "skin has " << m_skin.countInnerEdges() << " inner edges \n";
  }
  return true;
}

}  // namespace

bool connectEdges(MK::List<CParametricGeometry*>& curves, CSkinTopology& skin, double tol,
                  CProgress* progress) {
  skin.m_dTol = tol;
  skin.reset();
  Stages stages(curves, skin, tol, progress ? progress : skin.m_pProgress);
  stages.mergeEnds();
  // The first stage that is cancelled stops the chain. Nothing is undone then, so the skin and the
  // list stay as far as they were taken.
  return stages.findTJoins() && stages.splitAtTJoins() && stages.makeHalfEdges();
}

}  // namespace ITORV_SKIN
