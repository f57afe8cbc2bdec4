/*
 * Converts curves and surfaces of the archive to NURBS. The two public functions refuse invalid
 * input, find the class by a chain of casts and return a new object that the caller owns, or null
 * for a class they do not know. Lines and polylines share one degree 1 form, planes become a
 * bilinear patch, and a turned surface is built from the NURBS form of its profile.
 */
#include "kernel/archive/nurbs_form.h"

#include <cmath>
#include <numbers>

namespace {

// Coordinates are stored multiplied by the weight: the point (2, 0, 0) with weight 0.5 becomes (1,
// 0, 0, 0.5). euclidean undoes this and needs a weight other than zero.
ON_4dPoint homogeneous(const ON_3dPoint& point, double weight = 1) {
  return {weight * point.x, weight * point.y, weight * point.z, weight};
}

ON_3dPoint euclidean(const ON_4dPoint& point) {
  return {point.x / point.w, point.y / point.w, point.z / point.w};
}

// Degree 1 through the points at the parameters.
std::unique_ptr<ON_NurbsCurve> polyline(int dimension, const std::vector<ON_3dPoint>& points,
                                        const std::vector<double>& parameters) {
  // With order 2 there are as many knots as control points, so each point's parameter is its knot.
  // There must be a parameter for each point.
  auto nurbs = std::make_unique<ON_NurbsCurve>(dimension, false, 2, std::ssize(points));
  for (std::size_t i = 0; i < points.size(); ++i) {
    nurbs->m_cv[i] = homogeneous(points[i]);
    nurbs->m_knot[i] = parameters[i];
  }
  return nurbs;
}

std::unique_ptr<ON_NurbsSurface> planeForm(const ON_PlaneSurface& plane) {
  auto nurbs = std::make_unique<ON_NurbsSurface>(3, false, 2, 2, 2, 2);
  // The knots come from the domain and the corners below from the extents, as the two ranges may
  // differ.
  for (int direction = 0; direction < 2; ++direction)
    nurbs->m_knot[direction] = {plane.m_domain[direction].t0, plane.m_domain[direction].t1};
  const auto end = [](const ON_Interval& range, int which) { return which ? range.t1 : range.t0; };
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      nurbs->CV(i, j) = homogeneous(
          plane.m_plane.PointAt(end(plane.m_extents[0], i), end(plane.m_extents[1], j)));
    }
  }
  return nurbs;
}

// The profile's control points turned about the axis through rational quadratic arcs, each of the
// same angle; the angle's parameters are spread evenly over the arcs.
std::unique_ptr<ON_NurbsSurface> turnedForm(const ON_RevSurface& turned) {
  const std::unique_ptr<ON_NurbsCurve> profile = ON_NurbsCurveForm(*turned.m_curve);
  if (!profile) return nullptr;
  ON_3dVector axis = turned.m_axis_to - turned.m_axis_from;
  axis.Unitize();
  const double sweep = turned.m_angle.Length();
  // An arc spans at most a quarter turn: 100 degrees give 2 arcs of 50. The small subtraction
  // keeps a full turn at 4 arcs when rounding puts the quotient just above 4, and a tiny sweep
  // still gets one arc.
  const int arcs = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2) - 1e-9)));
  const double half = sweep / arcs / 2;
  // Neighbouring arcs share an end point, so 4 arcs need 9 control points around.
  const int around = 2 * arcs + 1;

  auto nurbs =
      std::make_unique<ON_NurbsSurface>(3, true, 3, profile->m_order, around, profile->CVCount());
  // The integer division k / 2 doubles each knot: 2 arcs give the fractions 0, 0, 0.5, 0.5, 1, 1
  // of the parameter range.
  for (int k = 0; k < 2 * arcs + 2; ++k)
    nurbs->m_knot[0][k] = turned.m_t.ParameterAt(static_cast<double>(k / 2) / arcs);
  nurbs->m_knot[1] = profile->m_knot;
  for (int j = 0; j < profile->CVCount(); ++j) {
    const ON_4dPoint& cv = profile->m_cv[j];
    const ON_3dPoint point = euclidean(cv);
    const ON_3dPoint centre =
        turned.m_axis_from + ON_DotProduct(point - turned.m_axis_from, axis) * axis;
    // x points from the axis to the profile point, and y is x turned by a right angle, equally
    // long because the axis has unit length. For a point on the axis both are zero, and the whole
    // row falls on the centre.
    const ON_3dVector x = point - centre, y = ON_CrossProduct(axis, x);
    for (int i = 0; i < around; ++i) {
      const double angle = turned.m_angle.t0 + i * half;
      // Even points lie on the circle. Odd ones lie where the tangents at the arc's ends meet,
      // hence farther out and with less weight: a quarter arc has a half angle of 45 degrees, so
      // stretch 1.414 and weight 0.707.
      const double stretch = i % 2 ? 1 / std::cos(half) : 1;
      const double weight = i % 2 ? std::cos(half) : 1;
      const ON_3dPoint at = centre + stretch * (std::cos(angle) * x + std::sin(angle) * y);
      // The arc's weight multiplies the profile's own, so a rational profile keeps its shape.
      nurbs->CV(i, j) = homogeneous(at, weight * cv.w);
    }
  }
  // The surface was built with the angle first; a transposed one has it second, so orders, knots
  // and control points all change places.
  if (turned.m_bTransposed) {
    auto swapped = std::make_unique<ON_NurbsSurface>(3, true, nurbs->m_order[1], nurbs->m_order[0],
                                                     nurbs->m_cv_count[1], nurbs->m_cv_count[0]);
    swapped->m_knot[0] = nurbs->m_knot[1];
    swapped->m_knot[1] = nurbs->m_knot[0];
    for (int i = 0; i < nurbs->m_cv_count[0]; ++i) {
      for (int j = 0; j < nurbs->m_cv_count[1]; ++j) swapped->CV(j, i) = nurbs->CV(i, j);
    }
    return swapped;
  }
  return nurbs;
}

}  // namespace

std::unique_ptr<ON_NurbsCurve> ON_NurbsCurveForm(const ON_Curve& curve) {
  if (!curve.IsValid()) return nullptr;
  if (const auto* nurbs = ON_NurbsCurve::Cast(&curve))
    return std::make_unique<ON_NurbsCurve>(*nurbs);
  if (const auto* line = ON_LineCurve::Cast(&curve))
    return polyline(line->m_dim, {line->m_from, line->m_to},
                    {line->m_domain.t0, line->m_domain.t1});
  if (const auto* points = ON_PolylineCurve::Cast(&curve))
    return polyline(points->m_dim, points->m_pline, points->m_t);
  return nullptr;
}

std::unique_ptr<ON_NurbsSurface> ON_NurbsSurfaceForm(const ON_Surface& surface) {
  if (!surface.IsValid()) return nullptr;
  std::unique_ptr<ON_NurbsSurface> nurbs;
  if (const auto* stored = ON_NurbsSurface::Cast(&surface)) {
    nurbs = std::make_unique<ON_NurbsSurface>(*stored);
  } else if (const auto* plane = ON_PlaneSurface::Cast(&surface)) {
    nurbs = planeForm(*plane);
  } else if (const auto* turned = ON_RevSurface::Cast(&surface)) {
    nurbs = turnedForm(*turned);
  }
  // The result is checked too, so a form that is not valid is never handed out.
  return nurbs && nurbs->IsValid() ? std::move(nurbs) : nullptr;
}
