/*
 * Pairs up parameters of the two sides of a co-edge and evaluates both sides at those pairs.
 * sampleSeam picks a curve for each side, brings them into the same direction, and projects points
 * of each onto the other; with no right surface it can shoot lines at a reference mesh instead.
 * The pairs stay in `samples`, which refineSamples improves and evaluateSample reads. leftSurface
 * and rightSurface may also set a side's position, so they have to run before that position is
 * used.
 */
#include "kernel/surfnet/co_edge.h"

#include "kernel/base/log.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/on_surface/iso_parametric_curve.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/sampling.h"
#include "kernel/nurbs/text/keys.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/point_list.h"

namespace {

constexpr double kMatchDistance = 0.001;
// In radians, about 5.7 degrees either side of a right angle.
constexpr double kRightAngleTolerance = 0.1;

iTorv::NurbsSurf* patchOf(const Qsn::Loop* loop) {
  return loop && loop->face ? loop->face->patch() : nullptr;
}

int ctrlPtCount(const Qsn::Loop* loop, BoundaryPosition position) {
  const iTorv::NurbsSurf* patch = patchOf(loop);
  if (!patch || !isSide(position)) return 0;
  const bool alongU = position == uvSouth || position == uvNorth;
  // A patch that is no surface has a single row, so its west and east sides count one point.
  return alongU ? patch->getNumCtrlPtsU() : patch->isSurface() ? patch->getNumCtrlPtsV() : 1;
}

/// Whether the foot at t on `curve` matches `point`: near it, or with the gap at right angles.
bool isMatch(const CParametricGeometry& curve, const Vector& point, double t, double distance) {
  // A foot this near is accepted whatever the angle, since the direction of a tiny gap is mostly
  // rounding error.
  if (distance <= kMatchDistance) return true;
  const Vector gap = curve.pointAt(t) - point;
  const Vector tangent = curve.getTangent(t);
  // A gap or tangent without length has no angle. The cosine 0 stands for a right angle, so such a
  // foot matches.
  const double cosine = gap.norm() <= 1e-8 || tangent.norm() <= 1e-8 ? 0 : cosAngle(gap, tangent);
  // Rounding can push the cosine slightly beyond 1, where acos would give NaN and the comparison
  // would fail.
  return std::abs(std::acos(std::clamp(cosine, -1.0, 1.0)) - std::numbers::pi / 2) <=
         kRightAngleTolerance;
}

/// Each parameter of `from` matched on `onto`, running from its first parameter.
void matchParams(const CParametricGeometry& from, const MK::List<double>& fromParams,
                 const CParametricGeometry& onto, double start, bool fromIsLeft,
                 std::vector<SeamSample>& samples) {
  // Each projection starts from the foot of the previous point. This works only if `fromParams`
  // run in the same direction along the seam as `onto` does from `start`, which sampleSeam
  // arranges by reversing one list.
  double running = start;
  for (const double t : fromParams) {
    const Vector point = from.pointAt(t);
    double distance = projectPointOnCurve(onto, point, running);
    if (!isMatch(onto, point, running, distance)) {
      // The running start may have led to the wrong part of the curve, so the projection is tried
      // once more from the closest parameter. A point that still has no match gives no sample.
      running = closestCurveParam(onto, point, 1.0);
      distance = projectPointOnCurve(onto, point, running);
      if (!isMatch(onto, point, running, distance)) continue;
    }
    samples.push_back(fromIsLeft ? SeamSample{float(t), float(running)}
                                 : SeamSample{float(running), float(t)});
  }
}

MK::List<double> paramsWithin(const CParametricGeometry& curve, const Interval& range,
                              bool isPatchSide) {
  if (const auto* nurbs = asNurbsSurf(&curve); nurbs && isPatchSide) {
    return iTorv::sampleParamsInRange(*nurbs, range, nurbs->getDegreeU() + 1);
  }
  MK::List<double> params;
  const Interval own = curve.getRange(kDirU);
  // k / 50.0 runs from 0 to 1 inclusive, giving 51 parameters, so the first and the last are the
  // ends that sampleSeam pairs up.
  for (int k = 0; k <= 50; ++k) params.Add(own.at(k / 50.0));
  return params;
}

}  // namespace

bool getCtrlPtIndex(const iTorv::NurbsSurf& patch, BoundaryPosition position, int k, int& i, int& j,
                    int row) {
  const int countU = patch.getNumCtrlPtsU();
  const int countV = patch.isSurface() ? patch.getNumCtrlPtsV() : 1;
  switch (position) {
    case uvSouth:
      i = k, j = row;
      break;
    case uvNorth:
      i = k, j = countV - 1 - row;
      break;
    case uvWest:
      i = row, j = k;
      break;
    case uvEast:
      // Rows count inwards from the side. On a net of 5 by 4, k = 2 and row = 1 give i = 5 - 1 - 1
      // = 3 and j = 2.
      i = countU - 1 - row, j = k;
      break;
    default:
      logfile::diagnostics() << "getCtrlPtIndex: unknown Position. \n";
      i = j = -1;
      return false;
  }
  // An index beyond the net would be read and written past it: the caller skips the point.
  const bool iInside = i >= 0 && i < countU;
  const bool jInside = j >= 0 && j < countV;
  if (!iInside) logfile::diagnostics() << "s_i out of range.\n";
  if (!jInside) logfile::diagnostics() << "s_j out of range.\n";
  // i and j keep the values computed even when they lie outside the net, so they may be used only
  // if the result is true.
  return iInside && jInside;
}

DerivTable evalOnBoundary(double t, const iTorv::NurbsSurf& patch, BoundaryPosition position,
                          int n) {
  const Interval u = patch.getRange(kDirU);
  // A patch of one row has no extent in v, so its south and north sides evaluate to the same
  // points.
  const Interval v = patch.isSurface() ? patch.getRange(kDirV) : Interval(0, 0);
  switch (position) {
    case uvSouth:
      return patch.evalDerivatives(n, t, v.start);
    case uvNorth:
      return patch.evalDerivatives(n, t, v.end);
    case uvWest:
      return patch.evalDerivatives(n, u.start, t);
    case uvEast:
      return patch.evalDerivatives(n, u.end, t);
    default: {
      auto log = logfile::diagnostics();
      log << "pos=";
      writeBoundaryPositionKey(log, position) << " unknown BoundaryPosition !\n";
      return patch.evalDerivatives(n, 0, 0);
    }
  }
}

const iTorv::NurbsSurf* CCoEdge::fixedCurve() const {
  return pointList && pointList->isCurveFixed() ? pointList->curve() : nullptr;
}

iTorv::NurbsSurf* CCoEdge::leftPatch() const { return patchOf(leftLoop); }
iTorv::NurbsSurf* CCoEdge::rightPatch() const { return patchOf(rightLoop); }

const iTorv::NurbsSurf* CCoEdge::leftSurface() {
  // A loop with a face settles the answer, even if that face has no patch. The fixed curve is
  // considered only for a side without a face.
  if (leftLoop && leftLoop->face) return leftPatch();
  if (!hasFixedCurve()) return nullptr;
  // The curve is a patch of one row that runs along u, so evalOnBoundary has to treat it as a
  // south side. This write is why the method is not const.
  leftPosition = uvSouth;
  return fixedCurve();
}

const iTorv::NurbsSurf* CCoEdge::rightSurface() {
  if (rightLoop && rightLoop->face) return rightPatch();
  if (!fixedCurve()) return nullptr;
  rightPosition = uvSouth;
  return fixedCurve();
}

int CCoEdge::leftCtrlPtCount() const { return ctrlPtCount(leftLoop, leftPosition); }
int CCoEdge::rightCtrlPtCount() const { return ctrlPtCount(rightLoop, rightPosition); }

bool CCoEdge::evaluateSample(int k, DerivTable& left, DerivTable& right, int n) {
  // Both calls come before the evaluation below because they may set leftPosition and
  // rightPosition.
  const iTorv::NurbsSurf* leftSide = leftSurface();
  const iTorv::NurbsSurf* rightSide = rightSurface();
  if (k < 0 || k >= std::ssize(samples) || !leftSide || !rightSide) return false;
  const SeamSample& sample = samples[k];
  // A trimming curve runs inside its surface and evaluates itself there. Any other side is
  // evaluated on the boundary of its patch.
  const auto* leftCons = dynamic_cast<const CCONS*>(leftCurve);
  const auto* rightCons = dynamic_cast<const CCONS*>(rightCurve);
  left = leftCons ? leftCons->evalOnSurface(n, sample.leftParam)
                  : evalOnBoundary(sample.leftParam, *leftSide, leftPosition, n);
  right = rightCons ? rightCons->evalOnSurface(n, sample.rightParam)
                    : evalOnBoundary(sample.rightParam, *rightSide, rightPosition, n);
  if (normalsFlipped) {
    // Reversing the first parameter changes the sign of the derivatives of odd order in it, here
    // [1][0], [3][0] and so on. That turns round the normal, the cross product of [1][0] and
    // [0][1].
    for (int order = 1; order <= n; order += 2) right[order][0] = -right[order][0];
  }
  return true;
}

const CParametricGeometry* CCoEdge::leftBoundaryCurve() {
  // Destroys the iso-curve handed out by the previous call, even when a trimming curve or null is
  // returned this time.
  leftIsoCurve.reset();
  if (leftCurve) return leftCurve;
  const iTorv::NurbsSurf* patch = leftSurface();
  if (!patch || !leftLoop || !leftLoop->face || leftLoop->face->state == Qsn::FaceState::Blending ||
      !isSide(leftPosition)) {
    return nullptr;
  }
  leftIsoCurve = std::make_unique<CIsoParametricCurve>(*patch, leftPosition);
  if (leftRange.isSet) leftIsoCurve->trimRange(kDirU, leftRange);
  return leftIsoCurve.get();
}

const CParametricGeometry* CCoEdge::rightBoundaryCurve() {
  // The right side has an iso-curve of its own, so a caller can hold the left and the right result
  // together, as refineSamples does.
  rightIsoCurve.reset();
  if (rightCurve) return rightCurve;
  const iTorv::NurbsSurf* patch = rightSurface();
  if (!patch || !rightLoop || !rightLoop->face ||
      rightLoop->face->state == Qsn::FaceState::Blending || !isSide(rightPosition)) {
    return nullptr;
  }
  rightIsoCurve = std::make_unique<CIsoParametricCurve>(*patch, rightPosition);
  if (rightRange.isSet) rightIsoCurve->trimRange(kDirU, rightRange);
  return rightIsoCurve.get();
}

int CCoEdge::sampleAgainstMesh(const iTorv::NurbsSurf& left, const Mesh::CBaseMesh& mesh) {
  meshSamples.clear();
  samples.clear();
  if (!isSide(leftPosition)) return 0;
  const int along = leftPosition == uvSouth || leftPosition == uvNorth ? kDirU : kDirV;
  // The parameters come from where the basis functions along the side peak, so that the samples
  // are spread according to the control points.
  const Vector params = refineVector(left.knotsOf(along).getBasisMaxima(), 2);
  for (int k = 0; k < params.size(); ++k) {
    // Rounded before the evaluation, so that the mesh sample belongs to exactly the parameter that
    // is stored.
    const float t = static_cast<float>(params[k]);
    const DerivTable d = evalOnBoundary(t, left, leftPosition, 1);
    Vec3d m = cross(d[1][0], d[0][1]);
    // Where the patch is degenerate the cross product can be zero. The lower bound keeps the
    // division from producing NaN.
    m = m / std::max(m.length(), 2.2e-16);
    const Point3f point(d[0][0]);
    const Vec3f direction(m);
    Mesh::HitList hits = mesh.intersectLine(point, direction, 0.6);
    // Tried only when the first search, with its limit of 0.6, finds nothing. If this one is empty
    // too, the parameter gets no sample.
    if (hits.empty()) hits = mesh.findLineHits(point, direction);
    if (hits.empty()) continue;
    Vec3d normal(hits.front().normal);
    // The mesh may be oriented the other way; its normal is turned to the same side as that of the
    // patch.
    if (dot(normal, m) < 0) normal = -normal;
    meshSamples.emplace_back(Vector(Point3d(hits.front().position())), Vector(normal));
    // Pushed right after the mesh sample, so the last index is the partner's. A skipped parameter
    // adds to neither list, and the indices stay in step.
    samples.push_back({t, static_cast<float>(meshSamples.size() - 1)});
  }
  return static_cast<int>(samples.size());
}

int CCoEdge::sampleSeam(const Mesh::CBaseMesh* referenceMesh) {
  const iTorv::NurbsSurf* leftSide = leftSurface();
  const iTorv::NurbsSurf* rightSide = rightSurface();
  if (leftSide && !rightSide && referenceMesh) return sampleAgainstMesh(*leftSide, *referenceMesh);
  if (!leftSide || !rightSide) return 0;

  // These own the iso-curves for the duration of the call; leftSideCurve and rightSideCurve only
  // point into them, and nothing of them is kept in the co-edge.
  std::unique_ptr<iTorv::NurbsSurf> leftIso;
  std::unique_ptr<iTorv::NurbsSurf> rightIso;
  if (leftLoop && leftPatch() && isSide(leftPosition)) {
    leftIso = getBoundaryIsoCurve(*leftPatch(), leftPosition);
  }
  if (rightLoop && rightPatch() && isSide(rightPosition)) {
    rightIso = getBoundaryIsoCurve(*rightPatch(), rightPosition);
  }
  if (hasFixedPointList()) {
    // Takes the range on the fixed curve from the break parameters at the co-edge's two end
    // points. If either point is not in the list or has no break parameter, it returns false and
    // leaves `range` as it was.
    const auto fixedRange = [&](const char* side, const char* fault, Interval& range) {
      const int a = pointList->indexOf(startPoint.get());
      const int b = pointList->indexOf(endPoint.get());
      if (a < 0 || b < 0 || a >= pointList->breakParams().count() ||
          b >= pointList->breakParams().count()) {
        logfile::diagnostics() << fault << '\n';
        return false;
      }
      range = Interval(pointList->breakParams()[a], pointList->breakParams()[b]);
      logfile::diagnostics() << side << "[" << range.start << "," << range.end << "]\n";
      return true;
    };
    if (!rightIso && fixedCurve() &&
        fixedRange("fixed r-range=", "bad right index from getIndex", rightRange)) {
      rightIso = getBoundaryIsoCurve(*fixedCurve(), uvSouth);
    }
    if (!leftIso && fixedCurve() &&
        !fixedRange("fixed l-range=", "bad left index from getIndex", leftRange) && !rightIso) {
      return 0;
    }
  } else if (!leftIso && !rightIso) {
    return 0;
  }

  // Cleared before sampling, because evaluateSample applies the flag: an old true value would
  // distort the comparison of normals at the end.
  normalsFlipped = false;
  samples.clear();
  const CParametricGeometry* leftSideCurve = leftIso ? leftIso.get() : leftCurve;
  const CParametricGeometry* rightSideCurve = rightIso ? rightIso.get() : rightCurve;
  if (!leftSideCurve || !rightSideCurve) return 0;
  // A range that was set limits the sampling; otherwise the whole curve counts.
  const Interval leftWithin = leftRange.isSet ? leftRange : leftSideCurve->getRange(kDirU);
  const Interval rightWithin = rightRange.isSet ? rightRange : rightSideCurve->getRange(kDirU);
  const MK::List<double> leftParams = paramsWithin(*leftSideCurve, leftWithin, leftIso != nullptr);
  MK::List<double> rightParams = paramsWithin(*rightSideCurve, rightWithin, rightIso != nullptr);
  if (leftParams.empty() || rightParams.empty()) return 0;

  const CParametricGeometry& L = *leftSideCurve;
  const CParametricGeometry& R = *rightSideCurve;
  // Compares the ends paired crosswise and straight to see whether the curves run in opposite
  // directions. If L goes from (0,0,0) to (1,0,0) and R from (1,0,0) to (0,0,0), crossed is 0 and
  // straight is 2, so the right parameters are reversed. On a tie the order stays.
  const double crossed =
      distanceBetween(R.pointAt(rightParams.front()), L.pointAt(leftParams.back())) +
      distanceBetween(R.pointAt(rightParams.back()), L.pointAt(leftParams.front()));
  const double straight =
      distanceBetween(R.pointAt(rightParams.front()), L.pointAt(leftParams.front())) +
      distanceBetween(R.pointAt(rightParams.back()), L.pointAt(leftParams.back()));
  if (crossed < straight) std::ranges::reverse(rightParams);
  // The ends pair up as they are: a foot at the end of a curve is seldom at right angles, so that
  // the matching below would leave the corners apart.
  samples.push_back({float(leftParams.front()), float(rightParams.front())});
  samples.push_back({float(leftParams.back()), float(rightParams.back())});
  // Both directions are needed, since each side has parameters of its own that the other may lack.
  // The samples are therefore not sorted along the seam: first the two end pairs, then the left
  // side's matches, then the right side's.
  matchParams(L, leftParams, R, rightParams.front(), true, samples);
  matchParams(R, rightParams, L, leftParams.front(), false, samples);

  if (hasFixedPointList() && !hasFixedCurve() && !samples.empty()) {
    DerivTable left{};
    DerivTable right{};
    if (evaluateSample(0, left, right, 1)) {
      // Sample 0 is the pair of first ends. Normals that point apart there, with a negative dot
      // product, mark the whole seam as flipped.
      normalsFlipped = dot(cross(left[1][0], left[0][1]), cross(right[1][0], right[0][1])) < 0;
    }
  }
  return static_cast<int>(samples.size());
}

bool CCoEdge::refineSamples() {
  const CParametricGeometry* left = leftBoundaryCurve();
  const CParametricGeometry* right = rightBoundaryCurve();
  if (!left || !right) return false;
  for (SeamSample& sample : samples) {
    double r = sample.rightParam;
    projectPointOnCurve(*right, left->pointAt(sample.leftParam), r);
    double l = sample.leftParam;
    // Starts from the new r, not from the stored right parameter, so that both values describe the
    // same place. Samples are neither tested for a match nor dropped here.
    projectPointOnCurve(*left, right->pointAt(r), l);
    sample = {float(l), float(r)};
  }
  return true;
}

Quellorn::CGridPoint* CCoEdge::startGridPoint() const {
  // The index is -1 until the co-edge has been placed on a list, and also when the list does not
  // contain the point.
  if (!pointList || startIndex < 0 || startIndex >= pointList->count()) return nullptr;
  return &(*pointList)[startIndex];
}

Quellorn::CGridPoint* CCoEdge::endGridPoint() const {
  if (!pointList || endIndex < 0 || endIndex >= pointList->count()) return nullptr;
  return &(*pointList)[endIndex];
}

bool CCoEdge::hasFixedCurve() const { return pointList && pointList->hasFixedCurve(); }
bool CCoEdge::hasFixedPointList() const { return pointList && pointList->isCurveFixed(); }
