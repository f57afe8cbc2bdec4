#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kernel/nurbs/constraints/constraint.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/knots/parameters.h"

namespace iTorv {

/// A control point in homogeneous form: (w x, w y, w z, w).
using HomPoint = CVertex<double, 4>;

inline Point3d euclidean(const HomPoint& point) {
  return Point3d(point[0], point[1], point[2]) / point[3];
}

inline HomPoint homogeneous(const Point3d& point, double weight = 1) {
  return {weight * point[0], weight * point[1], weight * point[2], weight};
}

/// How the constrained fit treats a surface.
struct FitOptions {
  bool robustFit = false;      ///< Damp residuals that are large against `robustScale`.
  bool checkAfterFit = false;  ///< Check the fitted net for folds.
  double robustScale = std::numeric_limits<double>::max();
};

/// A NURBS surface or, with a single control point in v, a NURBS curve.
///
/// The class holds the data, keeps it consistent and evaluates it. Every algorithm is a free
/// function of this namespace, in a header named for it, with the surface as its first argument:
/// `insertKnotAt(surface, x, 1, kDirU)`. It reads through the accessors, keeps its work in a class
/// of its own and hands the result to `setNet` or `rebuild`.
///
/// Control point (i, j) has i along u. Indices wrap, so -1 is the last. Evaluation allocates
/// nothing.
class NurbsSurf : public CParametricGeometry {
 public:
  /// An empty surface, to read or copy into: one control point and no degree.
  NurbsSurf() : NurbsSurf(knots()) {}
  /// A curve, or with `v` a surface. All control points lie at the origin with weight 1.
  explicit NurbsSurf(knots u, knots v = knots());
  /// Reads the text form, with or without its header. `healthy` tells whether that worked.
  explicit NurbsSurf(std::istream& in);

  /// Copies the stored shape, colours, layer, header lines and fit options, but NOT the
  /// constraints, the collapsed boundaries or the reverse flags. Moving keeps everything.
  NurbsSurf(const NurbsSurf& other);
  NurbsSurf& operator=(const NurbsSurf& other) { return *this = NurbsSurf(other); }
  NurbsSurf(NurbsSurf&&) = default;
  NurbsSurf& operator=(NurbsSurf&&) = default;

  /// Takes over the stored shape, colours, layer and collapsed boundaries; resets the constraints.
  void copyFrom(const NurbsSurf& other);
  /// A copy with the reverse flags.
  std::unique_ptr<CParametricGeometry> clone() const override;
  /// Drops the knots, the net and the constraints.
  void clear();

  /// False after a failed read, and on unhealthy knots.
  bool healthy() const { return m_healthy && uKnots().healthy() && vKnots().healthy(); }
  /// Healthy and not empty.
  bool isComplete() const { return healthy() && getDegreeU() > 0; }
  bool isSurface() const override { return getLastIndexV() > 0; }
  bool isClosed() const override;
  int getMemorySize() const override;

  // Knots

  const knots& knotsOf(int dir) const { return m_knots[dir != kDirU]; }
  const knots& uKnots() const { return m_knots[kDirU]; }
  const knots& vKnots() const { return m_knots[kDirV]; }
  int getDegreeU() const { return uKnots().degree(); }
  int getDegreeV() const { return vKnots().degree(); }
  int getLastIndexU() const { return uKnots().lastIndex(); }
  int getLastIndexV() const { return vKnots().lastIndex(); }
  int getNumCtrlPtsU() const { return uKnots().getNumCtrlPts(); }
  int getNumCtrlPtsV() const { return vKnots().getNumCtrlPts(); }

  /// Replaces the knots of a direction and nothing else. False, and no change, unless they are
  /// healthy and for as many control points.
  bool replaceKnots(int dir, knots replacement);
  /// Maps the knots of a direction onto [a, b]; the shape stays.
  bool rescale(int dir, double a, double b) { return m_knots[dir != kDirU].rescale(a, b); }

  Interval getRange(int dir) const override { return knotsOf(dir).range(); }
  void trimRange(int dir, const Interval& range) override;
  Vector getKnotVectorU() const override;
  Vector getKnotVectorV() const override;
  MK::List<double> getBreakParamsU(bool withEnds) const override;
  MK::List<double> getBreakParamsV(bool withEnds) const override;
  Vector getSampleParamsU() const override;
  Vector getSampleParamsV() const override;

  // Control points

  /// Point (i, j) is entry i + j * numU.
  const std::vector<HomPoint>& ctrlNet() const { return m_net; }
  const HomPoint& ctrlPt(int i, int j = 0) const { return m_net[netIndex(i, j)]; }
  HomPoint& ctrlPt(int i, int j = 0) { return m_net[netIndex(i, j)]; }
  /// Point `index` along `dir` in row or column `line`.
  const HomPoint& ctrlPtAlong(int dir, int index, int line) const {
    return dir == kDirU ? ctrlPt(index, line) : ctrlPt(line, index);
  }
  /// The number of rows or columns that run along `dir`.
  int lineCount(int dir) const { return dir == kDirU ? getNumCtrlPtsV() : getNumCtrlPtsU(); }

  Vector getCtrlPt(int i, int j = 0) const { return euclidean(ctrlPt(i, j)); }
  Vector getCtrlPtAndWeight(int i, int j, double& weight) const;
  /// Moves a point and keeps its weight. On a collapsed boundary the whole pole moves, unless the
  /// surface is `rational`.
  void setCtrlPt(int i, int j, const Vector& point);
  /// From (x, y, z) with weight 1, or from (x, y, z, w).
  void setWeightedCtrlPt(int i, int j, const Vector& point);
  void setCtrlPtXyzW(int i, int j, const Vector& point, double weight);
  void setHomCtrlPt(int i, int j, const HomPoint& point) { ctrlPt(i, j) = point; }

  /// Whether some weight differs by more than 1e-8 from the first, or for `rational` from 1.
  bool hasVaryingWeights() const;
  bool rational() const;

  /// Replaces the knots and the net, and nothing else. A net of the wrong size leaves the surface
  /// empty and unhealthy.
  void setNet(knots u, knots v, std::vector<HomPoint> net);
  /// `setNet` with new knots in one direction and the `HomPoint`s `pointOf(index, line)` along it.
  /// The function still sees the old surface.
  template <class PointOf>
  void rebuild(int dir, knots replacement, const PointOf& pointOf);

  /// Exchanges u and v. Constraints keep their indices and positions.
  void swapUV();
  /// Stores a direction backwards over the same range; on a curve, u whatever `dir` says.
  /// Constraints keep their indices and positions.
  void reverseDir(int dir);

  // Collapsed boundaries: the sides recorded as poles, whose control points all coincide.

  const MK::Set<BoundaryPosition>& boundaryPositions() const { return m_poles; }
  bool hasBoundaryPosition(BoundaryPosition side) const { return m_poles.contains(side); }
  void addBoundaryPosition(BoundaryPosition side);
  /// Records every side that is collapsed now.
  void markSpecialBoundaries();
  /// Which of the outer rows along `dir` are collapsed: 1 the first, 2 the last, 3 both, or 0.
  int classifyBoundary(int dir) const;
  void spreadToBoundary(BoundaryPosition side, HomPoint point);
  /// Whether (i, j) lies in the outermost ring (band 0) or the two outermost (band 1).
  bool isBoundaryIndex(int i, int j, int band) const;

  // Constraints of the fit. A new surface has the one that fixes all weights.

  const std::vector<std::unique_ptr<CConstraint>>& constraints() const { return m_constraints; }
  /// Replaces the constraint that compares equal, if there is one.
  CConstraint* addConstraint(std::unique_ptr<CConstraint> constraint);
  template <class Predicate>
  void removeConstraintsIf(const Predicate& test) {
    std::erase_if(m_constraints, [&](const auto& constraint) { return test(*constraint); });
  }
  /// Back to the constraints of a new surface.
  void resetConstraints();

  // Evaluation of the stored shape: these ignore the reverse flags and the collapsed boundaries.
  // Parameters are wrapped into a cyclic range and clamped to any other.

  Vector evalPoint(double u, double v = 0) const;
  DerivTable computeDerivatives(int order, double u, double v) const;
  Vector getNormal(double u, double v) const override;
  /// At a corner of a curve, the direction halfway between the two sides.
  Vector getUnitTangent(double t) const;
  /// As `arcLength`.
  double spanLength(double a, double b, int nodes) const;

  // Evaluation with the reverse flags

  /// At a recorded pole the derivative along it, which is zero, is replaced by the direction in
  /// which it vanishes, so that Su × Sv is the normal there too.
  DerivTable evalDerivatives(int order, double u, double v) const override;
  Vector pointAt(double u, double v = 0) const override;
  void getPointAndNormal(double u, double v, Vector& point, Vector& normal) const;
  /// Between the parameters of the reversed directions and the stored ones, either way.
  void mapReversedParams(double& u, double& v) const;

  // Text. A failed read leaves the surface empty and unhealthy, with the reason in the diagnostics.

  bool read(std::istream& in) override;
  bool write(std::ostream& out) const override;
  /// Reads the text form, and the header if one comes first.
  bool readText(std::istream& in);
  /// False for an unhealthy surface.
  bool writeText(std::ostream& out) const override;

  /// Lines beginning with '#' that the text form carries along.
  std::vector<std::string> headerLines;
  FitOptions fitOptions;

 private:
  int netIndex(int i, int j) const {
    const int numU = getNumCtrlPtsU();
    return wrapIndex(i, numU) + wrapIndex(j, getNumCtrlPtsV()) * numU;
  }
  void markUnhealthy();
  Vector asTraversed(int dir, Vector params) const;
  MK::List<double> breakParams(int dir, bool withEnds) const;

  std::array<knots, 2> m_knots;
  std::vector<HomPoint> m_net;
  MK::Set<BoundaryPosition> m_poles;
  std::vector<std::unique_ptr<CConstraint>> m_constraints;
  bool m_healthy = true;
};

template <class PointOf>
void NurbsSurf::rebuild(int dir, knots replacement, const PointOf& pointOf) {
  const bool inU = dir == kDirU;
  const int count = replacement.getNumCtrlPts();
  const int lines = lineCount(dir);
  std::vector<HomPoint> net(static_cast<std::size_t>(count) * lines);
  for (int line = 0; line < lines; ++line) {
    for (int i = 0; i < count; ++i)
      net[inU ? i + line * count : line + i * lines] = pointOf(i, line);
  }
  if (inU) {
    setNet(std::move(replacement), vKnots(), std::move(net));
  } else {
    setNet(uKnots(), std::move(replacement), std::move(net));
  }
}

}  // namespace iTorv

/// Null for null and for any other kind of geometry.
inline iTorv::NurbsSurf* asNurbsSurf(CParametricGeometry* geometry) {
  return dynamic_cast<iTorv::NurbsSurf*>(geometry);
}
inline const iTorv::NurbsSurf* asNurbsSurf(const CParametricGeometry* geometry) {
  return dynamic_cast<const iTorv::NurbsSurf*>(geometry);
}
