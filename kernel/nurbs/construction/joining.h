#pragma once

#include "kernel/nurbs/construction/curve_list.h"

// Joining end to end. The inputs are left turned, clamped, raised and reparametrised. At a joint
// the control points of the first count, so a gap is bridged by the second.

struct JoinOptions {
  /// Takes needless knots out of each curve, and within `tolerance` those of smoothed joints.
  bool simplifyAfter = false;
  /// Bends the curves to a common tangent at each joint and matches their speeds.
  bool smoothJoints = false;
  double tolerance = 1e-5;
};

/// One curve from a chain. A curve whose orientation is not 1 is reversed first; without
/// `orientations` none is. Null for an empty chain.
std::unique_ptr<iTorv::NurbsSurf> joinCurves(NurbsSpan chain,
                                             std::span<const int> orientations = {},
                                             const JoinOptions& options = {});

/// The same from curves in any order and direction; the first keeps its own. Null unless all meet
/// end to end within the tolerance.
std::unique_ptr<iTorv::NurbsSurf> joinCurveChain(NurbsSpan curves, double tolerance,
                                                 bool smoothJoints);

/// Moves the last two control points of `first` and the first two of `second` onto one line.
void alignJointTangents(iTorv::NurbsSurf& first, iTorv::NurbsSurf& second);

/// Makes the parameters of `second` go on from those of `first`: at the same speed if their
/// tangents agree, which is the result, otherwise over its length.
bool makeC1Joint(const iTorv::NurbsSurf& first, iTorv::NurbsSurf& second);

/// A change of direction; `kSeparator` parts those of two surfaces.
enum class Etrafo { kSwapUV, kReverseU, kReverseV, kSeparator };

struct SurfaceJoint {
  /// Null on failure. Its u runs through the first surface and on into the second.
  std::unique_ptr<iTorv::NurbsSurf> surface;
  MK::List<Etrafo> log;  ///< What undoes the turning of each input.
  double parameter = 0;
  double speedRatio = 1;  ///< Across the joint, the first to the second, before joining.
};

/// Joins two surfaces at the given sides, then takes `removedCopies` of the joint's knot out
/// whatever that does to the shape.
SurfaceJoint forceRemove(iTorv::NurbsSurf& first, BoundaryPosition firstSide,
                         iTorv::NurbsSurf& second, BoundaryPosition secondSide, int removedCopies,
                         bool smoothJoint);

/// Joins without a change of shape, and applies the whole log to the result.
std::unique_ptr<iTorv::NurbsSurf> joinSurfacesAtBoundary(iTorv::NurbsSurf& first,
                                                         BoundaryPosition firstSide,
                                                         iTorv::NurbsSurf& second,
                                                         BoundaryPosition secondSide);
