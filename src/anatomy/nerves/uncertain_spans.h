#pragma once

#include <vector>

#include "anatomy/nerves/canal_bridge.h"
#include "kernel/base/vertex.h"

/// The piece of a canal's centre line, a polyline, that each uncertain stretch covers: from the
/// point of the line nearest to the stretch's one end to the point nearest to its other, in the
/// line's direction. Aligned with `stretches`; a stretch whose two ends come to one place on the
/// line covers nothing and has an empty piece, as every stretch has on a line of fewer than two
/// points.
std::vector<std::vector<Point3d>> uncertainSpans(const std::vector<Point3d>& line,
                                                 const std::vector<UncertainStretch>& stretches);

double polylineLength(const std::vector<Point3d>& line);
