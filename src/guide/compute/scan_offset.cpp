#include "guide/compute/scan_offset.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>

#include "guide/compute/facet_distances.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

// A vertex is held at the clearance within this; a facet is split where it comes nearer than the
// clearance less `kFacetSlack`, so that the template, which is cut from these facets, keeps it
// within 2 µm.
constexpr double kExact = 1e-5;
constexpr double kFacetSlack = 0.001;
// Facets that lie within this of the nearest one are taken as near as it: more than rounding
// moves a point between placements of the scan, less than any step of the hold.
constexpr double kTie = 0.0005;
constexpr int kHoldRounds = 24;
constexpr int kSplitRounds = 4;
// Along its normal a vertex at a sharp cusp or in a sharp crease would move far beyond the round of
// the clearance: it moves as if the faces beside it were no steeper than this, and the hold and the
// splits of its facets take it on from there.
constexpr double kLeastCosine = 0.35;
// No vertex goes farther than this many clearances from its place on the scan, as far as the
// clearance's surface stands over a groove of 10°; the cut of the template keeps out of what lies
// deeper.
constexpr double kFarthest = 11.5;
// A facet across from a vertex that faces back towards it by more than this is a wall across a
// slit, not a part of the vertex's own surface.
constexpr double kSameFacing = 0.5;

Vec3d facetNormal(const CFlatMesh& mesh, int polygon) {
  Vec3f normal;
  mesh.getPolygonNormalAndArea(polygon, normal);
  return Vec3d(normal);
}

/// What the hold made of a vertex.
enum class Hold : char {
  kept,    ///< It lies at the clearance or beyond.
  across,  ///< A wall across keeps it near; that wall's offset covers it.
  stuck,   ///< It could not go far enough along its way.
};

// What each vertex of the moving mesh stands for on the scan as it was.
struct Stand {
  Point3d foot;                ///< Its place on the scan.
  Vec3d way;                   ///< The direction it moves out along.
  std::array<int, 2> origins;  ///< The scan's vertices it lies between; -1 for none.
};

class Offset {
 public:
  Offset(CFlatMesh& mesh, double clearance, const OffsetReach* reach, const CFlatMesh* surface)
      : m_mesh(mesh),
        m_own(surface ? std::nullopt : std::make_optional<CFlatMesh>(mesh)),
        m_scan(surface ? *surface : ownSurface()),
        m_clearance(clearance),
        m_farthest(kFarthest * clearance),
        m_distances(m_scan, clearance),
        m_near(reach) {
    m_normals.resize(m_scan.getNumberOfPolygons());
    parallelFor(m_scan.getNumberOfPolygons(),
                [&](int polygon) { m_normals[polygon] = facetNormal(m_scan, polygon); });
  }

  ScanOffset run() {
    const std::vector<int> capped = moveAlongNormals();
    m_state.assign(m_mesh.getNumberOfVertices(), Hold::kept);
    const int count = m_mesh.getNumberOfVertices();
    std::vector<char> near(count);
    parallelFor(
        count, [&](int vertex) { near[vertex] = matters(vertex); }, 4096);
    std::vector<int> all;
    all.reserve(count);
    for (int vertex = 0; vertex < count; ++vertex) {
      if (near[vertex]) all.push_back(vertex);
    }
    backOutOfTheScan(all);
    std::erase_if(all, [&](int vertex) { return m_state[vertex] == Hold::across; });
    std::vector<int> held = hold(std::move(all));
    for (const int vertex : capped) {
      if (matters(vertex)) held.push_back(vertex);
    }
    for (int round = 0; round < kSplitRounds && !held.empty(); ++round) {
      std::vector<int> added = splitWhereFacetsComeNear(held);
      if (added.empty()) break;
      m_state.resize(m_mesh.getNumberOfVertices(), Hold::kept);
      held = hold(added);
      held.insert(held.end(), added.begin(), added.end());
    }
    return {std::move(m_slits)};
  }

 private:
  bool matters(int vertex) const { return !m_near || m_near->contains(m_scan.getVertex(vertex)); }

  // Each vertex moves by the clearance over the least cosine to the faces beside it, which keeps
  // the distance to each; returns those that were held back from that or could not move.
  std::vector<int> moveAlongNormals() {
    const int count = m_mesh.getNumberOfVertices();
    m_stands.resize(count);
    std::vector<Point3f> moved(count);
    std::vector<char> isCapped(count, 0);
    parallelFor(count, [&](int vertex) {
      const Point3d at(m_scan.getVertex(vertex));
      moved[vertex] = m_mesh.getVertex(vertex);
      Vec3d normal(m_scan.getVertexNormal(vertex));
      // The tip of a lone facet at the rim has no normal of its own.
      if (normal.length() < 0.5) {
        normal = Vec3d();
        for (int polygon : m_scan.getVertexNeighbours(vertex)) normal += m_normals[polygon];
        if (normal.length() < 1e-9) {
          m_stands[vertex] = {at, Vec3d(), {vertex, -1}};
          return;
        }
        normal = normal.normalized();
      }
      double least = 1;
      for (int polygon : m_scan.getVertexNeighbours(vertex)) {
        if (m_normals[polygon].length() < 0.5) continue;
        least = std::min(least, dot(normal, m_normals[polygon]));
      }
      isCapped[vertex] = least < kLeastCosine;
      const double distance = m_clearance / std::max(least, kLeastCosine);
      moved[vertex] = Point3f(at + distance * normal);
      m_stands[vertex] = {at, normal, {vertex, -1}};
    });
    std::vector<int> capped;
    for (int vertex = 0; vertex < count; ++vertex) {
      m_mesh.setVertex(vertex, moved[vertex]);
      if (isCapped[vertex]) capped.push_back(vertex);
    }
    // A vertex left unmoved, or held back at a cusp, is looked at again.
    for (int vertex = 0; vertex < count; ++vertex) {
      if (m_stands[vertex].way.length() < 0.5) capped.push_back(vertex);
    }
    return capped;
  }

  // Whether the polygon of the scan touches the faces around the scan vertex.
  bool isOwnSurface(const Stand& stand, int polygon) const {
    for (int origin : stand.origins) {
      if (origin < 0) continue;
      for (int corner : m_scan.getPolygonVertices(polygon)) {
        if (corner == origin) return true;
        for (int beside : m_scan.getVertexNeighbours(origin)) {
          if (std::ranges::find(m_scan.getPolygonVertices(beside), corner) !=
              m_scan.getPolygonVertices(beside).end()) {
            return true;
          }
        }
      }
    }
    return false;
  }

  // A wall across a slit: not part of the vertex's own surface, and facing back at it.
  bool isAcross(const Stand& stand, int polygon) const {
    return !isOwnSurface(stand, polygon) && dot(m_normals[polygon], stand.way) < kSameFacing;
  }

  // A vertex whose way out from its place on the scan passes into the scan, as into the crown
  // across a slit, where the way along its normal is longer than the clearance, as at the foot of a
  // crown: where the wall across stands farther than the clearance along the way, it goes back to
  // the clearance and the hold takes it on from there. Where it stands nearer, the walls make a
  // slit, and the vertex stays where it went, in the part across, whose offset covers it: placed
  // in the slit, nearer the scan than the clearance, it would draw the offset down to the scan
  // where two such walls meet, as where crowns touch, and the template with it. It is not clear,
  // and its slit is named.
  void backOutOfTheScan(const std::vector<int>& vertices) {
    std::vector<Point3d> from, to;
    for (const int vertex : vertices) from.push_back(m_stands[vertex].foot);
    for (const int vertex : vertices) to.emplace_back(m_mesh.getVertex(vertex));
    const std::vector<std::optional<double>> entries = m_distances.entries(from, to, kTie);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      if (!entries[k]) continue;
      if (*entries[k] <= m_clearance) {
        m_state[vertices[k]] = Hold::across;
        m_slits.push_back({from[k], *entries[k]});
        continue;
      }
      const Vec3d way = (to[k] - from[k]) / (to[k] - from[k]).length();
      m_mesh.setVertex(vertices[k], Point3f(from[k] + m_clearance * way));
    }
  }

  // The nearest of the facets about a point that belong to the vertex's own surface and lie nearer
  // than `nearer`. Where facets of its own surface and of a wall across lie about as near, as
  // where they meet at the nearest point, the vertex keeps to its own, so that rounding does not
  // decide between the two.
  const NearFacet* ownNearerThan(const Stand& stand, const std::vector<NearFacet>& near,
                                 double nearer) const {
    for (const NearFacet& facet : near) {
      if (facet.distance >= nearer) break;
      if (!isAcross(stand, facet.polygon)) return &facet;
    }
    return nullptr;
  }

  // The way the facets of its own surface face where they meet at the point nearest to it: the
  // scan is turned to face out.
  Vec3d facingAt(const Stand& stand, const NearFacet& own,
                 const std::vector<NearFacet>& near) const {
    Vec3d facing;
    for (const NearFacet& facet : near) {
      if ((facet.at - own.at).length() <= kTie && !isAcross(stand, facet.polygon)) {
        facing += m_normals[facet.polygon];
      }
    }
    return facing.length() > 1e-9 ? facing / facing.length() : stand.way;
  }

  // Where the scan folds or its facets zigzag, the direction a vertex came out along can run
  // beside a facet of its own, or back towards it: straight away from the nearest point of the
  // scan the distance grows fastest.
  static Vec3d awayFrom(const Point3d& nearest, const Point3d& at, const Vec3d& otherwise) {
    const Vec3d away = at - nearest;
    return away.length() > 1e-9 ? away / away.length() : otherwise;
  }

  // Moves each vertex that lies nearer than the clearance on, away from the nearest point of its
  // own surface, until it does not: no step is longer than what it lacks, since the distance grows
  // no faster than the way, so it stops where the clearance is first reached, or short of a wall
  // across. Notes in `m_state` what became of each. Returns the vertices that were moved far
  // enough for their facets to dip nearer.
  std::vector<int> hold(std::vector<int> vertices) {
    std::vector<int> moved;
    std::unordered_map<int, double> travelled;
    for (int round = 0; round < kHoldRounds && !vertices.empty(); ++round) {
      CFlatMesh points;
      for (int vertex : vertices) points.addVertex(m_mesh.getVertex(vertex));
      const std::vector<std::vector<NearFacet>> near = m_distances.nearFacets(points, kTie);
      std::vector<Push> pushes;
      for (std::size_t k = 0; k < vertices.size(); ++k) {
        const int vertex = vertices[k];
        m_state[vertex] = Hold::kept;
        if (const auto push = pushOf(vertex, near[k])) pushes.push_back(*push);
      }
      vertices.clear();
      for (const Push& push : movePushed(pushes)) {
        vertices.push_back(push.vertex);
        travelled[push.vertex] += push.step;
        if (travelled[push.vertex] > 0.5 * kFacetSlack) moved.push_back(push.vertex);
      }
    }
    std::ranges::sort(moved);
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    return moved;
  }

  // A step that a vertex is to make, from a point along a way; `width` is that of the slit it lies
  // in, should the step pass into the scan.
  struct Push {
    int vertex;
    Point3d from;
    Vec3d way;
    double step, width;
  };

  // Where the vertex is to go, if anywhere; notes in `m_state` why not.
  std::optional<Push> pushOf(int vertex, const std::vector<NearFacet>& near) {
    Hold& state = m_state[vertex];
    const Stand& stand = m_stands[vertex];
    const Point3d at(m_mesh.getVertex(vertex));
    if (near.empty() || near.front().distance >= m_clearance - kExact) return std::nullopt;
    const NearFacet* own = ownNearerThan(stand, near, m_clearance - kExact);
    if (!own) {
      // A wall across within a hair of the clearance leaves the vertex as one at it: which of
      // the two it is must not turn on rounding, for the facets about it are split only
      // where their corners were kept.
      if (near.front().distance >= m_clearance - kTie) return std::nullopt;
      // The wall across lies behind its own offset, which the boolean keeps; it is a slit
      // only where the walls stand nearer than twice the clearance.
      const double width = (stand.foot - near.front().at).length();
      if (width < 2 * m_clearance) m_slits.push_back({stand.foot, width});
      state = Hold::across;
      return std::nullopt;
    }
    // Within a hair of its own surface, as where the middle of a split side falls on a fold of
    // the scan, which side of it a vertex lies on is rounding: it goes out in front, as the
    // surface faces there. Farther off it goes on straight away from it: a vertex that passed
    // a fold of its own surface stays beyond it rather than going back into the slit.
    const bool onIt = own->distance <= kTie;
    const Point3d from = onIt ? own->at : at;
    const double step = m_clearance - (onIt ? 0 : own->distance) + kExact;
    const Vec3d way = onIt ? facingAt(stand, *own, near) : awayFrom(own->at, from, stand.way);
    state = Hold::stuck;
    if (way.length() < 0.5 || (from + step * way - stand.foot).length() > m_farthest) return {};
    return Push{vertex, from, way, step, own->distance};
  }

  // Makes the steps. One that would pass into the scan, as across a groove narrower than the
  // clearance, stops three quarters of the way to where it would: the vertex lies in a slit, which
  // the offset bridges, and goes no farther, for from there each step would take it back across.
  // Steps that end within a hair in front of a facet stop alike, whichever way rounding tips
  // them. Returns the steps made all the way.
  std::vector<Push> movePushed(const std::vector<Push>& pushes) {
    std::vector<Point3d> from, to;
    for (const Push& push : pushes) from.push_back(push.from);
    for (const Push& push : pushes) to.push_back(push.from + (push.step + kTie) * push.way);
    const std::vector<std::optional<double>> entries = m_distances.entries(from, to, kTie);
    std::vector<Push> went;
    for (std::size_t k = 0; k < pushes.size(); ++k) {
      const Push& push = pushes[k];
      if (entries[k]) {
        m_mesh.setVertex(push.vertex, Point3f(push.from + 0.75 * *entries[k] * push.way));
        m_state[push.vertex] = Hold::across;
        m_slits.push_back({m_stands[push.vertex].foot, push.width + *entries[k]});
        continue;
      }
      m_mesh.setVertex(push.vertex, Point3f(push.from + push.step * push.way));
      went.push_back(push);
    }
    return went;
  }

  // Whether the polygon has corners before and behind the scan where it is nearest: a side from
  // one to the other passes through the scan, and its middle, held at the clearance on one side,
  // leaves two such sides, so that splitting there goes on without end. Where facets meet at the
  // nearest point, which of them rounding puts first decides nothing: the scan faces as they do
  // together.
  bool crossesTheScan(int polygon, const std::vector<NearFacet>& near) const {
    const Point3d& nearest = near.front().at;
    Vec3d facing;
    for (const NearFacet& facet : near) {
      if ((facet.at - nearest).length() <= kTie) facing += m_normals[facet.polygon];
    }
    bool before = false, behind = false;
    for (const int corner : m_mesh.getPolygonVertices(polygon)) {
      const double side = dot(Point3d(m_mesh.getVertex(corner)) - nearest, facing);
      before = before || side > 0;
      behind = behind || side < 0;
    }
    return before && behind;
  }

  // The facets beside the listed vertices whose corners keep the clearance but whose middles do
  // not, from the surface of each corner's own, have each side split in two; a neighbour shares
  // the new vertex of a side. Splitting helps only there: a corner that could not be held would
  // draw the splits on without end. Returns the new vertices.
  std::vector<int> splitWhereFacetsComeNear(const std::vector<int>& held) {
    std::vector<int> facets;
    for (int vertex : held) {
      for (int polygon : polygonsAt(vertex)) facets.push_back(polygon);
    }
    std::ranges::sort(facets);
    facets.erase(std::unique(facets.begin(), facets.end()), facets.end());
    std::erase_if(facets, [&](int polygon) {
      return std::ranges::any_of(m_mesh.getPolygonVertices(polygon),
                                 [&](int corner) { return m_state[corner] != Hold::kept; });
    });

    // The middle of each side, once, and the centre of each facet.
    CFlatMesh samples;
    std::vector<std::vector<int>> facetsOf;
    std::unordered_map<std::uint64_t, int> sides;
    for (int polygon : facets) {
      const auto corners = m_mesh.getPolygonVertices(polygon);
      Vec3d centre;
      for (std::size_t k = 0; k < corners.size(); ++k) {
        const int a = corners[k], b = corners[(k + 1) % corners.size()];
        const Vec3d from(Point3d(m_mesh.getVertex(a)));
        centre += from / double(corners.size());
        const auto [side, added] = sides.try_emplace(sideKey(a, b), samples.getNumberOfVertices());
        if (added) {
          samples.addVertex(Point3f(0.5 * (from + Vec3d(Point3d(m_mesh.getVertex(b))))));
          facetsOf.emplace_back();
        }
        facetsOf[side->second].push_back(polygon);
      }
      samples.addVertex(Point3f(centre));
      facetsOf.push_back({polygon});
    }
    const std::vector<std::vector<NearFacet>> near = m_distances.nearFacets(samples, kTie);
    std::vector<char> split(m_mesh.getNumberOfPolygons(), 0);
    bool any = false;
    for (std::size_t k = 0; k < near.size(); ++k) {
      if (near[k].empty() || near[k].front().distance >= m_clearance - kFacetSlack) continue;
      for (int polygon : facetsOf[k]) {
        const bool helps =
            std::ranges::all_of(m_mesh.getPolygonVertices(polygon),
                                [&](int corner) {
                                  return ownNearerThan(m_stands[corner], near[k],
                                                       m_clearance - kFacetSlack) != nullptr;
                                }) &&
            !crossesTheScan(polygon, near[k]);
        split[polygon] |= helps;
        any = any || helps;
      }
    }
    if (!any) return {};
    return splitFacets(split);
  }

  int middleOf(int a, int b, std::unordered_map<std::uint64_t, int>& middles) {
    const auto [entry, added] = middles.try_emplace(sideKey(a, b), -1);
    if (!added) return entry->second;
    const Point3d middle =
        0.5 * (Vec3d(Point3d(m_mesh.getVertex(a))) + Vec3d(Point3d(m_mesh.getVertex(b))));
    entry->second = m_mesh.addVertex(Point3f(middle));
    const Stand& from = m_stands[a];
    const Stand& to = m_stands[b];
    Vec3d way = from.way + to.way;
    way = way.length() > 1e-9 ? way.normalized() : from.way;
    m_stands.push_back({Point3d(0.5 * (Vec3d(from.foot) + Vec3d(to.foot))),
                        way,
                        {from.origins[0], to.origins[0]}});
    return entry->second;
  }

  // Splits in place: a handful of facets among a whole scan's. A triangle's first piece takes its
  // place and the others come last; any other polygon makes way for all of its pieces.
  std::vector<int> splitFacets(const std::vector<char>& split) {
    const int firstNew = m_mesh.getNumberOfVertices();
    std::vector<int> splitPolygons;
    for (int polygon = 0; polygon < m_mesh.getNumberOfPolygons(); ++polygon) {
      if (split[polygon]) splitPolygons.push_back(polygon);
    }
    // Those that share a split side, found while the adjacency is that of the mesh as it is.
    std::vector<int> touched = splitPolygons;
    for (const int polygon : splitPolygons) {
      m_mesh.forEachSide(polygon, [&](int a, int b) {
        for (const int other : polygonsAt(a)) {
          if (std::ranges::find(m_mesh.getPolygonVertices(other), b) !=
              m_mesh.getPolygonVertices(other).end()) {
            touched.push_back(other);
          }
        }
      });
    }
    std::ranges::sort(touched);
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    std::unordered_map<std::uint64_t, int> middles;
    for (const int polygon : splitPolygons) {
      m_mesh.forEachSide(polygon, [&](int a, int b) { middleOf(a, b, middles); });
    }
    std::vector<std::array<int, 3>> pieces;
    std::vector<int> replaced;
    for (const int polygon : touched) {
      const auto corners = m_mesh.getPolygonVertices(polygon);
      // The polygon with the middles of its split sides among its corners.
      std::vector<int> ring;
      std::vector<char> isMiddle;
      for (std::size_t k = 0; k < corners.size(); ++k) {
        const int a = corners[k], b = corners[(k + 1) % corners.size()];
        ring.push_back(a);
        isMiddle.push_back(0);
        if (const auto found = middles.find(sideKey(a, b)); found != middles.end()) {
          ring.push_back(found->second);
          isMiddle.push_back(1);
        }
      }
      if (ring.size() == corners.size()) continue;
      const std::size_t first = pieces.size();
      if (split[polygon] && corners.size() == 3) {
        // Four triangles: one at each corner and one of the middles.
        pieces.push_back({ring[0], ring[1], ring[5]});
        pieces.push_back({ring[1], ring[2], ring[3]});
        pieces.push_back({ring[3], ring[4], ring[5]});
        pieces.push_back({ring[1], ring[3], ring[5]});
      } else {
        fanFromMiddle(ring, isMiddle, pieces);
      }
      if (corners.size() == 3) {
        const std::array<int, 3> before{corners[0], corners[1], corners[2]};
        for (int corner = 0; corner < 3; ++corner) {
          m_mesh.setPolygonVertex(polygon, corner, pieces[first][corner]);
        }
        notePolygonMoved(polygon, before, pieces[first]);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first));
      } else {
        replaced.push_back(polygon);
      }
    }
    if (!replaced.empty()) {
      // Deleting renumbers the polygons after them: the mesh's own adjacency serves from here.
      m_mesh.deletePolygons(replaced);
      m_changedAt.clear();
      m_ownAdjacency = true;
    }
    for (const auto& piece : pieces) {
      const int added = m_mesh.addPolygon(piece);
      if (m_ownAdjacency) continue;
      for (const int corner : piece) changedAt(corner).push_back(added);
    }
    std::vector<int> added(m_mesh.getNumberOfVertices() - firstNew);
    std::iota(added.begin(), added.end(), firstNew);
    return added;
  }

  // A polygon with some split sides: triangles from the first middle to every side that does not
  // touch it, which keeps each triangle inside a convex polygon.
  static void fanFromMiddle(const std::vector<int>& ring, const std::vector<char>& isMiddle,
                            std::vector<std::array<int, 3>>& pieces) {
    const int n = static_cast<int>(ring.size());
    const int apex = static_cast<int>(std::ranges::find(isMiddle, 1) - isMiddle.begin());
    for (int k = 1; k + 1 < n; ++k) {
      pieces.push_back({ring[apex], ring[(apex + k) % n], ring[(apex + k + 1) % n]});
    }
  }

  // The polygons at a vertex of the moving mesh. It starts with the scan's polygons, whose
  // adjacency serves until the splits change it; they note here what they change, rather than
  // have the adjacency of the whole mesh built anew for each round.
  std::span<const int> polygonsAt(int vertex) const {
    if (m_ownAdjacency) return m_mesh.getVertexNeighbours(vertex);
    if (const auto found = m_changedAt.find(vertex); found != m_changedAt.end()) {
      return found->second;
    }
    if (vertex < m_scan.getNumberOfVertices()) return m_scan.getVertexNeighbours(vertex);
    return {};
  }

  std::vector<int>& changedAt(int vertex) {
    if (const auto found = m_changedAt.find(vertex); found != m_changedAt.end()) {
      return found->second;
    }
    const std::span<const int> polygons = polygonsAt(vertex);
    return m_changedAt.emplace(vertex, std::vector<int>(polygons.begin(), polygons.end()))
        .first->second;
  }

  // A triangle whose corners went from `before` to `after`.
  void notePolygonMoved(int polygon, const std::array<int, 3>& before,
                        const std::array<int, 3>& after) {
    if (m_ownAdjacency) return;
    for (const int corner : before) {
      if (std::ranges::find(after, corner) == after.end()) std::erase(changedAt(corner), polygon);
    }
    for (const int corner : after) {
      if (std::ranges::find(before, corner) == before.end()) changedAt(corner).push_back(polygon);
    }
  }

  const CFlatMesh& ownSurface() {
    prepareOffsetSurface(*m_own);
    return *m_own;
  }

  CFlatMesh& m_mesh;
  std::optional<CFlatMesh> m_own;
  const CFlatMesh& m_scan;  ///< As it was before it moved.
  double m_clearance;
  double m_farthest;
  FacetDistances m_distances;
  std::vector<Vec3d> m_normals;
  std::vector<Stand> m_stands;
  std::vector<Hold> m_state;
  std::vector<ScanSlit> m_slits;
  const OffsetReach* m_near;
  /// Where the splits changed the polygons at a vertex, or made it.
  std::unordered_map<int, std::vector<int>> m_changedAt;
  bool m_ownAdjacency = false;
};

}  // namespace

void prepareOffsetSurface(CFlatMesh& surface) {
  if (surface.getNumberOfVertices() == 0) {
    surface.buildDerivedData();
    return;
  }
  // The search structure does not depend on the normals: it is built beside them.
  auto search = std::async(std::launch::async, [&surface] { FacetDistances(surface, kExact); });
  surface.buildDerivedData();
  surface.getVertexNeighbours(0);
  search.get();
}

ScanOffset offsetKeepingClearance(CFlatMesh& mesh, double clearance,
                                  std::span<const CFlatMesh* const> bodies,
                                  const CFlatMesh* surface) {
  if (bodies.empty()) return offsetKeepingClearance(mesh, clearance, nullptr, surface);
  const OffsetReach reach(bodies);
  return offsetKeepingClearance(mesh, clearance, &reach, surface);
}

ScanOffset offsetKeepingClearance(CFlatMesh& mesh, double clearance, const OffsetReach* reach,
                                  const CFlatMesh* surface) {
  if (mesh.getNumberOfVertices() == 0) return {};
  return Offset(mesh, clearance, reach, surface).run();
}
