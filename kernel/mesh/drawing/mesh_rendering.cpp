/*
 * Draws a flat mesh on a canvas as a set of flags asks, and works out the per-polygon values that
 * colour it. Both measures take the same path: a signed number for each polygon, `compress` to
 * bring the numbers into [-1, 1], then two quantiles as the ends of the colour range.
 * `edgeMeasure` fills the caller's `values` on demand inside `renderMesh`, while
 * `computeCurvatureMeasure` returns values that can be handed to it. Canvas state carries over
 * from one drawing step to the next, so their order matters.
 */
#include "kernel/mesh/drawing/mesh_rendering.h"

#include <cmath>

#include "kernel/base/log.h"
#include "kernel/base/stopwatch.h"
#include "kernel/base/vector.h"
#include "kernel/mesh/flat_mesh.h"

namespace Mesh {
namespace {

constexpr Colour kWhite{1, 1, 1};
constexpr Colour kBoundaryRed{1, 0, 0};
constexpr Colour kNonManifoldMagenta{1, 0, 1};

/// sign(x) (|x| / largest)^0.2, the largest magnitude at least 1e-16.
void compress(MK::List<float>& values) {
  // The floor keeps a list of zeros from dividing by zero; it stays all zeros.
  double largest = 1e-16;
  for (const float value : values)
    largest = std::max(largest, std::abs(static_cast<double>(value)));
  for (float& value : values) {
    const double scaled = std::pow(std::abs(value) / largest, 0.2);
    // The magnitude is raised and the sign put back after, since a negative base with a fractional
    // exponent gives NaN. The power lifts small values: from 1 and -32 the results are (1/32)^0.2
    // = 0.5 and -1.
    value = static_cast<float>(value < 0 ? -scaled : scaled);
  }
}

double quantileOf(const MK::List<float>& values, double fraction) {
  return Vector(values.data(), values.count()).quantile(fraction);
}

void drawShaded(const CFlatMesh& mesh, Canvas& canvas) {
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const std::span<const int> corners = mesh.getPolygonVertices(polygon);
    canvas.begin(corners.size() == 4  ? Canvas::Primitive::Quads
                 : corners.size() > 4 ? Canvas::Primitive::Polygon
                                      : Canvas::Primitive::Triangles);
    for (const int vertex : corners) {
      const Vec3f normal = mesh.getVertexNormal(vertex);
      if (normal.squaredLength() == 0) continue;
      canvas.normal(normal);
      canvas.vertex(mesh.getVertex(vertex));
    }
    canvas.end();
  }
}

void drawVertexNormals(const CFlatMesh& mesh, Canvas& canvas) {
  canvas.setPointSize(1);
  canvas.setColour(kWhite);
  // The root mean square edge length keeps the lines in proportion to the mesh, whatever its
  // units. It multiplies the stored normal as it is, so a zero normal gives a line of no length.
  const double length = mesh.getEdgeLengthStatistics().rms();
  logfile::diagnostics() << "drawing VertexNormals with len = " << length << '\n';
  canvas.begin(Canvas::Primitive::Lines);
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    const Point3f& at = mesh.getVertex(vertex);
    canvas.vertex(at);
    canvas.vertex(at + static_cast<float>(length) * mesh.getVertexNormal(vertex));
  }
  canvas.end();
}

void drawEdges(const CFlatMesh& mesh, Canvas& canvas) {
  canvas.setLighting(false);
  // Without the depth test, edges hidden behind other polygons show through as well.
  canvas.setDepthTest(false);
  const auto drawWhere = [&](const Colour& colour, auto chosen) {
    canvas.setColour(colour);
    canvas.begin(Canvas::Primitive::Lines);
    for (const CPolygonEdge& edge : mesh.polygonEdges()) {
      if (!chosen(edge)) continue;
      canvas.vertex(mesh.getVertex(edge.from));
      canvas.vertex(mesh.getVertex(edge.to));
    }
    canvas.end();
  };
  drawWhere(kBoundaryRed, [](const CPolygonEdge& edge) { return edge.isBoundary(); });
  drawWhere(kNonManifoldMagenta, [](const CPolygonEdge& edge) { return edge.sideCount > 2; });
}

/// Per polygon the strongest turn of the normals across its edges, against the distance of the
/// centroids.
PolygonValues edgeMeasure(const CFlatMesh& mesh) {
  PolygonValues values;
  const int count = mesh.getNumberOfPolygons();
  values.values.assign(count, 0);
  // Gathered once per polygon, because the loop over the edges needs them again for each
  // neighbour.
  std::vector<Vec3f> normals(count);
  std::vector<Point3f> centroids(count);
  for (int polygon = 0; polygon < count; ++polygon) {
    normals[polygon] = mesh.getPolygonNormal(polygon);
    centroids[polygon] = mesh.getPolygonCentroid(polygon);
  }
  for (const CPolygonEdge& edge : mesh.polygonEdges()) {
    // Each inner edge is listed from both sides; it counts once.
    if (edge.isBoundary() || edge.polygon > edge.opposite) continue;
    const int l = edge.polygon;
    const int r = edge.opposite;
    const Vec3f between = centroids[r] - centroids[l];
    // The part of the normals' difference that lies along the line between the centroids: positive
    // where the normals spread apart, negative where they lean together. Swapping l and r flips
    // both factors, so the sign does not depend on which side is taken. With centroids 2 apart
    // along x and normals whose x parts are -0.5 and 0.5, it is 2 * 1 / 2 = 1. Coinciding
    // centroids give 0 through the floor.
    const float v = dot(between, normals[r] - normals[l]) / std::max(between.length(), 1e-30f);
    for (const int polygon : {l, r}) {
      float& value = values.values[polygon];
      // Keeps the value of largest magnitude together with its sign. A polygon with no inner edge
      // stays at 0.
      if (value == 0 || std::abs(v) > std::abs(value)) value = v;
    }
  }
  // Must come before the quantiles, so that `low` and `high` are on the same scale as the values
  // they are compared with.
  compress(values.values);
  values.low = quantileOf(values.values, 0.1);
  values.high = quantileOf(values.values, 0.9);
  // `minmax` needs at least one element, and a mesh without polygons gives none.
  if (!values.values.empty()) {
    const auto [least, largest] = std::ranges::minmax(values.values);
    logfile::diagnostics() << "Extreme Range=" << least << " to " << largest
                           << "dMin=" << values.low << " dMax=" << values.high << '\n';
  }
  return values;
}

void drawColoured(const CFlatMesh& mesh, Canvas& canvas, const PolygonValues& values) {
  canvas.setDepthTest(true);
  canvas.setLighting(false);
  const StopUhr timer(true, "render colored polygons");
  const auto corners = [&](int polygon) {
    Colour colour;
    if (getPolygonValueColour(mesh, values, polygon, colour)) canvas.setColour(colour);
    for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner)
      canvas.vertex(mesh.getPolygonVertexPoint(polygon, corner));
  };
  // A batch holds one kind of primitive, so triangles and quads each get their own pass over the
  // mesh. Larger polygons follow below, one batch apiece.
  for (const int size : {3, 4}) {
    canvas.begin(size == 3 ? Canvas::Primitive::Triangles : Canvas::Primitive::Quads);
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
      if (mesh.getPolygonSize(polygon) == size) corners(polygon);
    }
    canvas.end();
  }
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    if (mesh.getPolygonSize(polygon) <= 4) continue;
    canvas.begin(Canvas::Primitive::Polygon);
    corners(polygon);
    canvas.end();
  }
}

/// The signed ratio of the normals' triangle to the geometric one, on a log scale.
float bendOf(const CFlatMesh& mesh, int polygon) {
  const std::span<const int> c = mesh.getPolygonVertices(polygon);
  if (c.size() != 3 && c.size() != 4) return 0;
  const auto p = [&](int k) { return Vec3d(Point3d(mesh.getVertex(c[k]))); };
  const auto n = [&](int k) { return Vec3d(Point3d(mesh.getVertexNormal(c[k]).normalized())); };
  Vec3d g = cross(p(1) - p(0), p(2) - p(0));
  Vec3d m = cross(n(1) - n(0), n(2) - n(0));
  double geometric = g.length() / 2;
  double normal = m.length() / 2;
  // A quad counts as two triangles split along the diagonal from corner 0 to corner 2: corners 0,
  // 1, 2 above and 2, 3, 0 here. The areas add up on both sides of the ratio.
  if (c.size() == 4) {
    g = cross(p(3) - p(2), p(0) - p(2));
    m = cross(n(3) - n(2), n(0) - n(2));
    geometric += g.length() / 2;
    normal += m.length() / 2;
  }
  // The two cross products point the same way when the normals' triangle runs round in the same
  // sense as the corners, as on a dome or a bowl, and opposite ways on a saddle.
  const double sign = dot(m, g) >= 0 ? 1 : -1;
  const double r = sign * normal / std::max(geometric, 1e-12);
  // Adding 1 keeps the argument at 1 or more and maps 0 to 0, evenly for both signs: 3 becomes log
  // 4, about 1.39, and -3 becomes about -1.39.
  return static_cast<float>(r >= 0 ? std::log(1 + r) : -std::log(1 - r));
}

}  // namespace

void renderMesh(const CFlatMesh& mesh, Canvas& canvas, int flags, PolygonValues& values,
                const VertexCurvaturePrinter& printCurvatures) {
  // Masking both bits tests in one step that shading is set and the edge measure is not: 0x18 &
  // 0x88 is 0x8 and shades, 0x88 & 0x88 is not 0x8 and does not.
  if ((flags & (kRenderShaded | kRenderEdgeMeasure)) == kRenderShaded &&
      !hasPolygonValues(mesh, values))
    drawShaded(mesh, canvas);
  if (flags & kRenderVertexNormals) drawVertexNormals(mesh, canvas);
  if (flags & kRenderEdges) drawEdges(mesh, canvas);
  if (flags & kRenderEdgeMeasure) {
    canvas.setLighting(false);
    canvas.setDepthTest(false);
    // The result stays with the caller, so the next call finds it and skips the work. The test
    // compares counts alone: after vertices move, the old values remain in use until the caller
    // empties them.
    if (!hasPolygonValues(mesh, values)) values = edgeMeasure(mesh);
  }
  // Asked again because the step above may just have filled `values`. No flag is needed for this
  // part.
  if (hasPolygonValues(mesh, values)) drawColoured(mesh, canvas, values);
  if (flags & kRenderPatchCurvature) {
    if (printCurvatures) {
      printCurvatures(mesh);
    } else {
      logfile::diagnostics() << "no vertex curvatures: nothing here fits surfaces to the mesh\n";
    }
  }
}

PolygonValues computeCurvatureMeasure(const CFlatMesh& mesh, MK::List<float>* measures) {
  MK::List<float> bends;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon)
    bends.push_back(bendOf(mesh, polygon));
  compress(bends);
  PolygonValues values;
  // The colours follow the magnitude, so a dome and a saddle that bend equally look alike; the
  // signs survive only in `bends`.
  for (const float bend : bends) values.values.push_back(std::abs(bend));
  const double q1 = quantileOf(values.values, 0.1);
  // The upper end is the median, so about half the polygons lie at or above it. Values reach at
  // most 1, so the limit of ten times `high` can leave a polygon uncoloured only when the median
  // is below 0.1.
  const double q2 = quantileOf(values.values, 0.5);
  values.low = std::min(std::abs(q1), std::abs(q2));
  values.high = std::max(std::abs(q1), std::abs(q2));
  if (!bends.empty()) {
    const auto [least, largest] = std::ranges::minmax(values.values);
    logfile::diagnostics() << "quantile=[" << q1 << ' ' << q2 << "]MinMax[" << least << ' '
                           << largest << "]\n";
  }
  // Moving empties the list for further use here, so this comes after the last look at `bends`.
  if (measures) *measures = std::move(bends);
  return values;
}

}  // namespace Mesh
