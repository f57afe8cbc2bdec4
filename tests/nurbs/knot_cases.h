/*
 * Gives tests a shared list of named knot vectors, clamped, open and cyclic, so that one check can
 * loop over them all and name the layout that fails.
 */
#pragma once

#include "tests/support/splines.h"

struct KnotCase {
  const char* name;
  knots vector;
};

/// Every layout that the knot operations must handle.
inline std::vector<KnotCase> knotCases() {
  using Values = std::vector<double>;
  // A value repeated in a list is a multiple knot: the threefold 3 in the cubic leaves only
  // continuity there.
  return {
      {"Bezier", knots(3, 3, 0, 1)},
      {"polyline", knots(4, 1, 0, 1)},
      {"clamped", knots::clamped(Values{-1, 0.3, 1, 1, 2.5, 3, 3, 3, 4}, 3)},
      {"quintic", knots::clamped(Values{0, 0.4, 1.5, 2}, 5)},
      {"open", knots(6, 3, 0, 2, knots::OpenEnd)},
      {"polygon", knots::periodic(Values{0, 1, 1.5, 4, 4.7}, 1)},
      {"circle", test::circle(1).uKnots()},
      {"uniform cyclic", knots(6, 3, 0, 1, knots::CyclicEnd)},
      {"cyclic", knots::periodic(Values{0.5, 0.7, 2, 2, 3.1, 4, 5.5}, 3)},
      {"seam split over both ends", knots::periodic(Values{0, 0, 1, 2.5, 3, 4, 4}, 4)},
      {"period shorter than the degree", knots::periodic(Values{0, 1, 2.5}, 3)},
  };
}
