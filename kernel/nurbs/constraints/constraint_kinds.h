#pragma once

#include <memory>

#include "kernel/base/containers.h"
#include "kernel/base/vector.h"
#include "kernel/nurbs/constraints/constraint.h"
#include "kernel/nurbs/geometry/boundary_position.h"

// i and j are indices of control points along u and v. Those read from a text may lie outside the
// net.

namespace iTorv {
class NurbsSurf;
}

enum class ContinuityKind {
  inPlane,
  orthoPlane,
  C0Fix,
  C1Fix,
  epsG1Fix,
  C2Fix,
  symmetry,
  normal,
  normalDirection
};

/// Holds one side of a surface. A side has at most one.
class CBoundaryConstraint final : public iTorv::CConstraint {
 public:
  CBoundaryConstraint() = default;
  CBoundaryConstraint(BoundaryPosition side, ContinuityKind held, const Vector& at = {},
                      const Vector& along = {})
      : position(side), continuity(held), point(at.toVertex()), direction(along.toVertex()) {}

  ConstraintKind kind() const override { return ConstraintKind::Boundary; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override;

  BoundaryPosition position = undefinedPosition;
  ContinuityKind continuity = ContinuityKind::inPlane;
  Vector point{0, 0, 0};      ///< For `epsG1Fix` the adjusted second control point.
  Vector direction{0, 0, 0};  ///< The plane's normal, or for `epsG1Fix` the end tangent.

 private:
  bool hasSameTarget(const CConstraint& other) const override;
  void writeFields(std::ostream& out) const override;
};

/// Keeps weights as they are. A surface has at most one.
class CFixWeightsConstraint final : public iTorv::CConstraint {
 public:
  enum Mode { fixAllWeights, fixCornerWeights };

  explicit CFixWeightsConstraint(Mode fixed = fixAllWeights) : mode(fixed) {}

  ConstraintKind kind() const override { return ConstraintKind::Weights; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override;

  Mode mode;

 private:
  bool hasSameTarget(const CConstraint&) const override { return true; }
  void writeFields(std::ostream& out) const override;
};

/// Only the control points within these bounds, both included, may move.
class CIJRegionConstraint final : public iTorv::CConstraint {
 public:
  ConstraintKind kind() const override { return ConstraintKind::IJRegion; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override;

  int iMin = 0;
  int jMin = 0;
  int iMax = 0;
  int jMax = 0;

 private:
  bool hasSameTarget(const CConstraint& other) const override;
  void writeFields(std::ostream& out) const override;
};

/// Point 1 moves with point 2, or with the point at `ratio` of the way from 2 to 3. It never
/// replaces another.
class CIJRelationConstraint final : public iTorv::CConstraint {
 public:
  CIJRelationConstraint() = default;
  CIJRelationConstraint(int firstI, int firstJ, int secondI, int secondJ, int thirdI = -1,
                        int thirdJ = -1, double share = 0)
      : i1(firstI), j1(firstJ), i2(secondI), j2(secondJ), i3(thirdI), j3(thirdJ), ratio(share) {}

  ConstraintKind kind() const override { return ConstraintKind::IJRelation; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override;
  bool threePoints() const { return i3 != -1 && j3 != -1; }

  int i1 = 0, j1 = 0;
  int i2 = 0, j2 = 0;
  int i3 = -1, j3 = -1;
  double ratio = 0;

 private:
  bool hasSameTarget(const CConstraint&) const override { return false; }
  void writeFields(std::ostream& out) const override;
};

/// Holds one control point in the plane through `point` across `direction`, on the line along it,
/// or where it is.
class CIJSingleConstraint final : public iTorv::CConstraint {
 public:
  enum Mode { inPlane, inLine, fixed };

  CIJSingleConstraint() = default;
  /// Also applies the constraint to the surface, but does not add it.
  CIJSingleConstraint(iTorv::NurbsSurf& surface, int indexU, int indexV, const Vector& through,
                      const Vector& along, Mode held);

  ConstraintKind kind() const override { return ConstraintKind::IJSingle; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override;
  /// Sets `point` and drops the control point onto the plane or line.
  void applyToSurface(iTorv::NurbsSurf& surface, const Vector& through);

  Mode mode = fixed;
  int i = 0;
  int j = 0;
  Vector point{0, 0, 0};
  Vector direction{0, 0, 0};

 private:
  bool hasSameTarget(const CConstraint& other) const override;
  void writeFields(std::ostream& out) const override;
};

/// Keeps the knots `firstKnot` to `lastKnot` removable in the rows `firstRow` to `lastRow`.
class CRemoveKnotsConstraint final : public iTorv::CConstraint {
 public:
  ConstraintKind kind() const override { return ConstraintKind::KnotContinuity; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override;

  int firstKnot = 0;
  int lastKnot = 0;
  int firstRow = 0;
  int lastRow = 0;
  bool inU = true;
  bool textFlag = false;       ///< Only carried through the text.
  MK::List<int> removeCounts;  ///< One for each knot.

 private:
  bool hasSameTarget(const CConstraint& other) const override;
  void writeFields(std::ostream& out) const override;
};

/// Every control point moves only along the surface's normal. A surface has at most one.
class CAllNormalsConstraint final : public iTorv::CConstraint {
 public:
  ConstraintKind kind() const override { return ConstraintKind::AllNormals; }
  void addEquations(iTorv::ConstraintAssembly& assembly) override;
  void draw(const iTorv::NurbsSurf& surface, Canvas& canvas, double size) const override;
  std::istream& readText(std::istream& in) override { return in; }

 private:
  bool hasSameTarget(const CConstraint&) const override { return true; }
  void writeFields(std::ostream&) const override {}
};

/// Reads a key and the constraint of that kind. Null for a kind without a class, which is reported,
/// and when the stream fails.
std::unique_ptr<iTorv::CConstraint> readConstraint(std::istream& in);
