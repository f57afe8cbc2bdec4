/*
 * Finds the turn by writing the dot product as one shifted cosine and taking the root nearer to
 * zero.
 */
#include "kernel/base/solvers/best_alpha.h"

#include "kernel/base/log.h"

CFindBestAlpha::CFindBestAlpha(const Vector& target, const Vector& axis, const Vector& v) {
  // target · R(angle) v = a cos(angle) + b sin(angle) + c.
  const Vector unit = axis.normalized();
  const double c = dot(target, unit) * dot(v, unit);
  const double a = dot(target, v) - c;
  const double b = dot(target, cross(unit, v));
  if (const double amplitude = std::hypot(a, b); amplitude > 1e-8) {
    const double peak = std::atan2(b, a);
    // When |c| exceeds the amplitude there is no root, and the clamp picks the peak or the trough.
    m_angle = peak - std::copysign(std::acos(std::clamp(-c / amplitude, -1.0, 1.0)), peak);
  }
  logfile::diagnostics() << "optimal angle = " << m_angle << '\n';
}
