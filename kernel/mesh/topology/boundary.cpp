/*
 * Describes the rim of a mesh, its creases and the angles on its surface, all from the sides in
 * polygonEdges(). The boundary sides at a vertex yield its outward frame, the direction of the rim
 * and the angle there, while chainBoundaryEdges joins open sides into loops. Where there is no
 * answer, the optional results are empty and the angles are -1.
 */
#include <numbers>

#include "kernel/mesh/base_mesh.h"
#include "kernel/mesh/geometry/triangle.h"
#include "kernel/mesh/topology/edge_chains.h"

namespace Mesh {
namespace {

using std::numbers::pi;

// Compares the absolute cosine, so neighbours that face opposite ways count as flat. For 30
// degrees the bound is 0.866: normals 45 degrees apart give 0.707 and the edge stays, while 170
// degrees give 0.985 and it goes.
EdgeList sharpEdges(const CBaseMesh& mesh, double degrees) {
  const double leastCosine = std::cos(degrees * pi / 180);
  EdgeList edges = mesh.getUniqueEdges();
  std::erase_if(edges, [&](const CPolygonEdge& edge) {
    return edge.isBoundary() || std::abs(dot(mesh.getPolygonNormal(edge.polygon),
                                             mesh.getPolygonNormal(edge.opposite))) >= leastCosine;
  });
  return edges;
}

EdgeList boundarySidesAt(const CBaseMesh& mesh, int vertex) {
  EdgeList sides;
  for (const int edge : mesh.getVertexEdges(vertex)) {
    if (mesh.polygonEdges()[edge].isBoundary()) sides.push_back(mesh.polygonEdges()[edge]);
  }
  return sides;
}

}  // namespace

// The values are indices into polygonEdges(), ascending, and mean nothing once that list has
// changed.
std::span<const int> CBaseMesh::boundaryEdges() const {
  return m_boundaryEdges.get([this] {
    const EdgeList& edges = polygonEdges();
    std::vector<int> indices;
    for (int edge = 0; edge < edges.count(); ++edge) {
      if (edges[edge].isBoundary()) indices.push_back(edge);
    }
    return indices;
  });
}

bool CBaseMesh::isBoundaryVertex(int vertex) const {
  return !boundarySidesAt(*this, vertex).empty();
}

MK::List<EdgeList> CBaseMesh::getBoundaryLoops(double creaseAngle) const {
  // An angle of zero or more gives a single list of sharp edges in edge order, not chained into
  // loops.
  if (creaseAngle >= 0) return MK::List<EdgeList>(1, sharpEdges(*this, creaseAngle));
  EdgeList open;
  // Takes the sides of edges with three or more polygons too, not just those with one.
  std::ranges::copy_if(polygonEdges(), std::back_inserter(open),
                       [](const CPolygonEdge& side) { return side.sideCount != 2; });
  return chainBoundaryEdges(std::move(open), *this);
}

// Not by counting loops: a rim between polygons that run against each other forms none.
bool CBaseMesh::isClosed() const {
  // A mesh without sides counts as closed, as all_of holds for an empty list.
  return std::ranges::all_of(polygonEdges(),
                             [](const CPolygonEdge& side) { return side.sideCount == 2; });
}

MK::List<MK::List<int>> CBaseMesh::getBoundaryLoopVertices() const {
  MK::List<MK::List<int>> loops;
  std::vector<double> lengths;
  for (const EdgeList& sides : getBoundaryLoops()) {
    // Skipped before either list grows, so that lengths[i] stays the length of loops[i].
    if (sides.count() < 3) continue;
    MK::List<int>& loop = loops.emplace_back();
    double& length = lengths.emplace_back();
    for (const CPolygonEdge& side : sides) {
      loop.push_back(side.to);
      length += getEdgeLength(side);
    }
    // The loop runs against the polygons' sides: 1-2, 2-3, 3-1 collect 2, 3, 1 and come out as 1,
    // 3, 2.
    std::ranges::reverse(loop);
  }
  // Brings the longest loop to the front by a swap, so the former first one takes its place.
  if (!loops.empty()) loops[0].swap(loops[std::ranges::max_element(lengths) - lengths.begin()]);
  return loops;
}

std::optional<Vec3f> CBaseMesh::getBoundaryEdgeVector(const CPolygonEdge& edge) const {
  if (!edge.isBoundary()) return std::nullopt;
  return getVertex(edge.to) - getVertex(edge.from);
}

std::optional<BoundaryFrame> CBaseMesh::getOutwardDirection(const CPolygonEdge& edge) const {
  const auto along = getBoundaryEdgeVector(edge);
  if (!along) return std::nullopt;
  const Vec3f normal = getPolygonNormal(edge.polygon);
  // A polygon without area has no usable normal to build a frame from.
  if (normal.squaredLength() < 1e-10) return std::nullopt;
  // Points away from the polygon: a side along +x with the normal +z gives -y, and the polygon
  // lies towards +y.
  return BoundaryFrame{cross(*along, normal).normalized(), normal};
}

std::optional<BoundaryFrame> CBaseMesh::getOutwardDirection(int a, int b) const {
  const int edge = findEdgeUnordered(a, b);
  return edge < 0 ? std::nullopt : getOutwardDirection(polygonEdges()[edge]);
}

std::optional<BoundaryFrame> CBaseMesh::getOutwardDirectionAtVertex(int vertex) const {
  BoundaryFrame sum;
  bool found = false;
  for (const CPolygonEdge& side : boundarySidesAt(*this, vertex)) {
    const auto frame = getOutwardDirection(side);
    if (!frame) continue;
    sum.direction += frame->direction;
    sum.normal += frame->normal;
    found = true;
  }
  if (!found) return std::nullopt;
  const Vec3f normal = sum.normal.normalized();
  // The summed direction may lean out of the plane of the summed normal, so that part is removed
  // to keep the two perpendicular.
  return BoundaryFrame{(sum.direction - dot(sum.direction, normal) * normal).normalized(), normal};
}

std::optional<Vec3f> CBaseMesh::getBoundaryDirection(int vertex) const {
  const EdgeList sides = boundarySidesAt(*this, vertex);
  if (sides.empty()) return std::nullopt;
  Vec3f sum;
  // The vectors are not normalised first, so longer sides weigh more: (2, 0, 0) and (0, 1, 0) give
  // the direction of (2, 1, 0). The dereference holds because boundarySidesAt returns boundary
  // sides only.
  for (const CPolygonEdge& side : sides) sum += *getBoundaryEdgeVector(side);
  return sum.normalized();
}

double CBaseMesh::getBoundaryVertexAngle(int vertex) const {
  const EdgeList sides = boundarySidesAt(*this, vertex);
  // Needs one side that ends here and one that starts here. If several rims meet at the vertex,
  // the first of each kind counts.
  const auto arriving = std::ranges::find(sides, vertex, &CPolygonEdge::to);
  const auto leaving = std::ranges::find(sides, vertex, &CPolygonEdge::from);
  if (arriving == sides.end() || leaving == sides.end()) return -1;
  const Point3f& before = getVertex(arriving->from);
  const Point3f& here = getVertex(vertex);
  const Point3f& after = getVertex(leaving->to);
  const Vec3f normal = getPolygonNormal(arriving->polygon) + getPolygonNormal(leaving->polygon);
  const double angle = turningAngle(before, here, after);
  // A corner triangle that faces against its polygons takes the rest of the full turn, so pi/2
  // becomes 3 pi/2.
  return dot(triangleNormal(before, here, after), normal) < 0 ? 2 * pi - angle : angle;
}

double CBaseMesh::getSurfaceTurnAngle(int a, int b, int c, const Vec3f* normal) const {
  const auto turnAxis = getTriangleNormal(a, b, c);
  const int polygon = normal ? -1 : findPolygonWithSide(a, b);
  if (!turnAxis || (!normal && polygon < 0)) return -1;
  const double angle = turningAngle(getVertex(a), getVertex(b), getVertex(c));
  // An angle of pi/2 gives 3 pi/2 where the triangle a, b, c faces along the normal, and pi/2
  // where it faces against it.
  return dot(normal ? *normal : getPolygonNormal(polygon), *turnAxis) < 0 ? pi - angle : pi + angle;
}

}  // namespace Mesh
