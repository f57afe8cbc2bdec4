#pragma once

#include <iosfwd>

class Canvas;

enum class ConstraintKind {
  Boundary,
  IJRegion,
  Weights,
  IJRelation,
  IJSingle,
  KnotContinuity,
  SimpleGeometry,  ///< Occurs in texts, but has no class.
  AllNormals
};

namespace iTorv {

class ConstraintAssembly;
class NurbsSurf;

/// A restriction on how a fit may move the control points of the surface that owns it.
class CConstraint {
 public:
  virtual ~CConstraint() = default;

  virtual ConstraintKind kind() const = 0;

  /// Appends the linear equations on the change of the control net that keep this constraint.
  virtual void addEquations(ConstraintAssembly& assembly) = 0;
  /// Marks what it holds on the surface, with markers of half size `size`.
  virtual void draw(const NurbsSurf& surface, Canvas& canvas, double size) const = 0;

  /// Whether both restrict the same thing, so that a surface keeps only the later one.
  bool compare(const CConstraint& other) const {
    return kind() == other.kind() && hasSameTarget(other);
  }

  /// Writes the key of the kind and the fields.
  std::ostream& writeText(std::ostream& out) const;
  /// Reads the fields; the caller has consumed the key.
  virtual std::istream& readText(std::istream& in) = 0;

 protected:
  /// `other` is of this kind.
  virtual bool hasSameTarget(const CConstraint& other) const = 0;
  virtual void writeFields(std::ostream& out) const = 0;
};

}  // namespace iTorv
