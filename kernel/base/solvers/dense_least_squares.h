#pragma once

#include "kernel/base/solvers/matrix.h"

/// Lowers |Ax - b| from `x` without factorising. Reports to the matrix's `progress`.
void solveLScg(const Matrix& matrix, const Vector& b, Vector& x, int maxIterations);
