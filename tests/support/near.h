#pragma once

#include <gmock/gmock.h>

#include "kernel/base/vector.h"

namespace test {

/// Matches a `Vector`, `CVertex` or `CVector` of the same length within a Euclidean distance.
MATCHER_P2(IsWithin, expected, tolerance, "") {
  const Vector actual = arg;
  *result_listener << "which is " << distanceBetween(actual, expected) << " away";
  return actual.size() == expected.size() && distanceBetween(actual, expected) <= tolerance;
}

/// `EXPECT_THAT(point, IsNear({1, 2, 3}))`.
inline auto IsNear(const Vector& expected, double tolerance = 1e-12) {
  return IsWithin(expected, tolerance);
}

}  // namespace test
