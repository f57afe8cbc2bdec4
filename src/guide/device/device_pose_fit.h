#pragma once

#include <array>

#include "kernel/base/rotation.h"
#include "kernel/base/solvers/nls.h"
#include "kernel/base/vertex.h"

/// The unit direction of a leg in stereographic coordinates (u, v) from a pole (0, 0, ±1), which
/// every direction but the pole itself has.
struct LegDirection {
  double u = 0;
  double v = 0;
  int poleSign = 1;
  bool switchEnabled = true;

  struct Derivatives {
    Vec3d d;   ///< The unit direction.
    Vec3d du;  ///< ∂d/∂u
    Vec3d dv;  ///< ∂d/∂v
  };
  Derivatives evaluate() const;

  /// Describes the same direction from the other pole.
  void switchPole();
};

/// The pose of the device's platform for six leg lengths, solved together with the direction of
/// every leg: leg k reaches from base joint k along its direction by its length to platform joint
/// k. Unknowns: (u, v) of each leg at 2k, 2k + 1, the translation at 12 to 14 and the Euler angles
/// (a, b, c) of `EulerRotationDerivatives` at 15 to 17. Starts level and untwisted at the height
/// 283.34, close to the home configuration.
class CFindTrafo : public CNLS {
 public:
  CFindTrafo(const std::array<double, 6>& targetLengths, const std::array<Point3d, 6>& baseJoints,
             const std::array<Point3d, 6>& platformJoints);

  /// May be changed between solves; the unknowns carry over.
  std::array<double, 6> targetLengths;

  Vec3d translation() const { return {x[12], x[13], x[14]}; }
  Vec3d angles() const { return {x[15], x[16], x[17]}; }
  const LegDirection& leg(int k) const { return m_legs[k]; }

 protected:
  bool evaluate(bool withJacobian, const Vector& at, Vector& r, SparseMatrix& jacobian) override;
  void initMatrix(SparseMatrix& jacobian) override;

 private:
  std::array<LegDirection, 6> m_legs;
  std::array<Point3d, 6> m_baseJoints;
  std::array<Point3d, 6> m_platformJoints;
  EulerRotationDerivatives m_rotation;
};
