#pragma once

#include <memory>

#include "kernel/archive/surfaces.h"

// The archive's curves and surfaces as NURBS, which the kernel's geometry converts from.

/// The same curve over the same domain, with the same parameters. Null for a curve that is not
/// valid.
std::unique_ptr<ON_NurbsCurve> ON_NurbsCurveForm(const ON_Curve& curve);

/// The same surface over the same domains. A turned surface's circles become rational arcs of at
/// most a quarter turn, whose parameters agree with the angle's at the ends of each arc only: along
/// the border of the domain, and on lines of constant angle there, the two surfaces are one, and
/// in between a point of given parameters lies up to about 2 degrees around the axis from the
/// turned surface's. Null for a surface that is not valid, or one whose turned curve has no NURBS
/// form.
std::unique_ptr<ON_NurbsSurface> ON_NurbsSurfaceForm(const ON_Surface& surface);
