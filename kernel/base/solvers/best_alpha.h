#pragma once

#include "kernel/base/vector.h"

/// The smallest turn about `axis` that makes `v` orthogonal to `target`, or as nearly so as a turn
/// can.
class CFindBestAlpha {
 public:
  CFindBestAlpha(const Vector& target, const Vector& axis, const Vector& v);

  /// Right-handed, in [-π, π].
  double angle() const { return m_angle; }

 private:
  double m_angle = 0;
};
