/*
 * Finds the least distance between two curves in two stages. A coarse grid of sample pairs
 * supplies the starting points, and a conjugate gradient search then refines each of them within
 * both parameter ranges. The best refined pair wins. As the search is local, a near approach that
 * the grid ranks behind another is not pursued.
 */
#include "kernel/nurbs/geometry/curve_distance.h"

#include <limits>

#include "kernel/base/solvers/conjugate_gradient.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

namespace {

constexpr int kSteps = 50;

// Half the squared distance between A(x[0]) and B(x[1]).
class CCurveCurveDist final : public CConjugateGradient {
 public:
  CCurveCurveDist(const CParametricGeometry& a, const CParametricGeometry& b)
      : CConjugateGradient(2), m_a(a), m_b(b) {
    lower = Vector(a.getStartU(), b.getStartU());
    upper = Vector(a.getEndU(), b.getEndU());
  }

 private:
  double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                  const Vector& direction) override {
    const Vector at = x + alpha * direction;
    const Vector gap = m_a.pointAt(at[0]) - m_b.pointAt(at[1]);
    if (withGradient) {
      // With gap = A - B, the derivative of half its square is gap · A' by the first parameter and
      // -gap · B' by the second.
      gradient = Vector(dot(gap, m_a.getTangent(at[0])), -dot(gap, m_b.getTangent(at[1])));
    }
    return gap.squaredNorm() / 2;
  }

  const CParametricGeometry& m_a;
  const CParametricGeometry& m_b;
};

double sampleParam(const CParametricGeometry& curve, int i) {
  return curve.getRange(kDirU).at(static_cast<double>(i) / kSteps);
}

// A closed curve has its seam among the samples twice, and the foot may lie on either side of it.
std::vector<Vector> nearestSamples(const CParametricGeometry& a, const CParametricGeometry& b) {
  std::array<Point3d, kSteps + 1> onB;
  // B is sampled once, not again for each of the 51 points on A.
  for (int j = 0; j <= kSteps; ++j) onB[j] = b.pointAt(sampleParam(b, j)).toVertex();
  std::vector<Vector> pairs;
  double nearest = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= kSteps; ++i) {
    const Point3d onA = a.pointAt(sampleParam(a, i)).toVertex();
    for (int j = 0; j <= kSteps; ++j) {
      const double squared = squaredDistance(onA, onB[j]);
      // A clearly better pair discards those before it, while one equal within rounding joins
      // them. Four suffice when both feet lie on seams, as each seam is sampled twice: 2 × 2.
      if (squared < nearest * (1 - 1e-9)) pairs.clear();
      if (squared <= nearest * (1 + 1e-9) && pairs.size() < 4) {
        pairs.emplace_back(sampleParam(a, i), sampleParam(b, j));
      }
      nearest = std::min(nearest, squared);
    }
  }
  return pairs;
}

}  // namespace

double curveCurveDistance(const CParametricGeometry* a, const CParametricGeometry* b, double* s,
                          double* t) {
  // This value comes back for a null curve, and `s` and `t` are then left untouched.
  double least = std::numeric_limits<float>::max();
  if (!a || !b) return least;
  for (Vector& x : nearestSamples(*a, *b)) {
    CCurveCurveDist(*a, *b).minimize(x, 50);
    const double distance = distanceBetween(a->pointAt(x[0]), b->pointAt(x[1]));
    // The negated test also skips a distance that is NaN.
    if (!(distance < least)) continue;
    least = distance;
    if (s) *s = x[0];
    if (t) *t = x[1];
  }
  return least;
}
