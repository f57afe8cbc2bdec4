#pragma once

#include <memory>

#include "kernel/nurbs/spline/nurbs_surf.h"

/// A closed curve of `degree` through the points of the curve at its distinct knots. Null for fewer
/// than three such points, or where no curve passes through them.
std::unique_ptr<iTorv::NurbsSurf> reinterpolateWithDegree(const iTorv::NurbsSurf& curve,
                                                          int degree);
