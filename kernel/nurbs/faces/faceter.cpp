/*
 * Turns a trimmed face into quads and triangles in its (u, v) plane. facetFaceQuads samples the
 * loops into one boundary polygon, chooses grid values to suit the face's mesh type and hands both
 * to TrimGrid. There cutLines has to run first: it marks the grid nodes and sides that lie inside
 * and puts the crossings in boundary order, and both the boundary cells and the interior quads are
 * read from that. Results go straight into the faceter's lists, and a reversed face has its facets
 * turned at the end.
 */
#include "kernel/nurbs/faces/faceter.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "kernel/base/log.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/param_sampling.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

std::atomic<int> boundaryDumpCounter{0};

void appendGridQuads(CFaceter& faceter, const Vector& u, const Vector& v) {
  for (int i = 0; i + 1 < u.size(); ++i) {
    for (int j = 0; j + 1 < v.size(); ++j) {
      faceter.quads.push_back({{u[i], u[i + 1], u[i + 1], u[i]}, {v[j], v[j], v[j + 1], v[j + 1]}});
    }
  }
}

void dumpPolygon(std::string_view name, const CVertexList& polygon) {
  std::ofstream out;
  if (polygon.count() < 2 || !logfile::openDebugStream(out, name)) return;
  std::vector<Point3d> corners(polygon.vertices().begin(), polygon.vertices().end());
  if (const auto curve = makeNurbsPolyline(corners, true)) curve->write(out);
  out << '\n';
}

/// Inserts up to seven values per interval where the chords along the middle of the other
/// direction are long against `distance`.
Vector refineByChordLength(const CParametricGeometry& surface, int dir, const Vector& values,
                           double distance) {
  const int other = dir == kDirU ? kDirV : kDirU;
  const double middle = surface.getRange(other).at(0.5);
  const auto at = [&](double x) {
    return (dir == kDirU ? surface.pointAt(x, middle) : surface.pointAt(middle, x)).toVertex();
  };
  double length = 0;
  for (int k = 1; k < values.size(); ++k)
    length += distanceBetween(at(values[k]), at(values[k - 1]));
  // The chord sum is divided by the number of values, and the one result serves all intervals.
  // Five values with chords adding up to 100 and a distance of 4 give 100 / 5 / 4 = 5, below the
  // cap of 7.
  const int n =
      static_cast<int>(std::floor(length / std::max(values.size(), 1) / std::max(1e-16, distance)));
  return n >= 1 ? refineVector(values, std::min(n, 7)) : values;
}

/// Appends the triangles of a counter-clockwise polygon; a debug stream gets their corners.
void appendTriangles(CFaceter& faceter, const CVertexList& polygon, std::ostream* debug = nullptr) {
  MK::List<CTGFace> triangles;
  polygon.triangulate(triangles, false);
  for (const CTGFace& face : triangles) {
    const Point3d& a = polygon[face.a];
    const Point3d& b = polygon[face.b];
    const Point3d& c = polygon[face.c];
    if (debug) *debug << a << '\n' << b << '\n' << c << '\n';
    faceter.triangles.push_back({{a.x(), b.x(), c.x()}, {a.y(), b.y(), c.y()}});
  }
}

/// The grid of iso-lines cut by the boundary polygon: which nodes and grid edges lie inside, the
/// crossings of the lines with the boundary, and the grid nodes next to them.
class TrimGrid {
 public:
  // The sizes are read from m_u and m_v, not from the moved-from parameters, so those two must
  // stay declared ahead of m_nU, m_nV and the mark arrays. The polygon is held by reference and
  // has to outlive the grid.
  TrimGrid(CFaceter& faceter, const CVertexList& polygon, Vector u, Vector v)
      : m_faceter(faceter),
        m_polygon(polygon),
        m_u(std::move(u)),
        m_v(std::move(v)),
        m_nU(m_u.size()),
        m_nV(m_v.size()),
        m_nodes(static_cast<std::size_t>(m_nU) * m_nV),
        m_uEdges(static_cast<std::size_t>(m_nU) * (m_nV - 1)),
        m_vEdges(static_cast<std::size_t>(m_nU - 1) * m_nV) {
    Interval x, y, z;
    polygon.getBoundingIntervals(x, y, z);
    m_box = {x, y};
  }

  // The u lines go first because they create node records without looking, while the v lines
  // search for an existing one. In the other order a node could get two records, and walkBack
  // compares records by address.
  void cutLines() {
    for (int i = 0; i < m_nU; ++i) cutLine(kDirU, i);
    for (int j = 0; j < m_nV; ++j) cutLine(kDirV, j);
    // Sorted by polygon edge, then by position on it, neighbours in the list are neighbours along
    // the boundary. m_visited holds indices into this final order.
    std::ranges::stable_sort(m_crossings, [](const auto* a, const auto* b) {
      return a->vIndex != b->vIndex ? a->vIndex < b->vIndex : a->param < b->param;
    });
  }

  // Two successive crossings, the last being paired with the first, bound a stretch of boundary
  // from which a cell is grown. A cell can take in several stretches, as where the boundary cuts
  // off two corners of one grid cell; walkBack records those it passes.
  void triangulateBoundaryCells() {
    std::ofstream debug;
    logfile::openDebugStream(debug, "tridata-uv.txt");
    const int n = static_cast<int>(m_crossings.size());
    for (int k = 1; k <= n; ++k) {
      if (m_visited.contains(k - 1)) continue;
      CVertexList cell = boundaryCell(*m_crossings[k - 1], *m_crossings[k % n]);
      if (cell.count() >= 2 * m_polygon.count()) {
        logfile::diagnostics() << "extraordinary long loop found: " << cell.count() << '\n';
        continue;
      }
      appendTriangles(m_faceter, cell, debug.is_open() ? &debug : nullptr);
    }
  }

  // Four marked sides say more than four inside corners: the boundary may dip in and out between
  // two inside nodes, and that side then stays unmarked. Such a cell is left to the boundary pass.
  void appendInteriorQuads() {
    for (int i = 0; i + 1 < m_nU; ++i) {
      for (int j = 0; j + 1 < m_nV; ++j) {
        if (!uEdge(i, j) || !uEdge(i + 1, j) || !vEdge(i, j) || !vEdge(i, j + 1)) continue;
        m_faceter.quads.push_back(
            {{m_u[i], m_u[i + 1], m_u[i + 1], m_u[i]}, {m_v[j], m_v[j], m_v[j + 1], m_v[j + 1]}});
      }
    }
  }

 private:
  std::uint8_t& node(int i, int j) { return m_nodes[i + static_cast<std::size_t>(j) * m_nU]; }
  std::uint8_t& uEdge(int i, int j) { return m_uEdges[i + static_cast<std::size_t>(j) * m_nU]; }
  // The side from node (i, j) to node (i + 1, j). A row has one side fewer than nodes, hence the
  // shorter stride: with m_nU = 5, vEdge(2, 3) is at 2 + 3 * 4 = 14.
  std::uint8_t& vEdge(int i, int j) {
    return m_vEdges[i + static_cast<std::size_t>(j) * (m_nU - 1)];
  }

  CIntersectionVertex* findNode(int i, int j) const {
    const auto found = m_nodeIndex.find({i, j});
    return found == m_nodeIndex.end() ? nullptr : found->second;
  }

  CIntersectionVertex* makeNode(int i, int j) {
    CIntersectionVertex& record = m_records.emplace_back();
    record.m_i = i;
    record.m_j = j;
    record.polygon = &m_polygon;
    record.point = {m_u[i], m_v[j], 0.0};
    m_nodeIndex[{i, j}] = &record;
    return &record;
  }

  CIntersectionVertex* findOrMakeNode(int i, int j) {
    CIntersectionVertex* found = findNode(i, j);
    return found ? found : makeNode(i, j);
  }

  /// Line `index` of the grid values along `dir` (u = U[index] for kDirU) against the polygon.
  void cutLine(int dir, int index) {
    // The line starts and ends a fifth of the box's extent outside it, so that crossings can be
    // paired as in and out. Over a v extent of 0 to 10, a u line runs from -2 to 12.
    const bool uLine = dir == kDirU;
    const Interval& extent = uLine ? m_box[1] : m_box[0];
    const double margin = 0.2 * extent.length();
    const double fixed = uLine ? m_u[index] : m_v[index];
    const auto pointAt = [&](double along) {
      return uLine ? Point3d(fixed, along, 0.0) : Point3d(along, fixed, 0.0);
    };
    const Point3d p = pointAt(extent.start - margin);
    const Point3d q = pointAt(extent.end + margin);
    std::vector<CIntersectionVertex> found;
    m_polygon.intersectSegment(p, q, found);
    if (found.size() < 2) return;
    if (!uLine && found.size() % 2 == 1)
      logfile::diagnostics() << "iList.getCard() not even ! " << found.size() << '\n';
    std::vector<CIntersectionVertex*> line;
    for (const CIntersectionVertex& crossing : found)
      line.push_back(&m_records.emplace_back(crossing));
    for (std::size_t k = 0; k + 1 < line.size(); k += 2)
      cutPair(dir, index, *line[k], *line[k + 1], p, q);
    for (CIntersectionVertex* crossing : line) {
      // boundaryCell and walkBack follow pNext without a check, so a crossing left unlinked, by an
      // odd count or a pair skipped as too short, must stay out of m_crossings.
      if (crossing->pNext) {
        m_crossings.push_back(crossing);
      } else {
        logfile::diagnostics() << "null not expected.\n";
      }
    }
  }

  // Marks the nodes and sides between two crossings and links each crossing to its nearest inside
  // node. For a stretch from 0.2 to 0.7 over the values 0, 0.25, 0.5, 0.75, nodes 1 and 2 and the
  // side between them are marked; a links to node 1, b to node 2.
  void cutPair(int dir, int index, CIntersectionVertex& a, CIntersectionVertex& b, const Point3d& p,
               const Point3d& q) {
    if (std::abs(b.t - a.t) < 1e-7) {
      logfile::diagnostics() << (dir == kDirU ? "skipping a segmet " : "skipping a segment ") << a.t
                             << ' ' << b.t << '\n';
      return;
    }
    // These links stand if no grid node lies between the two crossings; the cell then closes
    // straight across.
    a.pNext = &b;
    b.pNext = &a;
    const int k = dir == kDirU ? 1 : 0;
    const double first = p[k] + a.t * (q[k] - p[k]);
    const double second = p[k] + b.t * (q[k] - p[k]);
    const double low = std::min(first, second) - 1e-7;
    const double high = std::max(first, second) + 1e-7;
    const Vector& across = dir == kDirU ? m_v : m_u;
    int lowest = -1;
    int highest = -1;
    for (int m = 0; m < across.size(); ++m) {
      if (across[m] < low || across[m] > high) continue;
      const int i = dir == kDirU ? index : m;
      const int j = dir == kDirU ? m : index;
      node(i, j) = 1;
      m_faceter.points.push_back({static_cast<float>(m_u[i]), static_cast<float>(m_v[j])});
      if (m > 0 && across[m - 1] >= low && across[m - 1] <= high)
        (dir == kDirU ? uEdge(i, j - 1) : vEdge(i - 1, j)) = 1;
      if (lowest < 0) lowest = m;
      highest = m;
    }
    if (lowest < 0) return;
    const auto nodeAt = [&](int m) {
      return dir == kDirU ? makeNode(index, m) : findOrMakeNode(m, index);
    };
    // The line runs from low to high values, so a is next to the lowest node and b to the highest.
    // A single node must be one shared record, because boundaryCell recognises that case by equal
    // pointers.
    a.pNext = b.pNext = nodeAt(lowest);
    if (highest != lowest) b.pNext = nodeAt(highest);
  }

  /// Equal but for the last bits: a crossing computed at a vertex of the polygon, or a vertex
  /// sampled from the other end of its curve. Left in a cell, such a pair makes the triangulation
  /// lose the triangle beside it.
  static bool samePoint(const Point3d& a, const Point3d& b) {
    const auto near = [](double x, double y) {
      return std::abs(x - y) <= 1e-12 * (1 + std::abs(x) + std::abs(y));
    };
    return near(a.x(), b.x()) && near(a.y(), b.y());
  }

  /// A crossing at a vertex of the polygon adds that vertex once.
  static void appendDistinct(CVertexList& cell, const Point3d& point) {
    if (cell.empty() || !samePoint(cell[-1], point)) cell.append(point);
  }

  /// The polygon's vertices after edge `from` up to edge `to`, going round.
  void appendBoundaryBetween(CVertexList& cell, int from, int to) const {
    // In a polygon of 10 vertices, going from edge 8 to edge 1 makes last = 11 and visits 9, 10
    // and 11, which the wrapping index turns into 9, 0 and 1. Equal edges add nothing.
    const int last = to < from ? to + m_polygon.count() : to;
    for (int k = from + 1; k <= last; ++k) appendDistinct(cell, m_polygon[k]);
  }

  int crossingIndex(const CIntersectionVertex* crossing) const {
    const auto found = std::ranges::find(m_crossings, crossing);
    return found == m_crossings.end() ? -1 : static_cast<int>(found - m_crossings.begin());
  }

  /// The cell that runs along the boundary from A to B and back through the grid.
  CVertexList boundaryCell(const CIntersectionVertex& a, const CIntersectionVertex& b) {
    CVertexList cell;
    appendDistinct(cell, a.getPoint());
    appendBoundaryBetween(cell, a.vIndex, b.vIndex);
    appendDistinct(cell, b.getPoint());
    // Three ways lead from b back to a: straight across when they are linked to each other,
    // through the one node they share, or by a walk over several nodes and perhaps further
    // stretches of boundary.
    const bool paired = a.pNext == &b && b.pNext == &a;
    if (!paired && a.pNext == b.pNext) {
      appendDistinct(cell, a.pNext->getPoint());
    } else if (!paired) {
      walkBack(cell, b, a.pNext);
    }
    if (cell.count() > 1 && samePoint(cell[-1], cell[0])) cell.removeLast();
    return cell;
  }

  // Goes round the rest of the cell counter-clockwise, with the last step's direction in o. At a
  // node it turns left, to a crossing if one hangs there, else to the next node. At a crossing it
  // follows the boundary to the next one and enters the grid again. It ends at a's link, from
  // which the cell closes to a; the size limit stops a walk that goes in circles.
  void walkBack(CVertexList& cell, const CIntersectionVertex& from,
                const CIntersectionVertex* target) {
    const int n = static_cast<int>(m_crossings.size());
    const int limit = 2 * m_polygon.count();
    const CIntersectionVertex* g = from.pNext;
    Vec3d o = g->getPoint() - from.getPoint();
    while (g != target && cell.count() < limit) {
      if (g->isNode()) {
        appendDistinct(cell, g->point);
        // The last step turned left by 90 degrees: a step of (3, 0) gives (0, 3), hence di = 0 and
        // dj = 1 below.
        const Vec3d b(-o.y(), o.x(), 0.0);
        const CIntersectionVertex* crossing = crossingTowards(*g, b);
        if (crossing) {
          o = crossing->getPoint() - g->point;
          g = crossing;
          if (g == target) appendDistinct(cell, g->getPoint());
          continue;
        }
        const int di = std::abs(b.x()) > std::abs(b.y()) ? (b.x() > 0 ? 1 : -1) : 0;
        const int dj = di != 0 ? 0 : (b.y() < 0 ? -1 : 1);
        const CIntersectionVertex* next = neighbour(g->m_i + di, g->m_j + dj);
        if (!next) {
          logfile::diagnostics() << "facetface: giving up, noXjoins, noInterior! \n";
          return;
        }
        o = next->point - g->point;
        g = next;
        if (g == target) appendDistinct(cell, g->point);
        continue;
      }
      const int d = crossingIndex(g);
      if (d < 0) return;
      // This stretch now belongs to the current cell; unmarked, it could start a second cell over
      // the same area.
      m_visited.insert(d);
      const CIntersectionVertex& following = *m_crossings[(d + 1) % n];
      appendDistinct(cell, g->getPoint());
      appendBoundaryBetween(cell, g->vIndex, following.vIndex);
      appendDistinct(cell, following.getPoint());
      if (&following == target) return;
      o = following.pNext->getPoint() - following.getPoint();
      g = following.pNext;
      if (g == target) appendDistinct(cell, g->getPoint());
    }
  }

  /// The crossing that leads into the grid at `node`, in direction `b`.
  const CIntersectionVertex* crossingTowards(const CIntersectionVertex& node,
                                             const Vec3d& b) const {
    const Vec3d unitB = b.normalized();
    for (const CIntersectionVertex* crossing : m_crossings) {
      if (crossing->pNext != &node) continue;
      const Vec3d towards = Vec3d(crossing->getPoint() - node.point).normalized();
      // Within 0.001 of 1 means at most about 2.6 degrees off the wanted direction.
      if (std::abs(dot(towards, unitB) - 1) < 0.001) return crossing;
    }
    return nullptr;
  }

  // cutPair makes records for the outermost nodes of a stretch; an inside node between them gets
  // its record here, when a walk first reaches it. Null off the grid or outside the polygon.
  const CIntersectionVertex* neighbour(int i, int j) {
    if (CIntersectionVertex* found = findNode(i, j)) return found;
    if (i < 0 || j < 0 || i >= m_nU || j >= m_nV || !node(i, j)) return nullptr;
    return makeNode(i, j);
  }

  CFaceter& m_faceter;
  const CVertexList& m_polygon;
  Vector m_u;
  Vector m_v;
  int m_nU;
  int m_nV;
  std::array<Interval, 2> m_box;
  std::vector<std::uint8_t> m_nodes;
  std::vector<std::uint8_t> m_uEdges;
  std::vector<std::uint8_t> m_vEdges;
  std::deque<CIntersectionVertex> m_records;  // Stable: the records point at each other.
  std::map<std::pair<int, int>, CIntersectionVertex*> m_nodeIndex;
  std::vector<CIntersectionVertex*> m_crossings;
  std::set<int> m_visited;
};

/// Moves the grid values that lie on an edge of the polygon along their line a hundredth of the
/// way to their inner neighbour: a grid line along the boundary has no inside to be cut into.
void keepOffBoundaryEdges(Vector& values, int axis, const CVertexList& polygon) {
  std::vector<double> along;
  for (int k = 0; k < polygon.count(); ++k) {
    if (polygon[k][axis] == polygon[k + 1][axis]) along.push_back(polygon[k][axis]);
  }
  const int n = values.size();
  for (int k = 0; k < n && !along.empty(); ++k) {
    const double x = values[k];
    const bool onEdge = std::ranges::any_of(
        along, [&](double y) { return std::abs(x - y) <= 1e-9 * (1 + std::abs(y)); });
    if (!onEdge) continue;
    // The lower half moves up, the upper half down. With the values 0, 1, 2, 3, 4 and edges at 0
    // and 3, the first becomes 0.01 and the fourth 2.99.
    const int inner = k < n / 2 ? std::min(k + 1, n - 1) : std::max(k - 1, 0);
    values[k] += 0.01 * (values[inner] - x);
  }
}

void reverseFacets(CFaceter& faceter) {
  for (quadDataType& quad : faceter.quads) {
    std::swap(quad.u[0], quad.u[3]);
    std::swap(quad.u[1], quad.u[2]);
    std::swap(quad.v[0], quad.v[3]);
    std::swap(quad.v[1], quad.v[2]);
  }
  for (triDataType& triangle : faceter.triangles) {
    std::swap(triangle.u[0], triangle.u[2]);
    std::swap(triangle.v[0], triangle.v[2]);
  }
}

}  // namespace

int CFaceter::facetFaceQuads(CFace& face) {
  const CParametricGeometry* surface = face.baseSurface();
  if (!surface) return 0;
  {
    std::ofstream debug;
    if (logfile::openDebugStream(debug, "face.out")) writeFace(debug, face) << '\n';
  }
  points.clear();
  if (face.loops().empty() || face.loops().front()->curves.empty()) {
    appendGridQuads(*this, surface->getSampleParamsU(), surface->getSampleParamsV());
    return quads.count();
  }
  const double tolerance =
      face.meshType == kMeshByCurvature ? face.meshArcTol / 20 : face.meshDistance / 10;
  // The reset has to precede the build: CLoop::buildPolygon samples just the edges that hold no
  // points, so older samples would outlive a change of tolerance.
  face.resetEdgeSamples();
  CVertexList& polygon = face.boundaryPolygon();
  polygon.clear();
  face.buildBoundaryPolygon(polygon, tolerance);
  Interval uRange, vRange, zRange;
  if (!polygon.getBoundingIntervals(uRange, vRange, zRange)) return 0;
  dumpPolygon("iseg-" + std::to_string(boundaryDumpCounter++) + ".out", polygon);

  // The comparison relies on the wireframe types having the highest values. The result is then
  // whatever facetIsoLines counts, not the number of quads.
  if (face.meshType >= kMeshIsoLines) return facetIsoLines(face, true);
  if (face.meshType == kMeshBoundaryOnly) {
    if (quads.empty() && triangles.empty()) appendTriangles(*this, polygon);
  } else {
    Vector u;
    Vector v;
    if (face.meshType == kMeshByCurvature) {
      subdivideWithCurvature(surface, face.meshArcTol, u, v, uRange, vRange, true);
    } else {
      sampleParamsByDerivative(surface, face.meshDistance, u, v, uRange, vRange);
      u = refineByChordLength(*surface, kDirU, u, face.meshDistance);
      v = refineByChordLength(*surface, kDirV, v, face.meshDistance);
    }
    const int nU = u.size();
    const int nV = v.size();
    if (nU < 2 || nV < 2) return 0;
    // No grid line runs along the boundary, so that every line crosses it cleanly.
    u[0] += 0.1 * (u[1] - u[0]);
    // This sees the change to u[0]: the values 0, 1, 2, 3 get the ends 0.1 and 2.9, while 0 and 1
    // alone become 0.1 and 1 - 0.1 * 0.9 = 0.91.
    u[nU - 1] -= 0.1 * (u[nU - 1] - u[nU - 2]);
    v[0] += 0.1 * (v[1] - v[0]);
    v[nV - 1] -= 0.1 * (v[nV - 1] - v[nV - 2]);
    keepOffBoundaryEdges(u, 0, polygon);
    keepOffBoundaryEdges(v, 1, polygon);
    TrimGrid grid(*this, polygon, std::move(u), std::move(v));
    grid.cutLines();
    grid.triangulateBoundaryCells();
    grid.appendInteriorQuads();
  }
  if (face.senseReversed) reverseFacets(*this);
  return quads.count();
}
