#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "kernel/base/solvers/sparse_matrix.h"
#include "kernel/nurbs/knots/knots.h"

/// Row i holds the basis functions at parameter i, in the columns of their control points.
SparseMatrix collocationMatrix(const knots& along, std::span<const double> params);

/// The control values that reproduce each list of `targets` up to rounding; the smallest ones, if
/// there is a choice. The lists are the coordinates x, y, z (and w) in turn, `dimension` a point.
/// When there are none, the coordinate that failed is reported after `prefix`.
std::optional<std::vector<Vector>> solveCollocation(const SparseMatrix& matrix,
                                                    std::span<const Vector> targets,
                                                    int dimension = 3,
                                                    std::string_view prefix = {});

/// Knots whose basis function i is centred on the ascending parameter i; cyclic for a positive
/// `period`. Of degree 0 when the parameters are too few or coincide.
knots averagedKnots(std::span<const double> params, int degree, double period);
