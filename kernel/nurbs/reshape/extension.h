#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

// Lengthening beyond a side. The start of a curve is `uvWest` or `uvSouth`, its end either other.

/// Pushes the outermost control points `distance` along the tangents there, or along their mean,
/// which also bends the outer span; `insertMiddleKnot` then halves that. False, and no change, for
/// a cyclic direction and a distance that is not positive.
bool extendAtBoundary(iTorv::NurbsSurf& surface, BoundaryPosition side, double distance,
                      bool commonDirection = false, bool insertMiddleKnot = false);

struct ExtensionOptions {
  int order = 2;               ///< The highest derivative that goes on without a jump.
  double fraction = 1;         ///< The length of the new span, in parameter, by the outer one's.
  bool extensionOnly = false;  ///< Gives the new span alone, over [0, 1].
  bool removeKnots = false;    ///< Takes out the copies of the old end that `order` frees, but one.
  bool removeAllAtEnd = false;  ///< Takes out that one too.
};

/// A copy with one more span; the old shape keeps its parameters. Null for a direction that is not
/// clamped and a fraction that is not positive.
std::unique_ptr<iTorv::NurbsSurf> extendBoundary(const iTorv::NurbsSurf& surface,
                                                 BoundaryPosition side,
                                                 const ExtensionOptions& options);

/// A copy prolonged straight on past the start of u, or past its end, by `fraction` of the outer
/// span. Null where `extendBoundary` gives none.
std::unique_ptr<iTorv::NurbsSurf> extendSurface(const iTorv::NurbsSurf& surface, double fraction,
                                                bool atEnd);

/// Extends both sides of each direction, to the order 2 at most. False, and no change, when one of
/// them fails.
bool extendSurfaceAllSides(iTorv::NurbsSurf& surface, ExtensionOptions inU, ExtensionOptions inV);
