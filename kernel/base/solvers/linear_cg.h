#pragma once

#include <functional>

#include "kernel/base/progress.h"
#include "kernel/base/vector.h"

/// Conjugate gradients for A x = b from `x`, with A given by its product. Makes at least one step.
/// It keeps the best iterate, so the result is never worse than the start even when A is not
/// positive definite, and returns that iterate's squared residual.
double solveLinearCG(const std::function<Vector(const Vector&)>& multiply, const Vector& b,
                     Vector& x, int maxIterations, double tolerance,
                     const CProgressFeature& reporter = {});
