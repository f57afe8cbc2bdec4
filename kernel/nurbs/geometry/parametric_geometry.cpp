/*
 * Supplies the behaviour that curves and surfaces share, built on the few operations that a
 * derived class must provide. Nearly everything rests on the derivative table: normals and
 * curvatures combine its entries, lengths integrate its first derivative, and boxes gather points
 * at the sample parameters. Since those tables already follow a reversed direction, nothing here
 * has to mirror parameters itself. A derived class with inner knots or breaks refines the defaults
 * by overriding the sampling.
 */
#include "kernel/nurbs/geometry/parametric_geometry.h"

#include "kernel/nurbs/geometry/curvature.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/geometry/quadrature.h"

namespace {

MK::List<double> endsIf(bool wanted, const Interval& range) {
  return wanted ? MK::List<double>{range.start, range.end} : MK::List<double>();
}

Vector refinedIfBare(const Vector& samples, int inserted) {
  // Two samples are just the ends and say nothing of the shape between them; inserting 5 makes 7.
  return samples.size() <= 2 ? refineVector(samples, inserted) : samples;
}

Box3d boxOfSamples(const CParametricGeometry& geometry, int insertedInU) {
  // A surface with bare ends is sampled at 7 × 7 points. For a curve, 19 more in each of the 6
  // gaps give 121.
  const Vector us = refineVector(refinedIfBare(geometry.getSampleParamsU(), 5), insertedInU);
  const Vector vs =
      geometry.isSurface() ? refinedIfBare(geometry.getSampleParamsV(), 5) : Vector{0.0};
  Box3d box;
  for (const double u : us) {
    for (const double v : vs) box.include(geometry.pointAt(u, v).toVertex());
  }
  return box;
}

}  // namespace

MK::List<double> CParametricGeometry::getBreakParamsU(bool withEnds) const {
  return endsIf(withEnds, getRange(kDirU));
}

MK::List<double> CParametricGeometry::getBreakParamsV(bool withEnds) const {
  return endsIf(withEnds, getRange(kDirV));
}

Vector CParametricGeometry::getSampleParamsU() const { return Vector(getStartU(), getEndU()); }

Vector CParametricGeometry::getSampleParamsV() const {
  return isSurface() ? Vector(getStartV(), getEndV()) : Vector{0.0};
}

bool CParametricGeometry::getCurveDerivatives(double t, Vector* point, Vector* first,
                                              Vector* second, Vector* normal) const {
  const DerivTable table = evalDerivatives(2, t, 0);
  if (point) *point = table[0][0];
  if (first) *first = table[1][0];
  if (second) *second = table[2][0];
  if (normal) *normal = hasSurface() ? computeNormal(t, 0) : Vector(3);
  return true;
}

Vector CParametricGeometry::computeNormal(double u, double v) const {
  const DerivTable table = evalDerivatives(1, u, v);
  // Reversing one direction turns this normal round; reversing both leaves it as it was.
  return Vector(cross(table[1][0], table[0][1])).normalized();
}

Vector CParametricGeometry::getSideVector(double t, bool /*exact*/) const {
  if (isSurface()) return {0, 0, 1};
  const Vector tangent = getTangent(t).normalized();
  // Seen from the tip of the normal this points to the left of the curve: normal z and tangent x
  // give y.
  if (hasSurface()) return cross(computeNormal(t, 0), tangent).normalized();
  return orthogonalVector(tangent).normalized();
}

bool CParametricGeometry::getCurvature(double u, double v, double& k1, double& k2,
                                       Vector& normal) const {
  // A curve leaves all outputs untouched, whereas a degenerate surface point sets both curvatures
  // to 0.
  if (!isSurface()) return false;
  const FundamentalForms forms(evalDerivatives(2, u, v));
  normal = forms.normal;
  return forms.extremeCurvatures(k1, k2);
}

void CParametricGeometry::getBoundingBox(Vector& min, Vector& max) const {
  const Box3d box = boxOfSamples(*this, 0);
  min = box.min;
  max = box.max;
}

Box3f CParametricGeometry::boundingBox() const {
  const Box3d box = boxOfSamples(*this, isCurve() ? 19 : 0);
  return box.isEmpty() ? Box3f() : Box3f(Point3f(box.min), Point3f(box.max));
}

double CParametricGeometry::arcLength(double a, double b, int nodes) const {
  return integrate([this](double t) { return evalDerivatives(1, t, 0)[1][0].length(); }, a, b,
                   nodes);
}

double CParametricGeometry::approxLength() const {
  // Bare ends become 12 parameters, and so 11 stretches.
  return lengthOverParams(*this, refinedIfBare(getSampleParamsU(), 10));
}

bool CParametricGeometry::isClosed() const {
  // The gap is judged against the length: a curve 200 long is closed if its ends are less than 0.1
  // apart. One of length zero is not closed, as no gap is below zero.
  return isCurve() && distanceBetween(getStartPoint(), getEndPoint()) < 5e-4 * approxLength();
}

// Each derivative by the reversed direction brings a factor of -1, so even orders keep their sign.
// Reversing u negates [1][1] but not [2][1].
void negateOddDerivatives(DerivTable& table, int dir) {
  for (int odd = 1; odd <= kMaxDerivOrder; odd += 2) {
    for (int other = 0; other <= kMaxDerivOrder; ++other) {
      (dir == kDirU ? table[odd][other] : table[other][odd]) *= -1;
    }
  }
}
