/*
 * Joins curves, and surfaces along a side, by putting their knots and control nets one after the
 * other. Pieces must first be clamped, share a degree and have ranges that follow each other, so
 * that neighbours can share the control points of the joint. Surfaces are first turned so that the
 * joint lies across u, with each turn logged in the order that undoes it. Their common u knots
 * come from joining one edge curve of each, so curves and surfaces take the same path.
 */
#include "kernel/nurbs/construction/joining.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/chains/order_curves.h"
#include "kernel/nurbs/construction/clamping.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/construction/knot_merge.h"
#include "kernel/nurbs/reshape/knot_removal.h"
#include "kernel/nurbs/spline/sampling.h"
#include "kernel/nurbs/text/geometry_file.h"

using iTorv::NurbsSurf;

namespace {

// Keeps a piece of no length from getting an empty parameter range.
constexpr double kShortestRange = 1e-6;

void placeRange(NurbsSurf& curve, double start, double length) {
  curve.rescale(kDirU, start, start + std::max(length, kShortestRange));
}

// Expects clamped pieces of one degree whose ranges follow each other.
knots concatenatedKnots(ConstNurbsSpan pieces) {
  std::vector<double> breaks{pieces.front()->getStartU()};
  for (const NurbsSurf* piece : pieces) {
    const knots& k = piece->uKnots();
    // An inner piece contributes as many copies of its end as the degree, the last piece just one.
    // Two cubics without inner knots on [0, 1] and [1, 3] give 0, 1, 1, 1, 3, which makes 7
    // control points: 4 + 4 less the shared one.
    const int copiesOfEnd = piece == pieces.back() ? 1 : k.degree();
    for (int j = k.degree() + 1; j <= k.lastIndex() + copiesOfEnd; ++j) breaks.push_back(k[j]);
  }
  return knots::clamped(breaks, pieces.front()->getDegreeU());
}

// Scaling all weights of a piece keeps its shape, and lets it share the points of the joint.
std::unique_ptr<NurbsSurf> concatenatedNets(ConstNurbsSpan pieces, const knots& u) {
  if (!u.healthy()) return nullptr;
  auto joined = std::make_unique<NurbsSurf>(u, pieces.front()->vKnots());
  int offset = 0;
  for (const NurbsSurf* piece : pieces) {
    // The factor comes from the first column and holds for the whole piece: where the joint has
    // weight 2 and the piece starts with 0.5, it is 4. Later pieces skip their row 0, which the
    // previous piece has already written.
    const double scale = offset == 0 ? 1 : joined->ctrlPt(offset)[3] / piece->ctrlPt(0)[3];
    for (int j = 0; j < joined->getNumCtrlPtsV(); ++j) {
      for (int i = offset == 0 ? 0 : 1; i <= piece->getLastIndexU(); ++i) {
        joined->ctrlPt(offset + i, j) = scale * piece->ctrlPt(i, j);
      }
    }
    offset += piece->getLastIndexU();
  }
  return joined;
}

// Brings the side to the end of u, or to its start if `toEnd` is false. Swapping and reversing
// each undo themselves, but in the opposite order: the surface is swapped and then reversed, so
// the log gets the reversal first.
void turnSideToU(NurbsSurf& surface, BoundaryPosition side, bool toEnd, MK::List<Etrafo>& log) {
  const bool swap = fixedDirection(side) == kDirV;
  if (swap) surface.swapUV();
  if (isAtEnd(side) != toEnd) {
    surface.reverseDir(kDirU);
    log.Add(Etrafo::kReverseU);
  }
  if (swap) log.Add(Etrafo::kSwapUV);
}

void dumpFrame(const DerivTable& at, std::ios::openmode mode) {
  const Point3d point = at[0][0];
  logfile::dumpSegment("ddvv.out", point, point + 10 * at[1][0].normalized(), mode);
  logfile::dumpSegment("ddvv.out", point, point + 10 * cross(at[1][0], at[0][1]).normalized(),
                       std::ios::app);
}

// At the end of the first side of `second` that meets `corner`.
DerivTable frameAtMatchingCorner(const NurbsSurf& second, const Point3d& corner) {
  const DerivTable start = second.computeDerivatives(1, second.getStartU(), second.getStartV());
  const DerivTable end = second.computeDerivatives(1, second.getStartU(), second.getEndV());
  // On a closed side both corners coincide and rounding would decide which is nearer, so the start
  // is taken.
  const bool closed = distanceBetween(start[0][0], end[0][0]) < 1e-8;
  const bool nearer = squaredDistance(corner, start[0][0]) < squaredDistance(corner, end[0][0]);
  return closed || nearer ? start : end;
}

void removeJointKnot(SurfaceJoint& joint, int copies) {
  double x = joint.parameter;
  const int index = joint.surface->uKnots().findSpan(x);
  // The tolerance is so wide that the change of shape hardly limits the removal. If fewer copies
  // go than asked, the surface is kept as it is then and the shortfall is only logged.
  const int removed = removeKnotAtIndex(*joint.surface, index, copies, 1000.0);
  if (removed == copies) return;
  logfile::diagnostics() << "forceRemove: failed to remove the knot " << copies
                         << " time, r=" << removed << '\n';
}

}  // namespace

// The line runs through the middle of the gap, along the sum of the two end legs, and the outer
// points drop onto it at right angles. Legs from (0, 0) to (1, 0) and on to (1, 1) give the
// direction (1, 1), and the outer points move to (0.5, -0.5) and (1.5, 0.5). All points are read
// before any is set.
void alignJointTangents(NurbsSurf& first, NurbsSurf& second) {
  const Vector before = first.getCtrlPt(-2);
  const Vector after = second.getCtrlPt(1);
  const Vector joint = (first.getCtrlPt(-1) + second.getCtrlPt(0)) / 2;
  const Ray3D tangent(joint, first.getCtrlPt(-1) - before + after - second.getCtrlPt(0));
  const auto onTangent = [&](const Vector& point) {
    return tangent.pointAt(dot(point - joint, tangent.direction));
  };
  first.setCtrlPt(-2, 0, onTangent(before));
  first.setCtrlPt(-1, 0, joint);
  second.setCtrlPt(0, 0, joint);
  second.setCtrlPt(1, 0, onTangent(after));
}

bool makeC1Joint(const NurbsSurf& first, NurbsSurf& second) {
  const Vector arriving = first.getEndTangent();
  const Vector leaving = second.getStartTangent();
  // The cosine limit allows an angle of about 0.0014 radians.
  const bool matches = first.getDegreeU() == second.getDegreeU() &&
                       first.uKnots().endCondition() == knots::ClampedEnd &&
                       second.uKnots().endCondition() == knots::ClampedEnd &&
                       cosAngle(arriving, leaving) > 1 - 1e-6;
  if (!matches) {
    placeRange(second, first.getEndU(), getLengthU(second));
    return false;
  }
  // Stretching a range divides the speed by the same factor. If the first arrives at speed 2 and
  // the second leaves at 6 over a range of length 1, the range becomes 3 long and the speed 2.
  placeRange(second, first.getEndU(),
             second.getRange(kDirU).length() * leaving.norm() / arriving.norm());
  logfile::diagnostics() << "Tangent dirs difference makeC1="
                         << distanceBetween(arriving, second.getStartTangent()) << '\n';
  return true;
}

std::unique_ptr<NurbsSurf> joinCurves(NurbsSpan chain, std::span<const int> orientations,
                                      const JoinOptions& options) {
  for (NurbsSurf* curve : chain) {
    if (!curve->isComplete() || !clampToRange(*curve, kDirU)) return nullptr;
  }
  if (chain.empty()) return nullptr;
  unifyDegrees(chain, kDirU);

  bool anySmooth = false;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    NurbsSurf& curve = *chain[i];
    if (i < orientations.size() && orientations[i] != 1) curve.reverseDir(kDirU);
    if (!options.smoothJoints) {
      placeRange(curve, i > 0 ? chain[i - 1]->getEndU() : 0, curve.getRange(kDirU).length());
    }
    // Has to precede the smoothing, which works on the control points next to the joint; removing
    // knots afterwards would replace them.
    if (options.simplifyAfter) simplifyU(curve, 1e-6);
    if (options.smoothJoints && i > 0) {
      // Aligning comes first because `makeC1Joint` compares the tangents that it produces.
      alignJointTangents(*chain[i - 1], curve);
      anySmooth |= makeC1Joint(*chain[i - 1], curve);
    }
  }
  auto joined = concatenatedNets(chain, concatenatedKnots(chain));
  if (joined && anySmooth && options.simplifyAfter) {
    const int removed = simplifyU(*joined, options.tolerance);
    logfile::diagnostics() << "removed the knot " << removed << " times \n";
  }
  return joined;
}

std::unique_ptr<NurbsSurf> joinCurveChain(NurbsSpan curves, double tolerance, bool smoothJoints) {
  const std::vector<const CParametricGeometry*> loose(curves.begin(), curves.end());
  std::vector<NurbsSurf*> chain;
  std::vector<int> orientations;
  for (const auto [index, reversed] : orderCurves(loose, tolerance)) {
    chain.push_back(curves[index]);
    orientations.push_back(reversed ? -1 : 1);
  }
  if (chain.size() != curves.size()) return nullptr;
  return joinCurves(chain, orientations, {.smoothJoints = smoothJoints, .tolerance = tolerance});
}

SurfaceJoint forceRemove(NurbsSurf& first, BoundaryPosition firstSide, NurbsSurf& second,
                         BoundaryPosition secondSide, int removedCopies, bool smoothJoint) {
  SurfaceJoint joint;
  if (!isSide(firstSide) || !isSide(secondSide)) return joint;
  turnSideToU(first, firstSide, true, joint.log);
  const int separator = joint.log.Add(Etrafo::kSeparator);
  turnSideToU(second, secondSide, false, joint.log);
  if (!clampToRange(first, kDirU) || !clampToRange(second, kDirU)) return joint;

  const DerivTable arriving = first.computeDerivatives(1, first.getEndU(), first.getStartV());
  const DerivTable leaving = frameAtMatchingCorner(second, arriving[0][0]);
  joint.speedRatio = arriving[1][0].length() / std::max(leaving[1][0].length(), kLengthFloor);
  // Before the merge: reversing afterwards would mirror the common knots.
  if (dot(arriving[0][1], leaving[0][1]) < 0) {
    dumpFrame(arriving, std::ios::trunc);
    dumpFrame(leaving, std::ios::app);
    second.reverseDir(kDirV);
    // This reversal was the last change to the second surface, so it is the first to be undone and
    // goes directly behind the separator.
    joint.log.InsertAfter(Etrafo::kReverseV, separator);
  }
  const std::array pair{&first, &second};
  for (const int dir : {kDirU, kDirV}) unifyDegrees(pair, dir);
  if (!classicKnotMerge(pair, kDirV)) return joint;

  // Only the knots of these curves are used. Joining them places their ranges and, if asked,
  // matches their speeds, while the alignment bends the edge curves and not the surfaces.
  // Simplifying must stay off here: the joined knots have to fit the number of rows in the two
  // nets.
  const auto firstEdge = extractIsoCurve(first, first.getStartV(), kAlongU);
  const auto secondEdge = extractIsoCurve(second, second.getStartV(), kAlongU);
  const auto edge =
      joinCurves(std::array{firstEdge.get(), secondEdge.get()}, {}, {.smoothJoints = smoothJoint});
  if (!edge) return joint;
  joint.surface = concatenatedNets(pair, edge->uKnots());
  // `joinCurves` has moved the range of this curve in place, so its end is now the joint in the
  // common knots.
  joint.parameter = firstEdge->getEndU();
  if (removedCopies > 0) removeJointKnot(joint, removedCopies);
  return joint;
}

std::unique_ptr<NurbsSurf> joinSurfacesAtBoundary(NurbsSurf& first, BoundaryPosition firstSide,
                                                  NurbsSurf& second, BoundaryPosition secondSide) {
  SurfaceJoint joint = forceRemove(first, firstSide, second, secondSide, 0, false);
  if (!joint.surface) return nullptr;
  // The log is already in undoing order and runs from front to back; the separator matches no
  // case.
  for (const Etrafo change : joint.log) {
    if (change == Etrafo::kSwapUV) joint.surface->swapUV();
    if (change == Etrafo::kReverseU) joint.surface->reverseDir(kDirU);
    if (change == Etrafo::kReverseV) joint.surface->reverseDir(kDirV);
  }
  return std::move(joint.surface);
}
