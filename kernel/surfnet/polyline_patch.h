#pragma once

#include <memory>
#include <set>

#include "kernel/base/containers.h"
#include "kernel/surfnet/grid_point.h"

class CParametricGeometry;
namespace iTorv {
class NurbsSurf;
}

// A four-sided patch from the polylines round a face: each side thinned to the points whose
// directions matter for the face, opposite sides resampled on common parameters, the Coons patch
// through them.

/// The patch, or null unless the curves close into a loop of four within half the shortest curve's
/// length. `sidePoints` are the grid points of each curve, in the order of `curves`; `references`,
/// where given, one curve per side that the resampled sides are fitted to. The curves are reversed
/// and thinned in place, also when no patch comes about. The patch has uniform knots on [0, 1] of
/// at most `degree`.
std::unique_ptr<iTorv::NurbsSurf> coonsPatchFromPolylines(
    std::span<iTorv::NurbsSurf* const> curves, std::span<const MK::List<GridPointPtr>> sidePoints,
    int degree, std::span<const CParametricGeometry* const> references = {});

/// Whether the point's active direction leads into the loop of the four sides: every crossing of
/// the boundary with the plane across that direction lies ahead of the point.
bool directionPointsIntoLoop(const Quellorn::CGridPoint& point,
                             std::span<const MK::List<GridPointPtr>> sides);

/// Leaves out the control points of these indices, as a polyline on [0, 1]. False, and no change,
/// when fewer than two would stay.
bool dropControlPoints(iTorv::NurbsSurf& curve, const std::set<int>& indices);

/// Two curves of the same knots, of at most `degree`, through points of the two at the joined
/// chord-length parameters of their control polygons. Both curves get chord-length knots. False,
/// and no curves, for a curve of no length.
bool resampleCompatible(iTorv::NurbsSurf& curveA, iTorv::NurbsSurf& curveB,
                        std::unique_ptr<iTorv::NurbsSurf>& outA,
                        std::unique_ptr<iTorv::NurbsSurf>& outB, int degree);

/// Pulls the curve towards the reference, its end points held and its inner control points free to
/// move across their tangents.
void fitCurveToReference(iTorv::NurbsSurf& curve, const CParametricGeometry& reference);
