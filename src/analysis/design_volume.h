#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "casefile/objects/point_cloud.h"

class CFlatMesh;
namespace Mesh {
class CBaseMesh;
}
namespace iTorv {
class NurbsSurf;
}

/// The smooth curve through a contour's nodes, closed when its end gap is below a tenth of its
/// closed perimeter. It runs clockwise about the plane's normal. Should the cubic through the
/// nodes swing out to twice the perimeter, the curve goes through the polygon of the nodes
/// instead. Null for fewer than 2 nodes or when neither can be made.
std::unique_ptr<iTorv::NurbsSurf> buildContourCurve(const oxaPointCloud::pointsInPlane& plane);

/// The band from the contour's curve 0.1 mm to either side of its plane, whose normal points out
/// of the contour. Null without a curve.
std::unique_ptr<iTorv::NurbsSurf> buildContourSurface(const oxaPointCloud::pointsInPlane& plane);

/// The surface through the curves of those contours that have 2 nodes or more, in the cloud's
/// order, u running across them from the first to the last. Null for fewer than 2 such curves.
std::unique_ptr<iTorv::NurbsSurf> loftSurface(const oxaPointCloud& cloud);

/// A closed volume built through the contours of a point cloud.
struct DesignVolumeBuild {
  /// The piece of the largest volume; null when none was built, and `failure` says why.
  std::unique_ptr<CFlatMesh> mesh;
  QString failure;
  double volume = 0;
  /// The other pieces of the build, which are left out.
  int ignoredRegions = 0;
  double ignoredVolume = 0;
  /// The node counts of the contours that gave no band, and so no part of the volume.
  std::vector<int> contoursWithoutCurve;
};

/// Builds the closed mesh through the bands of every contour and keeps its largest piece. With
/// `preview` the field is coarser and the build faster.
DesignVolumeBuild buildDesignVolume(const oxaPointCloud& cloud, bool preview);

/// The longest chord through the centroid of the vertices, over 2,810 directions spread over the
/// sphere. Below 0 when no line meets the surface twice.
double computeLongestDiameter(const Mesh::CBaseMesh& mesh);
