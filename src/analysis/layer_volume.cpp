/*
 * Measures the volume between two layers that share the triangles of one patch, and can close that
 * patch into a solid. `P`, `Q` and `d` hold the upper point, the lower point and the signed
 * distance for each patch vertex, so their indices must match the patch's. A triangle with one
 * sign at all corners is summed as a prism. One with mixed signs is split where its two layers
 * cross, and its pieces go to increase or decrease by the sign at their vertex.
 */
#include "analysis/layer_volume.h"

#include <array>
#include <limits>

#include "kernel/base/log.h"
#include "kernel/boolean/intersection.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

using Triangle = std::array<Point3f, 3>;

// The crossing of a mixed triangle splits it into the piece around the vertex that the two
// crossed faces share and a quadrilateral, cut by a diagonal. Per crossed face pair and deciding
// vertex, the prism of that piece; X1 lies on the lower face, X2 on the higher.
double crossedPiece(int f1, int f2, int vertex, const Triangle& P, const Triangle& Q,
                    const Point3f& X1, const Point3f& X2) {
  // Face i stands on the edge from vertex i to the next, so faces 0 and 1 share vertex 1, faces 0
  // and 2 share vertex 0, and faces 1 and 2 share vertex 2. X1 and X2 lie on both layers and so
  // appear in both triangles of a prism, which tapers to nothing there.
  if (f1 == 0 && f2 == 1) {
    if (vertex == 0) return prismVolume(P[0], X1, P[2], Q[0], X1, Q[2]);
    if (vertex == 1) return prismVolume(X1, P[1], X2, X1, Q[1], X2);
    return prismVolume(X1, X2, P[2], X2, X1, Q[2]);
  }
  if (f1 == 0 && f2 == 2) {
    if (vertex == 0) return prismVolume(P[0], X1, X2, Q[0], X1, X2);
    if (vertex == 1) return prismVolume(X1, P[1], X2, X1, Q[1], X2);
    return prismVolume(P[1], P[2], X2, Q[1], Q[2], X2);
  }
  if (vertex == 0) return prismVolume(P[0], P[1], X2, Q[0], Q[1], X2);
  if (vertex == 1) return prismVolume(P[1], X2, X1, Q[1], X2, X1);
  return prismVolume(P[2], X2, X1, Q[2], X2, X1);
}

void addCrossedTriangle(const Triangle& P, const Triangle& Q, const std::array<double, 3>& d,
                        LayerVolumes& sums) {
  const auto contact = intersectTriangles(P, Q);
  if (!contact || contact->coplanar) return;
  Point3f X1 = contact->start, X2 = contact->end;
  int f1 = classifyCrossingPoint(X1, P, Q);
  int f2 = classifyCrossingPoint(X2, P, Q);
  // Both ends on one face mean that the layers only touch along that side and do not cross inside,
  // so nothing is added.
  if (f1 == f2 && f1 >= 0) {
    logfile::sstream() << "sharing an edge or a vertex\n";
    return;
  }
  // `crossedPiece` knows only the pairs with the lower face first. The points are swapped along
  // with their faces to stay matched.
  if (f1 > f2) {
    std::swap(f1, f2);
    std::swap(X1, X2);
  }
  // After the swap `f1` is the lower of the two, so this one test catches either end lying on no
  // face.
  if (f1 < 0) return;
  for (int vertex = 0; vertex < 3; ++vertex) {
    const double piece = crossedPiece(f1, f2, vertex, P, Q, X1, X2);
    sums.total += piece;
    (d[vertex] >= 0 ? sums.increase : sums.decrease) += piece;
  }
}

}  // namespace

double tetrahedronVolume(const Point3f& a, const Point3f& b, const Point3f& c, const Point3f& d) {
  const float triple = dot(cross(b - d, c - d), a - d);
  // A sixth of the triple product, without its sign, so the order of the corners does not matter.
  // The origin with the three unit points gives 1/6.
  return std::abs(static_cast<double>(triple)) / 6.0;
}

double prismVolume(const Point3f& a0, const Point3f& a1, const Point3f& a2, const Point3f& b0,
                   const Point3f& b1, const Point3f& b2) {
  // Three tetrahedra fill the prism. A right prism of height 1 on a triangle of area 0.5 gives 3 ×
  // 1/6 = 0.5. Corners that coincide just make some of them flat, which is what lets the tapered
  // pieces use this too.
  return tetrahedronVolume(a1, b1, b0, a2) + tetrahedronVolume(b0, b1, b2, a2) +
         tetrahedronVolume(a0, a1, a2, b0);
}

double pointSegmentDistanceSquared(const Point3f& a, const Point3f& b, const Point3f& x,
                                   double* t) {
  const Vec3f ab = b - a, ax = x - a;
  const double length = ab.squaredLength();
  if (length < 2.2e-16) {
    if (t) *t = 0;
    return ax.squaredLength();
  }
  const double at = dot(ab, ax) / length;
  // Handed out before it is limited to the segment: a value below 0 or above 1 tells the caller
  // that x lies beyond an end.
  if (t) *t = at;
  if (at < 0) return ax.squaredLength();
  if (at > 1) return (x - b).squaredLength();
  // For a = (0, 0, 0), b = (4, 0, 0) and x = (1, 3, 0), t is 4 / 16 = 0.25 and the squared
  // distance is 144 / 16 = 9.
  return cross(ax, ab).squaredLength() / length;
}

int classifyCrossingPoint(const Point3f& x, std::span<const Point3f, 3> a,
                          std::span<const Point3f, 3> b, double* t) {
  int face = -1;
  double best = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i) {
    const int next = (i + 1) % 3;
    double ta = 0, tb = 0;
    const double da = pointSegmentDistanceSquared(a[i], a[next], x, &ta);
    const double db = pointSegmentDistanceSquared(b[i], b[next], x, &tb);
    // The point must project inside the edge on both triangles, and the smallest sum of the two
    // squared distances wins. On a tie, as at a vertex shared by two edges, the lower face stays.
    // When no face fits, the result is -1 and `t` is left untouched.
    if (ta < 0 || ta > 1 || tb < 0 || tb > 1 || da + db >= best) continue;
    best = da + db;
    face = i;
    if (t) *t = ta;
  }
  return face;
}

LayerVolumes accumulateLayerVolume(const CFlatMesh& patch, std::span<const Point3f> P,
                                   std::span<const Point3f> Q, std::span<const double> d) {
  LayerVolumes sums;
  for (int polygon = 0; polygon < patch.getNumberOfPolygons(); ++polygon) {
    if (patch.getPolygonSize(polygon) < 3) continue;
    std::array<int, 3> at{};
    for (int corner = 0; corner < 3; ++corner) at[corner] = patch.getPolygonVertex(polygon, corner);
    const Triangle top{P[at[0]], P[at[1]], P[at[2]]};
    const Triangle bottom{Q[at[0]], Q[at[1]], Q[at[2]]};
    const std::array<double, 3> distances{d[at[0]], d[at[1]], d[at[2]]};
    int side = 0;
    // A distance of 0 counts as positive. Three corners sum to 3 or -3 when they agree and to 1 or
    // -1 when they do not.
    for (const double distance : distances) side += distance >= 0 ? 1 : -1;
    if (side == 3 || side == -3) {
      const double volume = prismVolume(top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
      const double area = patch.getPolygonArea(polygon);
      sums.total += volume;
      (side == 3 ? sums.increase : sums.decrease) += volume;
      (side == 3 ? sums.increaseArea : sums.decreaseArea) += area;
    } else {
      // Crossed triangles add to the volumes only; the two areas come from triangles with one
      // sign.
      addCrossedTriangle(top, bottom, distances, sums);
    }
  }
  return sums;
}

void closeLayer(CFlatMesh& patch, std::span<const Point3f> Q) {
  // Taken before the walls are added, so that the loop below copies the patch's own triangles and
  // not the walls.
  const int ownPolygons = patch.getNumberOfPolygons();
  std::vector<std::pair<int, int>> rim;
  const auto& edges = patch.polygonEdges();
  // The rim is copied first because adding polygons changes the mesh whose edges are being read.
  for (const int edge : patch.boundaryEdges()) rim.emplace_back(edges[edge].from, edges[edge].to);
  for (const auto& [u, v] : rim) {
    const int lowU = patch.addVertex(Q[u]);
    const int lowV = patch.addVertex(Q[v]);
    // The wall runs from v to u, against the rim edge, and its second triangle shares the diagonal
    // from v to `lowU`.
    patch.addPolygon({v, u, lowU});
    patch.addPolygon({lowU, lowV, v});
  }
  for (int polygon = 0; polygon < ownPolygons; ++polygon) {
    const int j0 = patch.getPolygonVertex(polygon, 0), j1 = patch.getPolygonVertex(polygon, 1),
              j2 = patch.getPolygonVertex(polygon, 2);
    const int q2 = patch.addVertex(Q[j2]), q1 = patch.addVertex(Q[j1]), q0 = patch.addVertex(Q[j0]);
    // The corners are taken in reverse, so that the lower layer faces the opposite way to the
    // patch above it.
    patch.addPolygon({q2, q1, q0});
  }
  // Walls and lower triangles each added their own copies of the points of `Q`. Merging the copies
  // joins them into one connected surface.
  patch.mergeDuplicateVertices(1e-8);
}
