/*
 * Finds a platform pose by least squares: two points on an axis of the model are to meet two
 * points on the drill axis, with three angles and a translation as unknowns. The entry function at
 * the end derives both pairs of points, runs the conjugate gradient solver on the problem class
 * and then judges the outcome itself from a fresh value and gradient. The caller's result and the
 * device are written only after that check has passed.
 */
#include "guide/device/device_axis_fit.h"

#include "guide/device/stewart_platform.h"
#include "kernel/base/log.h"
#include "kernel/base/solvers/conjugate_gradient.h"

namespace {

// The model points and their targets share this span: a rigid pose keeps distances, so with two
// different spans the misses could not both reach zero.
constexpr double kAxisSpan = 250;

/// ½(|u|² + |v|²) for the misses u, v of the two axis points, over the Euler angles and the
/// translation of the pose.
class CFindOOH : public CConjugateGradient {
 public:
  CFindOOH(const Point3d& p1, const Point3d& p2, const Point3d& q1, const Point3d& q2,
           const C3DTransformation& input)
      : CConjugateGradient(6, true), m_q1(q1), m_q2(q2) {
    // The axis points turned back by the input's rotation and shifted by the first target as the
    // input sees it, so that a pose R, t moves them to R a + t.
    const C3DTransformation back = input.inverse();
    const Vec3d w = input.rotation.transposed() * (q1 - Point3d(input.translation));
    m_a1 = Vec3d(back.rotation * (p1 - Point3d())) + w;
    m_a2 = Vec3d(back.rotation * (p2 - Point3d())) + w;
  }

  struct Misses {
    Vec3d u, v;
  };
  Misses missesAt(const Vector& x) {
    // The update also refreshes the derivatives that evaluate reads, so the misses have to be
    // computed first, for the same x.
    const Matrix3& r = m_rotation.update(x[0], x[1], x[2]);
    const Vec3d t(x[3], x[4], x[5]);
    return {Vec3d(r * m_a1 + t - Vec3d(m_q1 - Point3d())),
            Vec3d(r * m_a2 + t - Vec3d(m_q2 - Point3d()))};
  }
  const EulerRotationDerivatives& rotation() const { return m_rotation; }

 protected:
  double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                  const Vector& direction) override {
    Vector at = x;
    at.addScaled(alpha, direction);
    const auto [u, v] = missesAt(at);
    if (withGradient) {
      for (int i = 0; i < 3; ++i) {
        const Matrix3& dr = m_rotation.derivatives()[i];
        // An angle acts on each point through the derivative of the rotation matrix. The
        // translation moves both points alike, so its part of the gradient is just u + v.
        gradient[i] = dot(u, dr * m_a1) + dot(v, dr * m_a2);
        gradient[3 + i] = u[i] + v[i];
      }
    }
    return (u.squaredLength() + v.squaredLength()) / 2;
  }

 private:
  Point3d m_q1, m_q2;
  Vec3d m_a1, m_a2;
  EulerRotationDerivatives m_rotation;
};

}  // namespace

bool runFindOOH(const C3DTransformation& modelFrame, const C3DTransformation& axisFrame, double h1,
                double h2, C3DTransformation& result, const C3DTransformation& input,
                const Vec3d& startAngles, CSPlatform& device) {
  C3DTransformation axis = axisFrame;
  axis.combineWith(modelFrame.inverse());
  const Point3d p1 = axis.transformVertex(Point3d(0, 0, h1));
  const Point3d p2 = axis.transformVertex(Point3d(0, 0, h1 + kAxisSpan));
  const double height = device.drillPointHeight + h2;
  const Point3d q1(0, 0, height);
  const Point3d q2(0, 0, height + kAxisSpan);

  CFindOOH problem(p1, p2, q1, q2, input);
  Vector x{startAngles.x(),       startAngles.y(),       startAngles.z(),
           input.translation.x(), input.translation.y(), input.translation.z()};
  problem.minimize(x, 3000, 0);

  Vector gradient(6);
  // A zero step along a zero direction evaluates at x itself. A value below 1e-10 means |u|² +
  // |v|² < 2e-10, so neither point misses its target by more than about 1.4e-5.
  const double value = problem.evaluateWithGradient(gradient, x, 0, Vector(6));
  const bool solved = value < 1e-10 && gradient.norm() < 1e-5;
  const bool talk = isDeveloperMode();
  if (!solved) {
    if (talk)
      logfile::diagnostics() << "not OK, fVal= " << value << " Normg=" << gradient.norm() << '\n';
    return false;
  }
  const double before = device.legLengthSum;
  result.set(EulerRotationDerivatives(x[0], x[1], x[2]).rotation(), Vector(x[3], x[4], x[5]));
  device.computeLegLengths(result);
  if (talk)
    logfile::diagnostics() << "final Length changes=" << device.legLengthSum - before << '\n';
  return true;
}
