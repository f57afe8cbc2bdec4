#pragma once

#include <span>

#include "kernel/base/data_point.h"

/// The positions in the list of about `target` points that spread evenly over a surface: from each
/// cell of a grid the one nearest to the cell's mean. They come in the order of the cells.
MK::List<int> reduceToCount(std::span<const Point3f> points, int target, double tolerance = 0.2);
MK::List<int> reduceToCount(std::span<const Vector> points, int target);

/// The positions of those points that no earlier kept one is closer to than `distance`.
MK::List<int> thinByDistance(std::span<const Vector> points, double distance);

/// Thins a selection to about `target` points if it has more, and then to the least distance.
void sampleEquispaced(CDataPointSubset& points, int target, double minDistance);
