#pragma once

#include <memory>
#include <vector>

#include "kernel/base/vector.h"
#include "kernel/base/vertex.h"

/// Interpolates values of three components, as a rule displacements, between scattered centres:
/// a sum of radial functions and, for the first three kernels, a polynomial.
///
/// `compute` takes cubic time and quadratic memory: thin the centres to a few thousand.
class iPolScatteredDataRBF {
 public:
  /// With r the distance, c the shape parameter and s the largest distance of two centres.
  enum Kernel {
    kLinear = 0,               ///< r, and a linear polynomial.
    kThinPlate = 1,            ///< r² ln r, and a linear polynomial.
    kCubic = 2,                ///< r³, and a quadratic polynomial.
    kMultiquadric = 3,         ///< √((r c / s)² + 1)
    kInverseMultiquadric = 4,  ///< 1 / √((r c / s)² + 1)
    kInverseQuadratic = 5,     ///< 1 / ((r c / s)² + 1)
    kGaussian = 6,             ///< exp(-c (r / s)²)
    kExponential = 7,          ///< exp(-r c / s)
    kReciprocal = 8,           ///< 1 / r, which is infinite at the centres and never solves.
    kCompact = 9               ///< Wendland's function, 0 beyond support factor × s / 1.2.
  };

  /// Any other number is r without a polynomial. The Gaussian sets the shape parameter to 6.8.
  void setKernelType(int type);
  void setShapeParameter(double shape) { m_kernel.shape = shape; }
  void setSupportFactor(double factor) { m_kernel.support = factor; }
  /// -1 for no polynomial.
  int getPolynomialDegree() const;

  /// Ignored unless both have three entries.
  void addPoint(const Vector& position, const Vector& value);
  int getNumPoints() const { return static_cast<int>(m_centres.size()); }
  bool getPoint(int index, Vector& position, Vector& value) const;

  /// Solves for the present centres and settings; coincident centres share their mean value.
  /// False when the result would not reproduce the values: the field is then zero everywhere.
  [[nodiscard]] bool compute();
  bool isSolved() const { return m_solved; }

  /// The field of the last `compute`. Safe from several threads.
  Vec3d evaluate(const Point3d& position) const;
  Vector evaluate(const Vector& position) const { return evaluate(position.toVertex()); }

 private:
  struct RadialFunction {
    int type = kLinear;
    double shape = 2.449489742783178;  // √6
    double support = 1;
    double scale = 1;

    double operator()(double r) const;
  };
  struct Centre {
    Point3d position;
    Vec3d value;
  };
  class Field;

  RadialFunction m_kernel;
  std::vector<Centre> m_centres;
  std::shared_ptr<const Field> m_field;
  bool m_solved = true;
};
