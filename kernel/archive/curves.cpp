/*
 * Evaluates, checks, bounds, transforms and stores line, polyline and NURBS curves. Each of the
 * three supplies Ev2Der, which gives a point and two derivatives, and the base class takes
 * tangents and frames from it. Evaluation does not test its curve but relies on IsValid, which
 * Write asks before its first byte and Read after its last field. NURBS control points are kept
 * multiplied by their weights, so code that needs their positions divides by w first.
 */
#include "kernel/archive/curves.h"

#include <numeric>

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/bspline_piece.h"

ON_OBJECT_IMPLEMENT(ON_Curve, ON_Geometry, "");
ON_OBJECT_IMPLEMENT(ON_LineCurve, ON_Curve, "4ed7d4db-e947-11d3-bfe5-0010830122f0");
ON_OBJECT_IMPLEMENT(ON_PolylineCurve, ON_Curve, "4ed7d4e6-e947-11d3-bfe5-0010830122f0");
ON_OBJECT_IMPLEMENT(ON_NurbsCurve, ON_Curve, "4ed7d4dd-e947-11d3-bfe5-0010830122f0");

namespace {

const ON_ClassId kOlderNurbsCurveId(std::type_identity<ON_NurbsCurve>(), "ON_NurbsCurve",
                                    &ON_Curve::classId, "5eaf1119-0b51-11d4-bffe-0010830122f0");

bool requireValid(ON_BinaryArchive& archive, const ON_Curve& curve) {
  return curve.IsValid() || archive.Fail("a curve is not valid");
}

// The first derivative is the way divided by the domain's length, and the second is zero. From
// (0,0,0) to (4,0,0) over the domain 1 to 3, t = 2 gives the point (2,0,0) and the derivative
// (2,0,0). The domain must not have zero length.
ON_Curve::Derivatives evaluateSegment(const ON_3dPoint& from, const ON_3dPoint& to,
                                      const ON_Interval& domain, double t) {
  return {from + domain.NormalizedParameterAt(t) * (to - from), (to - from) / domain.Length(), {}};
}

ON_3dVector xyz(const ON_4dPoint& p) { return {p.x, p.y, p.z}; }

}  // namespace

ON_3dVector ON_Curve::TangentAt(double t) const {
  ON_3dVector tangent = Ev2Der(t).first;
  tangent.Unitize();
  return tangent;
}

ON_Plane ON_Curve::FrameAt(double t) const {
  const Derivatives at = Ev2Der(t);
  return {at.point, at.first, at.second};
}

ON_Curve::Derivatives ON_LineCurve::Ev2Der(double t) const {
  return evaluateSegment(m_from, m_to, m_domain, t);
}

bool ON_LineCurve::IsValid(ON_TextLog* log) const {
  return (m_domain.IsIncreasing() && m_from.IsValid() && m_to.IsValid()) ||
         ON_Invalid(log, "The line needs two points and a rising domain.");
}

ON_BoundingBox ON_LineCurve::GetBBox() const {
  ON_BoundingBox box{m_from, m_from};
  box.Include(m_to);
  return box;
}

void ON_LineCurve::Transform(const ON_Xform& xform) {
  ON_Curve::Transform(xform);
  m_from = xform * m_from;
  m_to = xform * m_to;
}

bool ON_LineCurve::Write(ON_BinaryArchive& archive) const {
  return requireValid(archive, *this) && archive.WriteVersion(1, 0) &&
         archive.WriteFields(m_from, m_to, m_domain, m_dim);
}

bool ON_LineCurve::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  return archive.ReadVersion(1, 0, minor) && archive.ReadFields(m_from, m_to, m_domain, m_dim) &&
         requireValid(archive, *this);
}

// m_t takes its size from m_pline, not from the moved-from argument, which works because m_pline
// is declared first. Three points get the parameters 0, 1 and 2.
ON_PolylineCurve::ON_PolylineCurve(std::vector<ON_3dPoint> points)
    : m_pline(std::move(points)), m_t(m_pline.size()) {
  std::iota(m_t.begin(), m_t.end(), 0.0);
}

ON_Interval ON_PolylineCurve::Domain() const {
  return m_t.empty() ? ON_Interval() : ON_Interval{m_t.front(), m_t.back()};
}

ON_Curve::Derivatives ON_PolylineCurve::Ev2Der(double t) const {
  // The first and last parameters are left out of the search, so i stays between 1 and the last
  // index even for t outside the domain. With parameters 0, 1, 2, 3, t = 1 gives i = 2, the
  // segment that starts there; t = 5 gives i = 3, the last segment.
  const auto i = std::upper_bound(m_t.begin() + 1, m_t.end() - 1, t) - m_t.begin();
  return evaluateSegment(m_pline[i - 1], m_pline[i], {m_t[i - 1], m_t[i]}, t);
}

bool ON_PolylineCurve::IsValid(ON_TextLog* log) const {
  // Written as a negated comparison so that a NaN counts as a fault, just as equal neighbours do.
  const auto doesNotRise = [](double a, double b) { return !(a < b); };
  return (m_pline.size() >= 2 && m_t.size() == m_pline.size() &&
          std::ranges::adjacent_find(m_t, doesNotRise) == m_t.end()) ||
         ON_Invalid(log, "The polyline needs two or more points with rising parameters.");
}

ON_BoundingBox ON_PolylineCurve::GetBBox() const {
  ON_BoundingBox box;
  for (const ON_3dPoint& point : m_pline) box.Include(point);
  return box;
}

void ON_PolylineCurve::Transform(const ON_Xform& xform) {
  ON_Curve::Transform(xform);
  for (ON_3dPoint& point : m_pline) point = xform * point;
}

bool ON_PolylineCurve::Write(ON_BinaryArchive& archive) const {
  return requireValid(archive, *this) && archive.WriteVersion(1, 0) &&
         archive.WriteFields(m_pline, m_t, m_dim);
}

bool ON_PolylineCurve::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  return archive.ReadVersion(1, 0, minor) && archive.ReadFields(m_pline, m_t, m_dim) &&
         requireValid(archive, *this);
}

// Order 4 with 5 control points makes 7 knots. The lower bound of 0 keeps a negative count from
// turning into a huge unsigned size.
ON_NurbsCurve::ON_NurbsCurve(int dimension, bool rational, int order, int cvCount)
    : m_is_rat(rational),
      m_order(order),
      m_knot(std::max(order + cvCount - 2, 0)),
      m_cv(std::max(cvCount, 0)) {
  m_dim = dimension;
}

ON_Interval ON_NurbsCurve::Domain() const {
  // IsValid calls this on curves of which nothing is known yet, so the sizes are tested before any
  // knot is indexed. Order 4 with 5 control points and the knots 0, 0, 0, 1, 2, 2, 2 takes the
  // indexes 2 and 4, which gives 0 to 2.
  const bool sized =
      m_order >= 2 && CVCount() >= m_order && m_knot.size() == m_order + m_cv.size() - 2;
  return sized ? ON_Interval{m_knot[m_order - 2], m_knot[CVCount() - 1]} : ON_Interval();
}

bool ON_NurbsCurve::SetDomain(const ON_Interval& domain) {
  if (!IsValid() || !domain.IsIncreasing()) return false;
  // Taken before the loop, since Domain reads the very knots that the loop changes. Moving 0 to 2
  // onto 10 to 14 turns the knot 1 into 12.
  const ON_Interval old = Domain();
  for (double& knot : m_knot) knot = domain.ParameterAt(old.NormalizedParameterAt(knot));
  return true;
}

ON_Curve::Derivatives ON_NurbsCurve::Ev2Der(double t) const {
  const int start = pieceStart(m_knot, m_order, CVCount(), t);
  const BsplinePiece piece{{m_cv.begin() + start, m_cv.begin() + start + m_order},
                           m_knot.data() + start};
  const auto [h0, h1, h2] = piece.evaluate(t);
  // The quotient rule, applied to the homogeneous value h0 and its derivatives h1 and h2: each
  // derivative needs the lower ones, so the order matters. If h0.x and h0.w are 2, h1.x is 4 and
  // h1.w is 1, the point's x is 1 and its first derivative is (4 - 1 * 1) / 2 = 1.5.
  const ON_3dVector point = xyz(h0) / h0.w;
  const ON_3dVector first = (xyz(h1) - h1.w * point) / h0.w;
  return {ON_3dPoint(point), first, (xyz(h2) - 2 * h1.w * first - h2.w * point) / h0.w};
}

bool ON_NurbsCurve::IsValid(ON_TextLog* log) const {
  if (m_dim != 2 && m_dim != 3) return ON_Invalid(log, "The curve is neither planar nor spatial.");
  if (!Domain().IsIncreasing() || !std::ranges::all_of(m_knot, ON_IsValid) ||
      !std::ranges::is_sorted(m_knot)) {
    return ON_Invalid(log, "The curve's knots do not fit its order and control points.");
  }
  const auto isSound = [this](const ON_4dPoint& cv) {
    // A weight other than 1 on a curve that is not rational would be lost, because Write leaves
    // such weights out. A weight of zero fails too, as the quotient is then not finite.
    return (m_is_rat || cv.w == 1) && ON_3dPoint(xyz(cv) / cv.w).IsValid();
  };
  return std::ranges::all_of(m_cv, isSound) || ON_Invalid(log, "A control point is not valid.");
}

// With positive weights a curve stays within the hull of its control points, so this box encloses
// it, though often not tightly.
ON_BoundingBox controlPointBox(std::span<const ON_4dPoint> cvs) {
  ON_BoundingBox box;
  for (const ON_4dPoint& cv : cvs) box.Include(ON_3dPoint(xyz(cv) / cv.w));
  return box;
}

void transformControlPoints(std::span<ON_4dPoint> cvs, const ON_Xform& xform) {
  // The image of the origin is the translation. It has to be scaled by each weight: (2,0,0) with
  // weight 2 stands for x = 1, and a move by 5 gives 2 + 2 * 5 = 12, which stands for 6.
  const ON_3dVector translation(xform * ON_3dPoint());
  for (ON_4dPoint& cv : cvs) {
    const ON_3dVector image = xform * xyz(cv) + cv.w * translation;
    cv = {image.x, image.y, image.z, cv.w};
  }
}

ON_BoundingBox ON_NurbsCurve::GetBBox() const { return controlPointBox(m_cv); }

void ON_NurbsCurve::Transform(const ON_Xform& xform) {
  ON_Curve::Transform(xform);
  transformControlPoints(m_cv, xform);
  // A planar curve that leaves its plane must become spatial, or Write would drop its z values.
  // The dimension is not lowered again.
  if (std::ranges::any_of(m_cv, [](const ON_4dPoint& cv) { return cv.z != 0; })) m_dim = 3;
}

bool ON_NurbsCurve::Write(ON_BinaryArchive& archive) const {
  const auto writeControlPoint = [&](const ON_4dPoint& cv) {
    return archive.WriteFields(cv.x, cv.y) && (m_dim == 2 || archive.WriteDouble(cv.z)) &&
           (!m_is_rat || archive.WriteDouble(cv.w));
  };
  // The control point count is written twice, and Read uses the second one. A control point takes
  // two to four doubles, depending on the dimension and on whether the curve is rational.
  return requireValid(archive, *this) && archive.WriteVersion(1, 0) &&
         archive.WriteFields(m_dim, std::int32_t{m_is_rat}, m_order, CVCount(), 0, 0,
                             ON_BoundingBox(), m_knot, CVCount()) &&
         std::ranges::all_of(m_cv, writeControlPoint);
}

bool ON_NurbsCurve::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  std::int32_t rational = 0;
  std::size_t count = 0;
  // The three skipped integers are the first count and the two zeros. Two doubles are the least
  // that a control point can take, whatever the dimension.
  if (!archive.ReadVersion(1, 0, minor) || !archive.ReadFields(m_dim, rational, m_order) ||
      !archive.IgnoreFields<std::array<std::int32_t, 3>, ON_BoundingBox>() ||
      !archive.ReadFields(m_knot) || !archive.ReadCount(count, 2 * sizeof(double))) {
    return false;
  }
  m_is_rat = rational != 0;
  // The defaults matter: z stays 0 and w stays 1 where the archive holds no value for them.
  m_cv.assign(count, {});
  const auto readControlPoint = [&](ON_4dPoint& cv) {
    return archive.ReadFields(cv.x, cv.y) && (m_dim == 2 || archive.ReadDouble(cv.z)) &&
           (!m_is_rat || archive.ReadDouble(cv.w));
  };
  return std::ranges::all_of(m_cv, readControlPoint) && requireValid(archive, *this);
}
