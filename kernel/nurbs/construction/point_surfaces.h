#pragma once

#include <memory>
#include <optional>
#include <span>

#include "kernel/base/data_point.h"
#include "kernel/base/lines.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// A surface over the points, which receive their parameters. It starts as their smallest rectangle
/// with 10 % more on every side, across `preferredNormal` if that is a unit vector and else in
/// their plane. For a `count` above 1 it is then drawn to the points, with about that many control
/// points along the longer side or, with `fixedCounts`, along both. Null for points without an
/// area.
std::unique_ptr<iTorv::NurbsSurf> fitSurfaceToPoints(CDataPointSubset& points,
                                                     const Vector& preferredNormal, int count,
                                                     bool fixedCounts, bool reassign);

/// The least-squares plane; nothing for fewer than three points.
std::optional<Ray3D> planeOfPointList(std::span<const Vector> points);
std::optional<Ray3D> planeOfCurveSamples(const CParametricGeometry& curve,
                                         std::span<const double> params);

/// Whether at least three points have normals, and these lean to both sides of the points' plane
/// but span no more than about 30° across it.
bool normalsNearlyInPlane(const CDataPointList& points);
