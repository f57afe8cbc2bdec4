#pragma once

#include <optional>
#include <span>
#include <vector>

#include "kernel/base/solvers/sparse_matrix.h"

/// Solves Ax = b by elimination, once for each b; linear in the size for a banded matrix. With more
/// columns than rows it gives the shortest x. Nothing for dependent rows that the elimination
/// meets: check the residual, as one that is nearly singular passes.
std::optional<std::vector<Vector>> solveSparseLU(const SparseMatrix& matrix,
                                                 std::span<const Vector> rightSides);
