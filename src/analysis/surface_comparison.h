#pragma once

#include <optional>
#include <sstream>
#include <vector>

#include "kernel/base/vertex.h"
#include "kernel/mesh/flat_mesh.h"

/// The settings and the results of one region analysis, shared by the pairs that it compares.
struct VCAnalyseRecord {
  double rectWidth = 0;   ///< Of the standard rectangle, mm.
  double rectHeight = 0;  ///< mm.
  double diskRadius = 0;  ///< Of the standard disk, mm.
  bool useRectangle = false;
  bool useDisk = false;
  bool smoothBoundary = false;
  bool exactBoundary = false;         ///< The dialog's choice; the comparison does not consult it.
  double volIncrease = 0;             ///< mm^3 where the compared surface lies above the reference.
  double volDecrease = 0;             ///< mm^3 where it lies below.
  double increaseArea = 0;            ///< mm^2 of the reference triangles wholly above.
  double decreaseArea = 0;            ///< mm^2 of those wholly below.
  double meanDistance = 0;            ///< The mean signed distance, rounded to hundredths, mm.
  std::vector<Point3f> regionPoints;  ///< As picked, in case coordinates.
  std::ostringstream report;
  bool twoSurfaces = true;  ///< Exactly two comparison surfaces are shown.
  Vec3d projectionAxis{};   ///< The projection runs across it; none when it is shorter than 0.1.
};

/// What one compared pair leaves behind.
struct SurfaceComparison {
  double volume = 0;  ///< Of the layer, scaled to the standard shape when one is chosen, mm^3.
  CFlatMesh layer;    ///< The closed layer between the patch and its projection.
  CFlatMesh patch;    ///< The reference inside the region.
  std::vector<Point3f> projected;  ///< Where each patch vertex meets the compared surface.
  std::vector<double> distances;   ///< Signed, per patch vertex; 0 where the line met nothing.
  double minimum = 0;              ///< Of the signed distances.
  double maximum = 0;
};

/// Compares the reference with the compared surface, both in case coordinates, inside the region
/// that the record's points outline: the distance of each vertex of the reference's patch to the
/// compared surface along the region's projection direction, their statistics, and the layer
/// between the two split into increase and decrease. Appends the pair's block to the record's
/// report and writes its results. The numbers name the surfaces in the texts.
///
/// Nothing when the pair cannot be compared: fewer than three region points, a region that holds
/// the whole reference or none of it. Only the last is said in the report, as "not compared".
std::optional<SurfaceComparison> measureSurfaceDifferences(const CFlatMesh& reference,
                                                           const CFlatMesh& compared,
                                                           VCAnalyseRecord& record,
                                                           int referenceNumber, int comparedNumber);

/// The closed outline of the region as the comparison sees it: the points as picked, the standard
/// rectangle or the standard disk in the region's plane, smoothed when the record says so.
std::vector<Point3f> regionOutline(const VCAnalyseRecord& record, const Point3f& centre,
                                   const Vec3f& firstAxis, const Vec3f& secondAxis);

/// A closed quadratic curve through the points, sampled four times between each two.
std::vector<Point3f> smoothClosedOutline(const std::vector<Point3f>& points);

/// floor(100 x + 0.5) / 100, as the reports write their numbers.
double roundToHundredths(double value);
