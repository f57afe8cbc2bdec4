#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/surfnet/grid_point.h"

class COffset_PointList;
namespace Mesh {
class CBaseMesh;
}
namespace Qsn {
class Loop;
}

/// A pair of parameters, one on each side of a co-edge, at which the two patches should meet.
/// Against a reference mesh the right one is the index of the mesh sample.
struct SeamSample {
  float leftParam = 0;
  float rightParam = 0;
};

/// The stretch of a point list between two corners that one loop, or two neighbouring ones, run
/// along: on a side of each loop's patch, or on the trimming curve of a trimmed face.
class CCoEdge {
 public:
  CCoEdge() = default;
  CCoEdge(const CCoEdge&) = delete;
  CCoEdge& operator=(const CCoEdge&) = delete;

  /// The patch of each side's face; where the side has no loop, the point list's fixed curve, as
  /// the south side of a patch of one row, which the seams never move.
  const iTorv::NurbsSurf* leftSurface();
  const iTorv::NurbsSurf* rightSurface();
  /// The patch that the seams may move, or null.
  iTorv::NurbsSurf* leftPatch() const;
  iTorv::NurbsSurf* rightPatch() const;
  /// Control points along the side of the face's patch; 0 without one or off a side.
  int leftCtrlPtCount() const;
  int rightCtrlPtCount() const;

  /// The derivatives up to order n of both sides at sample k. False for an index out of range or
  /// a side without a surface.
  bool evaluateSample(int k, DerivTable& left, DerivTable& right, int n);
  /// The side's trimming curve, or the iso-curve of its patch along its side over its range
  /// (none for a Blending face). The iso-curve lives until the next call.
  const CParametricGeometry* leftBoundaryCurve();
  const CParametricGeometry* rightBoundaryCurve();
  /// Samples anew: pairs of parameters where a point of one side projects onto the other, from
  /// each side's parameters in turn. With a reference mesh and no right patch, the left side's
  /// points along its normals to the mesh. Returns the number of samples.
  int sampleSeam(const Mesh::CBaseMesh* referenceMesh);
  /// Each right parameter the foot of its left point, and each left one the foot of that.
  bool refineSamples();

  Quellorn::CGridPoint* startGridPoint() const;
  Quellorn::CGridPoint* endGridPoint() const;
  /// The point list has a fixed curve that is not a surface.
  bool hasFixedCurve() const;
  bool hasFixedPointList() const;
  void setLeftLoop(Qsn::Loop* loop) { leftLoop = loop; }
  void setRightLoop(Qsn::Loop* loop) { rightLoop = loop; }

  const CParametricGeometry* leftCurve = nullptr;
  const CParametricGeometry* rightCurve = nullptr;
  std::unique_ptr<CParametricGeometry> leftIsoCurve;
  std::unique_ptr<CParametricGeometry> rightIsoCurve;
  std::vector<std::pair<Vector, Vector>> meshSamples;  ///< Point and normal.
  Qsn::Loop* leftLoop = nullptr;
  Qsn::Loop* rightLoop = nullptr;
  BoundaryPosition leftPosition = undefinedPosition;
  BoundaryPosition rightPosition = undefinedPosition;
  bool leftHasCurve = false;
  bool rightHasCurve = false;
  GridPointPtr startPoint;
  GridPointPtr endPoint;
  Interval leftRange;
  Interval rightRange;
  COffset_PointList* pointList = nullptr;
  int startIndex = -1;
  int endIndex = -1;
  bool normalsFlipped = false;
  std::vector<SeamSample> samples;

 private:
  int sampleAgainstMesh(const iTorv::NurbsSurf& left, const Mesh::CBaseMesh& mesh);
  const iTorv::NurbsSurf* fixedCurve() const;
};

/// Indices (i, j) of control point k of the row `row` rows inside a side. Off a side, and for
/// indices beyond the net, false with a diagnostic.
bool getCtrlPtIndex(const iTorv::NurbsSurf& patch, BoundaryPosition position, int k, int& i, int& j,
                    int row);

/// The derivatives up to order n at the point of parameter t along a side; off a side, at (0, 0)
/// with a diagnostic.
DerivTable evalOnBoundary(double t, const iTorv::NurbsSurf& patch, BoundaryPosition position,
                          int n);
