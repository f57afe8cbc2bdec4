/*
 * Turns the contours of a point cloud into curves, the curves into narrow bands, and the bands
 * into a closed mesh of which the largest piece is kept. A second path lofts one open surface
 * through the same curves, and a separate measure finds the longest chord of a mesh. Contours that
 * give no curve are passed over rather than ending the build. The strips and sections handed to
 * the kernel are plain pointers, so the vectors that own the curves must live until those calls
 * return.
 */
#include "analysis/design_volume.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/iso_curve_volume.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

using Curve = std::unique_ptr<iTorv::NurbsSurf>;

// The offset of the field's outer level from the contours, and the factor on it within which
// curves that nearly touch are pulled together: 1.4 mm.
constexpr double kFieldOffset = 0.1;
constexpr double kJoinFactor = 7.0;
constexpr double kBandHalfWidth = 0.1;

QString tr(const char* text) { return QCoreApplication::translate("DesignVolume", text); }

std::vector<Point3d> nodesOf(const oxaPointCloud::pointsInPlane& plane) {
  std::vector<Point3d> nodes;
  for (int i = 0; i < plane.getNodeCount(); ++i) nodes.push_back(plane.getNodePosition(i));
  return nodes;
}

// At i = 0 the node before is the last one, so the closing edge counts even for an open contour.
double closedPerimeter(const std::vector<Point3d>& nodes) {
  double length = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    length += (nodes[i] - nodes[(i + nodes.size() - 1) % nodes.size()]).length();
  return length;
}

// Twice the area that the nodes enclose about `axis`, positive when they run anticlockwise.
double turningArea(const std::vector<Point3d>& nodes, const Point3d& axis) {
  Vector a(axis);
  // Without a usable axis there is no sense of turning. The 0 makes `buildContourCurve` leave the
  // nodes in their order.
  if (a.norm() < 2.2e-16) return 0;
  a = a.normalized();
  // The helper axis must not be nearly parallel to `a`, or the cross product would shrink towards
  // zero and could not be normalised. A normal along x therefore takes y instead.
  Vector e1 =
      std::abs(a[0]) < 0.9 ? cross(a, Vector(1.0, 0.0, 0.0)) : cross(a, Vector(0.0, 1.0, 0.0));
  e1 = e1.normalized();
  const Vector e2 = cross(a, e1);
  double area = 0;
  const Vector o(nodes.front());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Vector p = Vector(nodes[i]) - o, q = Vector(nodes[(i + 1) % nodes.size()]) - o;
    // The shoelace sum in the plane of e1 and e2, which with `a` form a right-handed frame. A unit
    // square drawn anticlockwise gives 0 + 1 + 1 + 0 = 2, and -2 when drawn the other way.
    area += dot(p, e1) * dot(q, e2) - dot(q, e1) * dot(p, e2);
  }
  return area;
}

Curve interpolateNodes(const std::vector<Point3d>& nodes, int degree, bool closed) {
  if (nodes.size() < 2) return nullptr;
  CDataPointList points;
  for (const Point3d& node : nodes) points.append(CDataPoint(Vector(node), Vector(0.0, 0.0)));
  const int n = static_cast<int>(nodes.size());
  // A curve through n nodes can have degree n - 1 at most: a cubic asked for through 3 nodes
  // becomes a quadratic, and through 2 nodes a straight line.
  const int used = degree < 1 ? 1 : std::min(degree, n - 1);
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, used, true, closed);
}

double lengthOf(const iTorv::NurbsSurf& curve) { return approximateArcLength(curve, 20, false); }

Curve polygonFallback(const std::vector<Point3d>& nodes, bool closed) {
  // Two nodes give no polygon worth smoothing, so a contour of 2 nodes whose first curve fails
  // ends without a curve.
  if (nodes.size() < 3) return nullptr;
  const Curve polygon = interpolateNodes(nodes, 1, closed);
  return polygon ? reInterpolate(*polygon, 0.025, 3, false) : nullptr;
}

// Divides by the node count, so the list must not be empty. `buildContourSurface` has turned away
// contours below 2 nodes before it calls this.
Vector centroidOf(const std::vector<Point3d>& nodes) {
  Vector sum(0.0, 0.0, 0.0);
  for (const Point3d& node : nodes) sum += Vector(node);
  return sum * (1.0 / static_cast<double>(nodes.size()));
}

Point3f toFloat(const Vector& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

}  // namespace

Curve buildContourCurve(const oxaPointCloud::pointsInPlane& plane) {
  std::vector<Point3d> nodes = nodesOf(plane);
  if (nodes.size() < 2) return nullptr;
  const double perimeter = closedPerimeter(nodes);
  const bool closed = plane.isClosed();
  // Clockwise about the normal: the orientation that the band's outer side is built from.
  if (turningArea(nodes, plane.normal) > 0) std::ranges::reverse(nodes);
  Curve curve = interpolateNodes(nodes, 3, closed);
  if (!curve) return polygonFallback(nodes, closed);
  // The nodes' closed perimeter is the yardstick: with a perimeter of 30 mm, a curve longer than
  // 60 mm is taken to have swung out between its nodes.
  if (lengthOf(*curve) * 0.5 > perimeter) {
    // The cubic swings: what it was fitted to goes to the debug folder while logging is on.
    const Curve polygon = interpolateNodes(nodes, 1, closed);
    logfile::dumpGeometry("ipl-failed-stage1.out", polygon.get());
    return polygonFallback(nodes, closed);
  }
  // The smoother curve is a bonus. If it cannot be made, or is itself more than twice the
  // perimeter, the cubic stays.
  if (Curve smoother = reInterpolate(*curve, 0.001, 3, false)) {
    if (lengthOf(*smoother) * 0.5 <= perimeter) curve = std::move(smoother);
  }
  if (lengthOf(*curve) * 0.5 > perimeter) return polygonFallback(nodes, closed);
  return curve;
}

Curve buildContourSurface(const oxaPointCloud::pointsInPlane& plane) {
  if (plane.getNodeCount() < 2) return nullptr;
  const Curve curve = buildContourCurve(plane);
  if (!curve) return nullptr;
  Curve band = extrudeCurveBand(curve.get(), Vector(plane.normal).normalized(), -kBandHalfWidth,
                                kBandHalfWidth);
  if (!band) return nullptr;
  // The field takes the band's normal for the way out: make sure that it points away from the
  // contour's middle, whichever way the nodes were drawn.
  const double u = 0.5 * (band->getStartU() + band->getEndU());
  const double v = 0.5 * (band->getStartV() + band->getEndV());
  // The middle of the band lies on one side of the contour, so the vector from the centroid to it
  // serves as the way out there. Reversing u turns the normal round without moving the band.
  const Vector outward = band->pointAt(u, v) - centroidOf(nodesOf(plane));
  if (dot(band->getNormal(u, v), outward) < 0) band->reverseDir(kDirU);
  return band;
}

Curve loftSurface(const oxaPointCloud& cloud) {
  std::vector<Curve> curves;
  std::vector<const iTorv::NurbsSurf*> sections;
  for (const oxaPointCloud::pointsInPlane& plane : cloud.planes()) {
    if (plane.getNodeCount() < 2) continue;
    if (Curve curve = buildContourCurve(plane)) {
      // `sections` borrows the curve that `curves` owns. Moving the owner into the vector leaves
      // the curve itself where it is, so the pointer stays good.
      sections.push_back(curve.get());
      curves.push_back(std::move(curve));
    }
  }
  if (sections.size() < 2) return nullptr;
  Curve surface = interpolCurves(sections);
  // The interpolation runs across the sections in v. Callers expect u in that direction, hence the
  // swap.
  if (surface) surface->swapUV();
  return surface;
}

DesignVolumeBuild buildDesignVolume(const oxaPointCloud& cloud, bool preview) {
  DesignVolumeBuild build;
  std::vector<Curve> bands;
  std::vector<iTorv::NurbsSurf*> strips;
  for (const oxaPointCloud::pointsInPlane& plane : cloud.planes()) {
    if (Curve band = buildContourSurface(plane)) {
      strips.push_back(band.get());
      bands.push_back(std::move(band));
    } else {
      // Only the node count is noted and the build goes on, so a caller can tell the user which
      // contours had no effect.
      build.contoursWithoutCurve.push_back(plane.getNodeCount());
    }
  }
  if (strips.empty()) {
    build.failure =
        tr("The volume has no contour to be built from: draw contours with Shift in "
           "the slice views first.");
    return build;
  }
  std::unique_ptr<CFlatMesh> whole = meshFromIsoCurves(strips, preview, kFieldOffset, kJoinFactor);
  if (!whole || whole->getNumberOfPolygons() == 0) {
    build.failure =
        tr("No closed surface passes through these contours. Draw more contours across "
           "the volume, or contours that do not cross each other.");
    return build;
  }
  std::vector<std::unique_ptr<CFlatMesh>> pieces = whole->splitIntoComponents();
  // When the split returns nothing, the whole mesh stands as the only piece. `whole` is empty
  // after this line.
  if (pieces.empty()) pieces.push_back(std::move(whole));
  double total = 0;
  // One past the last index means that no piece has been chosen yet.
  std::size_t chosen = pieces.size();
  double largest = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const double volume = std::abs(meshVolume(*pieces[i]));
    total += volume;
    // Starting from 0 with a strict comparison, a piece without volume is never chosen, and of two
    // equal pieces the earlier wins.
    if (volume > largest) {
      largest = volume;
      chosen = i;
    }
  }
  if (chosen == pieces.size()) {
    build.failure = tr("The surface through these contours encloses no volume.");
    return build;
  }
  build.volume = largest;
  // Pieces of 5, 120 and 3 mm³ give a volume of 120, 2 ignored regions and an ignored volume of 8.
  build.ignoredRegions = static_cast<int>(pieces.size()) - 1;
  build.ignoredVolume = total - largest;
  build.mesh = std::move(pieces[chosen]);
  return build;
}

double computeLongestDiameter(const Mesh::CBaseMesh& mesh) {
  // Stays at this large negative value until a chord is found, which is how a caller recognises
  // that there was none.
  double longest = -std::numeric_limits<float>::max();
  const int count = mesh.getNumberOfVertices();
  if (count == 0) return longest;
  Vector centroid(0.0, 0.0, 0.0);
  for (const Point3f& vertex : mesh.vertices()) centroid += Vector(Point3d(vertex));
  const Point3f centre = toFloat(centroid * (1.0 / count));
  const auto chordAlong = [&](double elevation, double azimuth) {
    const Vec3f direction(static_cast<float>(std::cos(elevation) * std::cos(azimuth)),
                          static_cast<float>(std::cos(elevation) * std::sin(azimuth)),
                          static_cast<float>(std::sin(elevation)));
    const Mesh::HitList hits = mesh.findLineHits(centre, direction);
    if (hits.count() < 2) return;
    // The hits with the lowest and highest `signedT` are the outermost ones, so the chord spans
    // the line from end to end even where it leaves the mesh and enters it again.
    const auto [first, last] = std::ranges::minmax_element(
        hits, [](const Mesh::CBaseHitInfo& a, const Mesh::CBaseHitInfo& b) {
          return a.signedT < b.signedT;
        });
    longest =
        std::max(longest, static_cast<double>((last->position() - first->position()).length()));
  };
  // Rings of 4.5° in elevation, with 72 azimuths of 5° each between the poles.
  constexpr double kDegree = std::numbers::pi / 180;
  for (int ring = 0; ring <= 40; ++ring) {
    const double elevation = (-90 + ring * 4.5) * kDegree;
    // At the poles every azimuth gives the same direction, so one is enough. The 39 rings between
    // them give 39 × 72 = 2,808, and the poles make it 2,810.
    const int directions = ring == 0 || ring == 40 ? 1 : 72;
    for (int j = 0; j < directions; ++j) chordAlong(elevation, j * 5 * kDegree);
  }
  return longest;
}
