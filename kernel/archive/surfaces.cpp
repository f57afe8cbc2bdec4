/*
 * Evaluates, checks, maps and stores three kinds of surface: a NURBS surface, a curve turned about
 * an axis, and a bounded piece of a plane. Each `Ev2Der` returns the point with its first and
 * second derivatives and divides by weights or interval lengths without testing them, so the
 * surface must pass `IsValid` first. The `Write` methods refuse an invalid surface before storing
 * anything, and the `Read` methods end with the same check, except when a turned surface meets an
 * unregistered class. A turned surface owns its profile curve.
 */
#include "kernel/archive/surfaces.h"

#include <cmath>

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/bspline_piece.h"

ON_OBJECT_IMPLEMENT(ON_Surface, ON_Geometry, "");
ON_OBJECT_IMPLEMENT(ON_NurbsSurface, ON_Surface, "4ed7d4de-e947-11d3-bfe5-0010830122f0");
ON_OBJECT_IMPLEMENT(ON_RevSurface, ON_Surface, "a16220d3-163b-11d4-8000-0010830122f0");
ON_OBJECT_IMPLEMENT(ON_PlaneSurface, ON_Surface, "4ed7d4df-e947-11d3-bfe5-0010830122f0");

namespace {

constexpr double kFullTurn = 2 * 3.14159265358979323846;

ON_3dVector xyz(const ON_4dPoint& p) { return {p.x, p.y, p.z}; }

bool requireValid(ON_BinaryArchive& archive, const ON_Object& object) {
  return object.IsValid() || archive.Fail("a surface is not valid");
}

// Knots of one direction: as many as the order and the count ask for, finite and rising overall.
bool knotsFit(const std::vector<double>& knots, int order, int count) {
  // Order 4 with 4 control points needs 6 knots, and the domain runs from `knots[2]` to
  // `knots[3]`. The size is tested before the knots are indexed, and in 64 bits so that large
  // counts cannot overflow.
  return order >= 2 && count >= order && std::ssize(knots) == std::int64_t{order} + count - 2 &&
         std::ranges::all_of(knots, ON_IsValid) && std::ranges::is_sorted(knots) &&
         knots[order - 2] < knots[count - 1];
}

// The box of the circle through `point` about the axis.
ON_BoundingBox circleBox(const ON_3dPoint& point, const ON_3dPoint& from, ON_3dVector axis) {
  const ON_3dPoint centre = from + ON_DotProduct(point - from, axis) * axis;
  const double radius = (point - centre).Length();
  ON_BoundingBox box;
  for (int i = 0; i < 3; ++i) {
    // The reach is the radius times the sine of the angle between the unit axis and the coordinate
    // direction: about the z axis with radius 2, it is 2 in x and y and 0 in z. Rounding can push
    // the square above 1, hence the clamp.
    const double reach = radius * std::sqrt(std::max(0.0, 1 - axis[i] * axis[i]));
    box.m_min[i] = centre[i] - reach;
    box.m_max[i] = centre[i] + reach;
  }
  return box;
}

}  // namespace

// All knots start at zero, so the surface is not valid and its `Domain` is 0 to 0 until rising
// knots are set. Negative counts give empty arrays.
ON_NurbsSurface::ON_NurbsSurface(int dimension, bool rational, int order0, int order1, int cvCount0,
                                 int cvCount1)
    : m_dim(dimension),
      m_is_rat(rational),
      m_order{order0, order1},
      m_cv_count{cvCount0, cvCount1},
      m_knot{std::vector<double>(std::max(order0 + cvCount0 - 2, 0)),
             std::vector<double>(std::max(order1 + cvCount1 - 2, 0))},
      m_cv(std::max(cvCount0, 0) * std::max(cvCount1, 0)) {}

ON_Interval ON_NurbsSurface::Domain(int direction) const {
  const int order = m_order[direction], count = m_cv_count[direction];
  const std::vector<double>& knots = m_knot[direction];
  return knotsFit(knots, order, count) ? ON_Interval{knots[order - 2], knots[count - 1]}
                                       : ON_Interval();
}

ON_Surface::Derivatives ON_NurbsSurface::Ev2Der(double u, double v) const {
  const int i0 = pieceStart(m_knot[0], m_order[0], m_cv_count[0], u);
  const int j0 = pieceStart(m_knot[1], m_order[1], m_cv_count[1], v);
  // Each row of the block gives its value and derivatives along v; those, as pieces along u, give
  // the mixed ones.
  std::array<BsplinePiece, 3> alongU;
  for (BsplinePiece& piece : alongU) piece.knots = m_knot[0].data() + i0;
  for (int i = i0; i < i0 + m_order[0]; ++i) {
    // The row is a view of `m_order[1]` neighbouring control points, so the second index must run
    // fastest in `m_cv`.
    const BsplinePiece row{{&CV(i, j0), &CV(i, j0) + m_order[1]}, m_knot[1].data() + j0};
    const std::array<ON_4dPoint, 3> at = row.evaluate(v);
    for (int k = 0; k < 3; ++k) alongU[k].points.push_back(at[k]);
  }
  const auto [a, au, auu] = alongU[0].evaluate(u);
  const auto [av, auv, unused] = alongU[1].evaluate(u);
  const ON_4dPoint avv = alongU[2].deBoor(u);

  // The quotient rule on the homogeneous derivatives.
  Derivatives d;
  // Control points hold coordinates multiplied by their weight: (2, 0, 0) with weight 2 is the
  // point (1, 0, 0). The second derivatives use the point and the first ones, so these must be
  // computed before them.
  const ON_3dVector p = xyz(a) / a.w;
  d.point = ON_3dPoint(p);
  d.du = (xyz(au) - au.w * p) / a.w;
  d.dv = (xyz(av) - av.w * p) / a.w;
  d.duu = (xyz(auu) - 2 * au.w * d.du - auu.w * p) / a.w;
  d.duv = (xyz(auv) - au.w * d.dv - av.w * d.du - auv.w * p) / a.w;
  d.dvv = (xyz(avv) - 2 * av.w * d.dv - avv.w * p) / a.w;
  return d;
}

bool ON_NurbsSurface::IsValid(ON_TextLog* log) const {
  if (m_dim != 3) return ON_Invalid(log, "The surface is not spatial.");
  for (int direction = 0; direction < 2; ++direction) {
    if (!knotsFit(m_knot[direction], m_order[direction], m_cv_count[direction]))
      return ON_Invalid(log, "The surface's knots do not fit its orders and control points.");
  }
  if (std::ssize(m_cv) != std::int64_t{m_cv_count[0]} * m_cv_count[1])
    return ON_Invalid(log, "The surface lacks control points.");
  const auto isSound = [this](const ON_4dPoint& cv) {
    // `Write` drops the weight of a surface that is not rational, so it must be exactly 1 there.
    // Positive weights keep the division defined.
    return (m_is_rat ? cv.w > 0 : cv.w == 1) && ON_3dPoint(xyz(cv) / cv.w).IsValid();
  };
  return std::ranges::all_of(m_cv, isSound) || ON_Invalid(log, "A control point is not valid.");
}

ON_BoundingBox ON_NurbsSurface::GetBBox() const { return controlPointBox(m_cv); }

void ON_NurbsSurface::Transform(const ON_Xform& xform) {
  ON_Surface::Transform(xform);
  transformControlPoints(m_cv, xform);
}

bool ON_NurbsSurface::Write(ON_BinaryArchive& archive) const {
  // The two zeros and the box are placeholders that `Read` skips.
  if (!requireValid(archive, *this) || !archive.WriteVersion(1, 0) ||
      !archive.WriteFields(m_dim, std::int32_t{m_is_rat}, m_order[0], m_order[1], m_cv_count[0],
                           m_cv_count[1], 0, 0, ON_BoundingBox(), m_knot[0], m_knot[1]) ||
      !archive.WriteCount(m_cv.size())) {
    return false;
  }
  return std::ranges::all_of(m_cv, [&](const ON_4dPoint& cv) {
    return archive.WriteFields(cv.x, cv.y, cv.z) && (!m_is_rat || archive.WriteDouble(cv.w));
  });
}

bool ON_NurbsSurface::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  std::int32_t rational = 0;
  std::size_t count = 0;
  if (!archive.ReadVersion(1, 0, minor) ||
      !archive.ReadFields(m_dim, rational, m_order[0], m_order[1], m_cv_count[0], m_cv_count[1]) ||
      !archive.IgnoreFields<std::array<std::int32_t, 2>, ON_BoundingBox>() ||
      !archive.ReadFields(m_knot[0], m_knot[1]) || !archive.ReadCount(count, 3 * sizeof(double))) {
    return false;
  }
  m_is_rat = rational != 0;
  // A control point without a stored weight keeps the default one, which `IsValid` then requires
  // to be 1.
  m_cv.assign(count, {});
  const auto readControlPoint = [&](ON_4dPoint& cv) {
    return archive.ReadFields(cv.x, cv.y, cv.z) && (!m_is_rat || archive.ReadDouble(cv.w));
  };
  return std::ranges::all_of(m_cv, readControlPoint) && requireValid(archive, *this);
}

ON_RevSurface::ON_RevSurface(std::unique_ptr<ON_Curve> curve, const ON_3dPoint& axisFrom,
                             const ON_3dPoint& axisTo)
    : m_curve(std::move(curve)), m_axis_from(axisFrom), m_axis_to(axisTo) {}

bool ON_RevSurface::Reverse(int direction) {
  if (direction == 0) {
    // A turn about the reversed axis equals a full turn less that angle about the old one. A range
    // of 0 to 90 degrees becomes 270 to 360, and parameters 0 to 1 become -1 to 0, so both still
    // rise.
    std::swap(m_axis_from, m_axis_to);
    m_angle = {kFullTurn - m_angle.t1, kFullTurn - m_angle.t0};
    m_t = {-m_t.t1, -m_t.t0};
    return true;
  }
  return m_curve && ON_ReverseCurve(*m_curve);
}

ON_Interval ON_RevSurface::Domain(int direction) const {
  return (direction == 0) != m_bTransposed ? m_t : m_curve->Domain();
}

ON_Surface::Derivatives ON_RevSurface::Ev2Der(double u, double v) const {
  const double t = m_bTransposed ? v : u, s = m_bTransposed ? u : v;
  // The chain rule factor from the parameter to the angle: a full turn over a domain of 0 to 1
  // gives about 6.28.
  const double rate = m_angle.Length() / m_t.Length();
  const double angle = m_angle.ParameterAt(m_t.NormalizedParameterAt(t));
  ON_3dVector axis = m_axis_to - m_axis_from;
  axis.Unitize();
  const double c = std::cos(angle), sine = std::sin(angle);
  const auto turn = [&](const ON_3dVector& x) {
    // Rodrigues' rotation formula, which needs the axis at unit length.
    return c * x + sine * ON_CrossProduct(axis, x) + (1 - c) * ON_DotProduct(axis, x) * axis;
  };
  const auto aroundAxis = [&](const ON_3dVector& x) { return rate * ON_CrossProduct(axis, x); };

  const ON_Curve::Derivatives profile = m_curve->Ev2Der(s);
  const ON_3dVector arm = turn(profile.point - m_axis_from);
  // Differentiating by the angle is a cross product with the axis, so applying `aroundAxis` twice
  // gives the second derivative, and applying it to `byCurve` the mixed one.
  const ON_3dVector byAngle = aroundAxis(arm), byCurve = turn(profile.first);
  Derivatives d{m_axis_from + arm,   byAngle, byCurve, aroundAxis(byAngle), aroundAxis(byCurve),
                turn(profile.second)};
  if (m_bTransposed) {
    std::swap(d.du, d.dv);
    std::swap(d.duu, d.dvv);
  }
  return d;
}

bool ON_RevSurface::IsValid(ON_TextLog* log) const {
  if (!m_curve || !m_curve->IsValid(log)) return ON_Invalid(log, "The turned curve is not valid.");
  if (!m_axis_from.IsValid() || !m_axis_to.IsValid() || m_axis_from == m_axis_to)
    return ON_Invalid(log, "The axis needs two distinct points.");
  // The small allowance lets a full turn pass that rounding has made slightly too long.
  if (!m_angle.IsIncreasing() || m_angle.Length() > kFullTurn * (1 + 1e-12) ||
      !m_t.IsIncreasing()) {
    return ON_Invalid(log, "The angle must rise by at most a full turn.");
  }
  return true;
}

ON_BoundingBox ON_RevSurface::GetBBox() const {
  ON_BoundingBox box;
  if (!IsValid()) return box;
  ON_3dVector axis = m_axis_to - m_axis_from;
  axis.Unitize();
  std::vector<ON_3dPoint> points;
  if (const auto* polyline = ON_PolylineCurve::Cast(m_curve.get())) {
    points = polyline->m_pline;
  } else if (const auto* line = ON_LineCurve::Cast(m_curve.get())) {
    points = {line->m_from, line->m_to};
  } else if (const auto* nurbs = ON_NurbsCurve::Cast(m_curve.get())) {
    // With positive weights the curve stays within the hull of its control points, so turning
    // those encloses the surface.
    for (const ON_4dPoint& cv : nurbs->m_cv) points.emplace_back(xyz(cv) / cv.w);
  }
  // Whole circles are used whatever the angle, so the box of a partial turn can be larger than the
  // surface. A curve of another class leaves no points, and the box is then not valid.
  for (const ON_3dPoint& point : points) box.Union(circleBox(point, m_axis_from, axis));
  return box;
}

void ON_RevSurface::Transform(const ON_Xform& xform) {
  ON_Surface::Transform(xform);
  if (m_curve) m_curve->Transform(xform);
  m_axis_from = xform * m_axis_from;
  m_axis_to = xform * m_axis_to;
}

bool ON_RevSurface::Write(ON_BinaryArchive& archive) const {
  // The validity check must come first, as it rules out a null curve for `WriteObject`. The final
  // 1 tells `Read` that a curve follows.
  return requireValid(archive, *this) && archive.WriteVersion(2, 0) &&
         archive.WriteFields(m_axis_from, m_axis_to, m_angle, m_t, ON_BoundingBox(),
                             std::int32_t{m_bTransposed}, std::uint8_t{1}) &&
         archive.WriteObject(*m_curve);
}

bool ON_RevSurface::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  std::int32_t transposed = 0;
  std::uint8_t hasCurve = 0;
  if (!archive.ReadVersion(2, 0, minor) ||
      !archive.ReadFields(m_axis_from, m_axis_to, m_angle, m_t) ||
      !archive.IgnoreFields<ON_BoundingBox>() || !archive.ReadFields(transposed, hasCurve)) {
    return false;
  }
  m_bTransposed = transposed != 0;
  m_curve = {};
  if (hasCurve) {
    const std::size_t unregistered = archive.UnregisteredCount();
    std::unique_ptr<ON_Object> object;
    if (!archive.ReadObject(object)) return false;
    // With an unknown class in the curve, `m_curve` stays null and the check below would fail the
    // whole read. Returning success lets the enclosing `ReadObject` drop this surface as unknown
    // instead.
    if (archive.UnregisteredCount() != unregistered) return true;
    // Ownership moves only after the cast succeeds; an object of another class is freed, and the
    // check below then refuses the surface.
    if (ON_Curve::Cast(object.get()))
      m_curve = std::unique_ptr<ON_Curve>(static_cast<ON_Curve*>(object.release()));
  }
  return requireValid(archive, *this);
}

ON_PlaneSurface::ON_PlaneSurface(const ON_Plane& plane, const ON_Interval& x, const ON_Interval& y)
    : m_plane(plane), m_domain{x, y}, m_extents{x, y} {}

ON_Surface::Derivatives ON_PlaneSurface::Ev2Der(double u, double v) const {
  // With a domain of 0 to 1 and extents of 0 to 10, `u` = 0.25 lies 2.5 along the x axis and `du`
  // is 10 times that axis. The mapping is linear, so the second derivatives are zero.
  const ON_3dPoint point =
      m_plane.PointAt(m_extents[0].ParameterAt(m_domain[0].NormalizedParameterAt(u)),
                      m_extents[1].ParameterAt(m_domain[1].NormalizedParameterAt(v)));
  return {point,
          m_extents[0].Length() / m_domain[0].Length() * m_plane.xaxis,
          m_extents[1].Length() / m_domain[1].Length() * m_plane.yaxis,
          {},
          {},
          {}};
}

bool ON_PlaneSurface::IsValid(ON_TextLog* log) const {
  const ON_Plane& p = m_plane;
  const auto unit = [](const ON_3dVector& axis) { return std::abs(axis.Length() - 1) < 1e-8; };
  // Unit lengths and a right angle would still admit a left-handed frame; comparing the cross
  // product with `zaxis` refuses it.
  if (!p.origin.IsValid() || !unit(p.xaxis) || !unit(p.yaxis) || !unit(p.zaxis) ||
      std::abs(ON_DotProduct(p.xaxis, p.yaxis)) > 1e-8 ||
      (ON_CrossProduct(p.xaxis, p.yaxis) - p.zaxis).Length() > 1e-8) {
    return ON_Invalid(log, "The plane's axes are not a right-handed frame.");
  }
  for (int direction = 0; direction < 2; ++direction) {
    if (!m_domain[direction].IsIncreasing() || !m_extents[direction].IsIncreasing())
      return ON_Invalid(log, "The plane's domains and extents must rise.");
  }
  return true;
}

ON_BoundingBox ON_PlaneSurface::GetBBox() const {
  ON_BoundingBox box;
  for (const double u : {m_domain[0].t0, m_domain[0].t1}) {
    for (const double v : {m_domain[1].t0, m_domain[1].t1}) box.Include(PointAt(u, v));
  }
  return box;
}

void ON_PlaneSurface::Transform(const ON_Xform& xform) {
  ON_Surface::Transform(xform);
  m_plane.origin = xform * m_plane.origin;
  for (ON_3dVector* axis : {&m_plane.xaxis, &m_plane.yaxis, &m_plane.zaxis}) {
    *axis = xform * *axis;
    axis->Unitize();
  }
}

bool ON_PlaneSurface::Write(ON_BinaryArchive& archive) const {
  return requireValid(archive, *this) && archive.WriteVersion(1, 1) &&
         archive.WriteFields(m_plane, m_domain[0], m_domain[1], m_extents[0], m_extents[1]);
}

bool ON_PlaneSurface::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  if (!archive.ReadVersion(1, 1, minor) || !archive.ReadFields(m_plane, m_domain[0], m_domain[1])) {
    return false;
  }
  // Minor version 0 has no extents; the parameters are then the distances along the axes.
  m_extents[0] = m_domain[0];
  m_extents[1] = m_domain[1];
  if (minor >= 1 && !archive.ReadFields(m_extents[0], m_extents[1])) return false;
  return requireValid(archive, *this);
}

// Turns the curve round so that the point at `t` moves to `-t`. A curve of another class is left
// as it was and gives false.
bool ON_ReverseCurve(ON_Curve& curve) {
  if (auto* line = ON_LineCurve::Cast(&curve)) {
    std::swap(line->m_from, line->m_to);
    line->m_domain = {-line->m_domain.t1, -line->m_domain.t0};
    return true;
  }
  if (auto* polyline = ON_PolylineCurve::Cast(&curve)) {
    std::ranges::reverse(polyline->m_pline);
    std::ranges::reverse(polyline->m_t);
    for (double& t : polyline->m_t) t = -t;
    return true;
  }
  if (auto* nurbs = ON_NurbsCurve::Cast(&curve)) {
    std::ranges::reverse(nurbs->m_cv);
    std::ranges::reverse(nurbs->m_knot);
    // Reversing alone would make the knots fall: 0, 0, 1, 3 becomes 3, 1, 0, 0, and the change of
    // sign makes them rise again as -3, -1, 0, 0.
    for (double& knot : nurbs->m_knot) knot = -knot;
    return true;
  }
  return false;
}
