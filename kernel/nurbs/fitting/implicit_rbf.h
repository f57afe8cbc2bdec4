#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/base/solvers/rbf.h"

/// A field whose first component is 0 on the points, 1 at `offset` along their `Normal` and -1 as
/// far against it, and 0 at 5 × `offset` along a `Tangent` where they have one. Only the points
/// with a normal count, thinned to about `target`; they are marked `kUvFree`. Null where the field
/// cannot be solved.
std::unique_ptr<iPolScatteredDataRBF> buildImplicitRBF(CDataPointSubset points, int target,
                                                       int kernelType, double offset);
