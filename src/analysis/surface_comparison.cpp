/*
 * Measures how far a compared surface lies from a chosen region of a reference surface, and the
 * volume between them. The region's points give a frame and an outline; the outline cuts a patch
 * from the reference, and a line from each patch vertex along the frame's normal finds its place
 * on the compared surface. The signed distances feed the statistics and, with the projected
 * points, the layer volumes. Results go both into the returned comparison and into the caller's
 * record, whose report text is written along the way.
 */
#include "analysis/surface_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/layer_volume.h"
#include "kernel/base/data_point.h"
#include "kernel/base/log.h"
#include "kernel/mesh/search/outline_selection.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/reinterpolation.h"
#include "kernel/nurbs/points/fit_points.h"

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

struct RegionFrame {
  Point3f centre;
  Vec3f normal;  ///< The projection direction.
  Vec3f firstAxis;
  Vec3f secondAxis;
};

Vec3f toVec3f(const Vector& vector) { return Vec3f(vector[0], vector[1], vector[2]); }

// Needs at least one region point, as the centre is a mean; measureSurfaceDifferences asks for
// three. The two in-plane axes come from the fitted plane and stay so when the projection axis
// changes the normal below.
RegionFrame fitRegionFrame(const VCAnalyseRecord& record) {
  CDataPointList points;
  for (const Point3f& point : record.regionPoints)
    points.append(CDataPoint(Vector(point[0], point[1], point[2])));
  const PointSetFrame plane = fitPlaneToPointSet(CDataPointSubset(points));
  RegionFrame frame;
  Point3d centre;
  for (const Point3f& point : record.regionPoints) centre += Point3d(point);
  frame.centre = Point3f(centre / static_cast<double>(record.regionPoints.size()));
  frame.normal = toVec3f(plane.normal).normalized();
  frame.firstAxis = toVec3f(plane.firstAxis).normalized();
  frame.secondAxis = cross(frame.normal, frame.firstAxis).normalized();
  // An axis of length 0.1 or less counts as none. Otherwise the normal loses its part along the
  // axis, so that the projection runs square to it: n (0.6, 0, 0.8) with axis (0, 0, 2) becomes
  // (0.6, 0, 0), then (1, 0, 0).
  if (const Vec3d axis = record.projectionAxis; axis.length() > 0.1) {
    Vec3d n(frame.normal);
    n -= (dot(n, axis) / dot(axis, axis)) * axis;
    n /= std::max(n.length(), 2.2e-16);
    frame.normal = Vec3f(n);
  }
  return frame;
}

// Of several pieces inside the outline, as where both jaws lie under it, the one nearest to the
// region's plane is meant.
MK::List<int> keepPieceNearestToPlane(const CFlatMesh& mesh, MK::List<int> selected,
                                      const RegionFrame& frame) {
  const auto pieces = mesh.buildPolygonEdges(selected, true);
  if (pieces.count() <= 1) return selected;
  int winner = 0;
  float nearest = 1e10f;
  for (int piece = 0; piece < pieces.count(); ++piece) {
    for (const int vertex : pieces[piece]) {
      const float off = std::abs(dot(mesh.getVertex(vertex) - frame.centre, frame.normal));
      if (off < nearest) {
        nearest = off;
        winner = piece;
      }
    }
  }
  const auto& kept = pieces[winner];
  std::erase_if(selected, [&](int polygon) {
    // The binary search needs the piece's vertices in ascending order. One corner is enough to
    // place a polygon as long as the pieces share no vertices.
    return !std::binary_search(kept.begin(), kept.end(), mesh.getPolygonVertex(polygon, 0));
  });
  return selected;
}

// The side that counts as above. A rim corner of a single triangle has no smoothed normal; its
// triangle's says it as well.
Vec3f sideOf(const CFlatMesh& patch, int vertex) {
  const Vec3f normal = patch.getVertexNormal(vertex);
  return normal.squaredLength() > 0 ? normal : patch.CBaseMesh::getVertexNormal(vertex);
}

struct DistanceStatistics {
  double mean = kLargest, minimum = 0, maximum = 0;
  double p10 = 0, median = 0, p90 = 0;
  double stddev = kLargest, rms = -1;
};

// Works on a copy, since its sorting must not reorder the caller's distances: those stay matched
// to the patch's vertices by index.
DistanceStatistics describe(std::vector<double> values) {
  DistanceStatistics s;
  const auto k = static_cast<double>(values.size());
  if (values.empty()) return s;
  double sum = 0, squares = 0;
  for (const double value : values) {
    sum += value;
    squares += value * value;
  }
  std::ranges::sort(values);
  const auto at = [&](double fraction) {
    // Picks a value from the sorted list and does not average: of 10 values the 10% place is index
    // 1, the median index 5 and the 90% place index 8, as 8.99 is cut down. The clamp would matter
    // for a fraction of 1.
    const auto index =
        std::min(static_cast<std::size_t>(std::floor(k * fraction)), values.size() - 1);
    return values[index];
  };
  s.mean = sum / k;
  s.minimum = values.front();
  s.maximum = values.back();
  s.p10 = at(0.10000000149011612);
  s.median = at(0.5);
  s.p90 = at(0.8999999985098839);
  s.rms = k - 1;
  if (values.size() > 1) {
    // The lower bound of 0 keeps a rounding error from giving the root of a negative number, as
    // can happen with equal values. For 1, 2 and 3 the sum is 6 and the squares 14: stddev is
    // sqrt(2 / 2) = 1, rms sqrt(14 / 2) = 2.65.
    s.stddev = std::sqrt(std::max(0.0, squares - sum * sum / k) / (k - 1));
    s.rms = std::sqrt(squares / (k - 1));
  }
  return s;
}

void writeStatistics(std::ostream& out, const DistanceStatistics& s, const char* percentiles) {
  const auto r = roundToHundredths;
  out << "Mean Distance=" << r(s.mean) << " mm"
      << " range: [" << r(s.minimum) << "," << r(s.maximum) << "]\n"
      << percentiles << "\t10%=" << r(s.p10) << " mm\n"
      << "\tmedian=" << r(s.median) << " mm\n"
      << "\t90%=" << r(s.p90) << " mm\n"
      << "with stddev=" << r(s.stddev) << " mm"
      << " rms=" << r(s.rms) << " mm\n";
}

// The standard shape stands for the region: the volumes become those of its area.
void scaleToStandardArea(VCAnalyseRecord& record, double& volume, double area, double standard) {
  // The three volumes share one factor, so their proportions hold: a patch of 10 mm^2 against a
  // standard area of 20 doubles them. The increase and decrease areas in the record stay as
  // measured.
  const double factor = standard / std::max(area, 1e-16);
  volume *= factor;
  record.volIncrease *= factor;
  record.volDecrease *= factor;
}

}  // namespace

// Halves go up, towards plus infinity: 0.125 gives 0.13, but -0.125 gives -0.12.
double roundToHundredths(double value) { return std::floor(100 * value + 0.5) / 100; }

// The outline is empty for fewer than three points or when a curve cannot be built, so callers
// must expect that.
std::vector<Point3f> smoothClosedOutline(const std::vector<Point3f>& points) {
  if (points.size() < 3) return {};
  CDataPointList corners;
  for (const Point3f& point : points)
    corners.push_back(CDataPoint(Vector(point[0], point[1], point[2])));
  const auto polygon = polylineCurve(corners, true);
  const auto smooth = polygon ? reinterpolateWithDegree(*polygon, 2) : nullptr;
  if (!smooth) return {};
  // Four samples between each two control points, over the whole closed range.
  const int samples = 4 * smooth->uKnots().getNumCtrlPts();
  const Interval range = smooth->getRange(0);
  std::vector<Point3f> outline;
  for (int i = 0; i < samples; ++i) {
    // Stops one step short of 1, where a closed curve is back at its first point and the outline
    // would hold it twice. With 8 control points t runs from 0 to 31/32.
    const double t = static_cast<double>(i) / samples;
    const Vector at = smooth->pointAt((1 - t) * range.start + t * range.end);
    outline.emplace_back(at[0], at[1], at[2]);
  }
  return outline;
}

std::vector<Point3f> regionOutline(const VCAnalyseRecord& record, const Point3f& centre,
                                   const Vec3f& firstAxis, const Vec3f& secondAxis) {
  std::vector<Point3f> corners = record.regionPoints;
  if (record.useRectangle) {
    const auto w = static_cast<float>(record.rectWidth / 2),
               h = static_cast<float>(record.rectHeight / 2);
    corners = {centre + w * firstAxis - h * secondAxis, centre + w * firstAxis + h * secondAxis,
               centre - w * firstAxis + h * secondAxis, centre - w * firstAxis - h * secondAxis};
  }
  // Comes after the rectangle, so the disk wins where both are set.
  if (record.useDisk) {
    // Spread over the whole circle, so that the outline is the disk and not 16/17 of it.
    corners.clear();
    const double r = record.diskRadius;
    for (int k = 0; k < 16; ++k) {
      const double angle = 2 * std::numbers::pi * k / 16;
      corners.push_back(centre + static_cast<float>(r * std::cos(angle)) * firstAxis +
                        static_cast<float>(r * std::sin(angle)) * secondAxis);
    }
  }
  return record.smoothBoundary ? smoothClosedOutline(corners) : corners;
}

std::optional<SurfaceComparison> measureSurfaceDifferences(const CFlatMesh& reference,
                                                           const CFlatMesh& compared,
                                                           VCAnalyseRecord& record,
                                                           int referenceNumber,
                                                           int comparedNumber) {
  if (record.regionPoints.size() < 3) return std::nullopt;
  const RegionFrame frame = fitRegionFrame(record);
  const auto outline = regionOutline(record, frame.centre, frame.firstAxis, frame.secondAxis);
  MK::List<int> selected = selectPolygonsInOutline(reference, frame.normal, outline);
  // An outline that takes in the whole reference ends here without a word in the report, and so
  // does a reference without polygons.
  if (selected.count() >= reference.getNumberOfPolygons()) return std::nullopt;
  std::ostream& out = record.report;
  if (selected.empty()) {
    out << "VCSurface " << referenceNumber << " and VCSurface " << comparedNumber
        << ": not compared, no part of the reference lies inside the region\n";
    return std::nullopt;
  }
  selected = keepPieceNearestToPlane(reference, std::move(selected), frame);

  // One line a patch vertex: the compared surface answers them from its hash.
  compared.buildSpatialHash(350, -1.0);
  SurfaceComparison result;
  reference.copyPolygonsTo(selected, result.patch);
  result.patch.buildDerivedData();

  const int vertices = result.patch.getNumberOfVertices();
  std::vector<Point3f> P(vertices);
  int missed = 0;
  result.projected.resize(vertices);
  result.distances.resize(vertices);
  for (int i = 0; i < vertices; ++i) {
    P[i] = result.patch.getVertex(i);
    const auto hits = compared.findLineHits(P[i], frame.normal);
    if (hits.empty()) {
      ++missed;
      // The vertex projects onto itself and keeps the distance 0 from the resize, so the layer has
      // no thickness there, yet it still counts in the statistics.
      result.projected[i] = P[i];
      continue;
    }
    // Further hits are ignored, so the order in which findLineHits returns them decides which
    // crossing is measured.
    const Point3f& Q = hits.front().position();
    if (hits.count() == 1 && hits.front().t > 5)
      logfile::sstream() << i << " hits.z=" << hits.front().t << '\n';
    const Vec3f along = Q - P[i];
    const float distance = along.length();
    result.projected[i] = Q;
    // The vertex normal sets the sign, not the projection direction, so the same Q gets the same
    // sign whichever way frame.normal points. With a vertex normal (0, 0, 1) and Q 0.3 straight
    // below, the distance is -0.3.
    result.distances[i] = dot(along, sideOf(result.patch, i)) < 0 ? -distance : distance;
  }

  std::vector<double> absolute(result.distances);
  for (double& value : absolute) value = std::abs(value);
  const DistanceStatistics signedStats = describe(result.distances);
  record.meanDistance = roundToHundredths(signedStats.mean);
  result.minimum = signedStats.minimum;
  result.maximum = signedStats.maximum;
  const double area = result.patch.getTotalArea();
  out << "measuring differences between VCSurface " << referenceNumber << " and VCSurface "
      << comparedNumber << '\n'
      << "polygonized area of roi =" << roundToHundredths(area) << " mm^2 \n"
      << "\nStatistic on Signed Distances: positive values: 'above' reference, negative values "
         "'below'\n";
  writeStatistics(out, signedStats, "percentiles of signed distances:\n");
  // They count as distance 0: a reader must see how many did.
  if (missed > 0)
    out << "vertices whose lines met nothing: " << missed << " of " << vertices << '\n';
  out << "\nStatistic on absolute distances:\n";
  writeStatistics(out, describe(absolute), "percentiles of absolute distances:\n");

  const LayerVolumes sums =
      accumulateLayerVolume(result.patch, P, result.projected, result.distances);
  record.volIncrease = sums.increase;
  record.volDecrease = sums.decrease;
  record.increaseArea = sums.increaseArea;
  record.decreaseArea = sums.decreaseArea;
  double volume = sums.total;
  out << "\nVolume of projected sub-Mesh=" << roundToHundredths(volume) << "mm^3\n";
  // closeLayer changes the mesh it is given, so it gets a copy; result.patch stays the open patch
  // whose vertices index the distances and projected points.
  result.layer = result.patch;
  closeLayer(result.layer, result.projected);
  if (logfile::isLogging()) result.layer.writePolFile(logfile::debugPath("volmesh.pol"));
  out << "area of enclosed volume " << roundToHundredths(result.layer.getTotalArea()) << "mm^2\n";

  const auto r = roundToHundredths;
  if (record.useDisk) {
    const double radius = record.diskRadius;
    scaleToStandardArea(record, volume, area, std::numbers::pi * radius * radius);
    out << "\n\nVolume per standardized cylindrical area\n"
        << "of a disk with radius: " << radius << ") =" << r(volume) << "mm^3\n"
        << " VolIncrease=" << r(record.volIncrease) << " VolDecrease=" << r(record.volDecrease);
  }
  if (record.useRectangle) {
    scaleToStandardArea(record, volume, area, record.rectWidth * record.rectHeight);
    out << "\n\nVolume per standardized rectangular area\n"
        << "of a rectangle(" << record.rectWidth << "," << record.rectHeight << ") =" << r(volume)
        << "mm^3\n"
        << " VolIncrease=" << r(record.volIncrease) << " VolDecrease=" << r(record.volDecrease);
  }
  // Set last, so that it holds the scaled volume where a disk or rectangle is used and the
  // measured total otherwise.
  result.volume = volume;
  return result;
}
