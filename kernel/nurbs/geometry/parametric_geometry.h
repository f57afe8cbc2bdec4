#pragma once

#include <array>
#include <iosfwd>
#include <memory>

#include "kernel/base/box.h"
#include "kernel/base/containers.h"
#include "kernel/base/geo_object.h"
#include "kernel/base/interval.h"
#include "kernel/base/vector.h"
#include "kernel/nurbs/geometry/boundary_position.h"

inline constexpr int kMaxDerivOrder = 3;

/// Entry [k][l] is the derivative k times in u and l times in v, so [0][0] is the point. A curve
/// fills [k][0]. Entries beyond the order asked for are zero.
using DerivTable = std::array<std::array<Vec3d, kMaxDerivOrder + 1>, kMaxDerivOrder + 1>;

/// A curve C(u), which is evaluated with v = 0, or a surface S(u, v).
///
/// Nothing is cached: every `const` operation sees the present shape and is safe from several
/// threads. A reversed direction runs backwards over the same range, and all parameters that this
/// interface takes and gives are those of the reversed direction.
///
/// What needs only this interface is a free function in a header of its own, not a member.
class CParametricGeometry : public CGeoObject {
 public:
  /// Null for what cannot be copied.
  virtual std::unique_ptr<CParametricGeometry> clone() const = 0;
  /// A rough size in bytes.
  virtual int getMemorySize() const = 0;
  /// The object's own text, without the header that `write` puts first.
  virtual bool writeText(std::ostream& out) const = 0;

  virtual bool isSurface() const { return false; }
  bool isCurve() const { return !isSurface(); }
  /// True also for a curve that lies on a surface, and so has normals.
  virtual bool hasSurface() const { return isSurface(); }
  /// The number of coordinates of a point.
  int getGeoType() const { return 3; }

  virtual Interval getRange(int dir) const = 0;
  virtual void trimRange(int dir, const Interval& range) = 0;
  double getStartU() const { return getRange(kDirU).start; }
  double getEndU() const { return getRange(kDirU).end; }
  double getStartV() const { return getRange(kDirV).start; }
  double getEndV() const { return getRange(kDirV).end; }

  virtual bool isReversedU() const { return m_reversed[kDirU]; }
  virtual bool isReversedV() const { return m_reversed[kDirV]; }
  virtual void reverseU() { m_reversed[kDirU] = !m_reversed[kDirU]; }
  virtual void reverseV() { m_reversed[kDirV] = !m_reversed[kDirV]; }

  /// The ends of the range and the parameters between them where a corner may lie, ascending.
  /// Empty when that is not known.
  virtual Vector getKnotVectorU() const = 0;
  virtual Vector getKnotVectorV() const = 0;
  /// The parameters at which the smooth pieces meet, ascending.
  virtual MK::List<double> getBreakParamsU(bool withEnds) const;
  virtual MK::List<double> getBreakParamsV(bool withEnds) const;
  /// Ascending parameters from end to end, dense enough to catch the shape roughly.
  virtual Vector getSampleParamsU() const;
  virtual Vector getSampleParamsV() const;

  /// The derivatives up to the total order `order`.
  virtual DerivTable evalDerivatives(int order, double u, double v) const = 0;
  virtual Vector pointAt(double u, double v = 0) const { return evalDerivatives(0, u, v)[0][0]; }
  Vector getDerivU(double u, double v) const { return evalDerivatives(1, u, v)[1][0]; }
  Vector getDerivV(double u, double v) const { return evalDerivatives(1, u, v)[0][1]; }
  /// Not normalised.
  Vector getTangent(double t) const { return getDerivU(t, 0); }
  Vector getStartPoint() const { return pointAt(getStartU()); }
  Vector getEndPoint() const { return pointAt(getEndU()); }
  Vector getStartTangent() const { return getTangent(getStartU()); }
  Vector getEndTangent() const { return getTangent(getEndU()); }

  /// Any output may be null. The normal is zero unless `hasSurface`.
  virtual bool getCurveDerivatives(double t, Vector* point, Vector* first, Vector* second,
                                   Vector* normal) const;
  /// Su × Sv as a unit vector, or zero where it vanishes.
  virtual Vector computeNormal(double u, double v) const;
  virtual Vector getNormal(double u, double v) const { return computeNormal(u, v); }
  /// A unit vector across a curve, in the tangent plane of its surface if it has one.
  virtual Vector getSideVector(double t, bool exact) const;
  /// The principal curvatures, k1 <= k2, positive where the surface bends towards `normal`. False
  /// for a curve and where the surface is degenerate.
  bool getCurvature(double u, double v, double& k1, double& k2, Vector& normal) const;

  /// The box of the points at the sample parameters. The shape may bulge out of it.
  void getBoundingBox(Vector& min, Vector& max) const;
  /// The same for a surface; a curve is sampled twenty times as densely.
  Box3f boundingBox() const;

  /// The length from a to b at v = 0, by one Gauss-Legendre rule of 3 to 10 nodes: accurate within
  /// one smooth piece. `arcLengthBetween` is for any stretch.
  double arcLength(double a, double b, int nodes) const;
  /// The length of the whole u range at v = 0.
  virtual double approxLength() const;
  /// Whether this is a curve whose ends are closer than 5e-4 of its length. Costs `approxLength`.
  virtual bool isClosed() const;

  /// Free associations for the caller; they own nothing.
  CParametricGeometry* getLinkA() const { return m_linkA; }
  CParametricGeometry* getLinkB() const { return m_linkB; }
  void setLinkA(CParametricGeometry* link) { m_linkA = link; }
  void setLinkB(CParametricGeometry* link) { m_linkB = link; }

  void setColour(double red, double green, double blue) { colour = Vector(red, green, blue); }
  void setBkColour(double red, double green, double blue) { bkColour = Vector(red, green, blue); }

  /// Of the front and of the back: three entries, or none when not set.
  Vector colour;
  Vector bkColour;

 protected:
  bool isReversed(int dir) const { return m_reversed[dir]; }
  void setReversed(int dir, bool reversed) { m_reversed[dir] = reversed; }

 private:
  std::array<bool, 2> m_reversed{};
  CParametricGeometry* m_linkA = nullptr;
  CParametricGeometry* m_linkB = nullptr;
};

/// Turns the derivatives by a direction into those by its reverse.
void negateOddDerivatives(DerivTable& table, int dir);
