/*
 * Quarters triangles and quads in place. It first puts one new vertex on each edge, either halfway
 * along it or on a curve bent to the vertex normals, so that neighbours share it. Then it records
 * the middles of each polygon's sides, adds the smaller polygons and at last deletes the ones they
 * replace. Polygons of other sizes are not replaced.
 */
#include "kernel/mesh/flat_mesh.h"

namespace {

// The control points of a cubic that leaves both ends within their tangent planes.
std::array<Point3f, 4> makeEdgeCurve(const Point3f& p, const Vec3f& normalAtP, const Point3f& q,
                                     const Vec3f& normalAtQ) {
  const Vec3f chord = q - p;
  const auto handle = [&chord](const Vec3f& normal) {
    // The chord without its part along the normal lies in the tangent plane, and the handle is
    // 0.34 of the chord's length.
    return 0.34 * chord.length() * (chord - dot(chord, normal) * normal).normalized();
  };
  return {p, p + handle(normalAtP), q - handle(normalAtQ), q};
}

Point3f middleOfEdge(const CFlatMesh& mesh, const Mesh::CPolygonEdge& edge, bool flat) {
  const Point3f& p = mesh.getVertex(edge.from);
  const Point3f& q = mesh.getVertex(edge.to);
  if (flat) return interpolatePoint(0.5, p, q);
  const auto curve =
      makeEdgeCurve(p, mesh.getVertexNormal(edge.from), q, mesh.getVertexNormal(edge.to));
  // The cubic Bezier curve at its parameter 0.5, where the weights are 1, 3, 3 and 1 eighths.
  return (curve[0] + curve[3] + 3 * (curve[1] + curve[2])) / 8;
}

// `middles[k]` lies on the side that leaves corner k.
void addQuarters(CFlatMesh& mesh, int polygon, const std::array<int, 4>& middles) {
  const int size = mesh.getPolygonSize(polygon);
  const auto corner = [&](int k) { return mesh.getPolygonVertex(polygon, k); };
  if (size == 3) {
    for (int k = 0; k < 3; ++k) mesh.addPolygon({middles[(k + 2) % 3], corner(k), middles[k]});
    mesh.addPolygon({middles[2], middles[0], middles[1]});
    return;
  }
  // The middle of the Coons patch of the four sides.
  Point3d sum;
  // The weights add up to 4/2 - 4/4 = 1. For the unit square the middles give (1, 1) and the
  // corners (0.5, 0.5), which leaves (0.5, 0.5).
  for (int k = 0; k < 4; ++k) {
    sum += Point3d(mesh.getVertex(middles[k])) / 2 - Point3d(mesh.getVertex(corner(k))) / 4;
  }
  const int centre = mesh.addVertex(Point3f(sum));
  for (int k = 0; k < 4; ++k)
    mesh.addPolygon({corner(k), middles[k], centre, middles[(k + 3) % 4]});
}

}  // namespace

void CFlatMesh::subdivide(bool flat) {
  computePolygonEdges();
  if (!flat) buildDerivedData();
  // Filled at the index of an edge's first side, which is the one that findEdgeUnordered returns.
  std::vector<int> middleOf(polygonEdges().size());
  for (int first = 0; first < polygonEdges().count(); first += polygonEdges()[first].sideCount) {
    middleOf[first] = addVertex(middleOfEdge(*this, polygonEdges()[first], flat));
  }

  // All looked up beforehand, as the first new polygon drops the edges.
  std::vector<std::array<int, 4>> middles(getNumberOfPolygons());
  std::vector<int> replaced;
  for (const int size : {4, 3}) {
    for (int polygon = 0; polygon < getNumberOfPolygons(); ++polygon) {
      if (getPolygonSize(polygon) != size) continue;
      int* middle = middles[polygon].data();
      forEachSide(polygon, [&](int a, int b) { *middle++ = middleOf[findEdgeUnordered(a, b)]; });
      replaced.push_back(polygon);
    }
  }
  // The old polygons must outlast this loop, as addQuarters reads their corners by index.
  for (const int polygon : replaced) addQuarters(*this, polygon, middles[polygon]);
  deletePolygons(replaced, true);
  clearDerivedData();
}
