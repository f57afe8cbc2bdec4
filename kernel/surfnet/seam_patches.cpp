/*
 * Moves control points at the edges of patches until the patches meet along their seams within a
 * tolerance and, if asked, until their normals agree as well. `optimize` sets the limits,
 * `collectVariables` samples the seams and turns coinciding control points into shared variables,
 * and then one of two solvers runs. The conjugate gradient calls `evaluate`, the other one
 * `LeastSquares`, and both draw their terms from `evaluateSamples`. That method writes each trial
 * into the patches themselves, so the result has to be applied once more at the end.
 */
#include "kernel/surfnet/seam_patches.h"

#include <cmath>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/base/progress.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/point_list.h"

namespace {

/// Where a sample lies on one side: the (u, v) of its patch.
std::array<double, 2> sideParams(const iTorv::NurbsSurf& patch, BoundaryPosition position,
                                 const CParametricGeometry* curve, double t) {
  // A curve on the surface knows its own (u, v) at `t`. Otherwise `t` runs along the named edge
  // and the other parameter stays at that edge's end of its range.
  if (const auto* cons = dynamic_cast<const CCONS*>(curve)) {
    const Vector uv = cons->getUV(t);
    return {uv[0], uv[1]};
  }
  const Interval u = patch.getRange(kDirU);
  const Interval v = patch.isSurface() ? patch.getRange(kDirV) : Interval(0, 0);
  switch (position) {
    case uvSouth:
      return {t, v.start};
    case uvNorth:
      return {t, v.end};
    case uvWest:
      return {u.start, t};
    case uvEast:
      return {u.end, t};
    default:
      return {0, 0};
  }
}

bool isFinite(double value) { return std::isfinite(value); }

}  // namespace

// Positions whose coordinates each differ by at most 1e-6 count as equal, and control points there
// share one variable. The first coordinate that differs by more decides the order.
bool CSeamPatches::PositionLess::operator()(const Point3d& a, const Point3d& b) const {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(a[k] - b[k]) > 1e-6) return a[k] < b[k];
  }
  return false;
}

CSeamPatches::CSeamPatches() : CConjugateGradient(1, true) {}

void CSeamPatches::addSide(iTorv::NurbsSurf* patch, BoundaryPosition position, int count, int row,
                           bool skipEnds) {
  if (!patch) return;
  for (int k = 0; k < count; ++k) {
    // The two end control points of a side are left to other sides, which may still add them; if
    // none does, they stay fixed.
    if (skipEnds && (k == 0 || k == count - 1)) continue;
    int i = 0;
    int j = 0;
    if (!getCtrlPtIndex(*patch, position, k, i, j, row)) continue;
    const auto key = std::make_tuple(static_cast<const iTorv::NurbsSurf*>(patch), i, j);
    // A control point can be reached from several seams, for example a corner from two edges of
    // its patch. It must be registered only once.
    if (m_variableOf.contains(key)) continue;
    const Point3d position3 = patch->getCtrlPt(i, j).toVertex();
    // The next free index is offered and taken only if the position is new; otherwise the existing
    // variable is found.
    auto [found, isNew] = m_byPosition.try_emplace(position3, variableCount());
    if (isNew) {
      m_positions.push_back(position3);
      m_references.emplace_back();
    }
    // Every control point at this position follows the same variable, so patches that share a
    // corner cannot drift apart there. Four patches meeting in one corner give one variable with
    // four references, which is three unknowns.
    m_references[found->second].push_back({patch, i, j});
    m_variableOf.emplace(key, found->second);
  }
}

bool CSeamPatches::collectVariables(bool skipInitialFaces) {
  // Everything from an earlier run is discarded, since the variable indices are only valid for one
  // collection.
  sampleTotal = 0;
  m_positions.clear();
  m_references.clear();
  m_byPosition.clear();
  m_variableOf.clear();
  const auto isInitial = [](const Qsn::Loop* loop) {
    return loop && loop->face && loop->face->state == Qsn::FaceState::Initial;
  };
  for (CCoEdge* seam : seams) {
    if (skipInitialFaces && (isInitial(seam->leftLoop) || isInitial(seam->rightLoop))) {
      // A skipped seam loses its samples and so adds no terms, but the loop below still collects
      // the control points of its sides.
      seam->samples.clear();
    } else {
      sampleTotal += seam->sampleSeam(referenceMesh);
    }
  }
  // Row 0 is the edge itself. Row 1, next to it, helps to set the normal along the edge, so it
  // takes part only when normals do.
  for (const int row : withNormals ? std::vector{0, 1} : std::vector{0}) {
    for (CCoEdge* seam : seams) {
      const bool fixedList = seam->hasFixedPointList();
      // A side that follows a curve adds no variables here. With a fixed point list the left side
      // leaves out its ends in row 0.
      if (!seam->leftHasCurve) {
        addSide(seam->leftPatch(), seam->leftPosition, seam->leftCtrlPtCount(), row,
                row == 0 && fixedList);
      }
      // With a fixed point list the right side adds no row 1. Its ends in row 0 are left out only
      // when the left side follows a curve.
      if (!seam->rightHasCurve && !(row == 1 && fixedList)) {
        addSide(seam->rightPatch(), seam->rightPosition, seam->rightCtrlPtCount(), row,
                row == 0 && seam->leftHasCurve);
      }
    }
  }
  if (m_positions.empty()) logfile::diagnostics() << "no Variables here. \n";
  return sampleTotal > 0;
}

int CSeamPatches::variableIndex(const iTorv::NurbsSurf* patch, int i, int j) const {
  if (!patch) return -1;
  if (patch->uKnots().isCyclic()) {
    const int m = patch->getNumCtrlPtsU();
    // The second modulo lifts negative remainders: with eight control points, -1 becomes 7 and 9
    // becomes 1. The basis functions of a cyclic direction can reach past the last control point.
    i = (i % m + m) % m;
  }
  if (patch->isSurface() && patch->vKnots().isCyclic()) {
    const int m = patch->getNumCtrlPtsV();
    j = (j % m + m) % m;
  }
  const auto found = m_variableOf.find({patch, i, j});
  // -1 marks a control point that is not free to move, and `addDerivatives` then passes over it.
  return found == m_variableOf.end() ? -1 : found->second;
}

void CSeamPatches::applyPositions(const Vector& x) {
  for (int v = 0; v < variableCount(); ++v) {
    // Variable v occupies the entries 3v to 3v + 2, the layout that `optimize` and
    // `addDerivatives` use too.
    const Vector position(x[3 * v], x[3 * v + 1], x[3 * v + 2]);
    for (const Reference& reference : m_references[v]) {
      reference.patch->setCtrlPt(reference.i, reference.j, position);
    }
  }
}

void CSeamPatches::onDirection(const Vector& /*x*/, const Vector& /*direction*/) {
  if (progress) progress->step(1);
}

// Passes on how the distance and the normal difference of one sample change with each coordinate
// of each variable near it. `sign` is 1 for the left side and -1 for the right, because both
// differences are left minus right.
void CSeamPatches::addDerivatives(const SideTerms& side, double sign, const Sink& sink) {
  const iTorv::NurbsSurf& patch = *side.patch;
  const int p = patch.getDegreeU();
  const int q = patch.isSurface() ? patch.getDegreeV() : 0;
  // The basis works on the stored parameters; a reversed direction runs the other way.
  double su = side.u;
  double sv = side.v;
  patch.mapReversedParams(su, sv);
  const int spanU = patch.uKnots().findSpan(su);
  const int spanV = patch.isSurface() ? patch.vKnots().findSpan(sv) : 0;
  knots::BasisDerivs du = patch.uKnots().basisFunctionDerivs(spanU, 1, su);
  knots::BasisDerivs dv{};
  // For a curve the v factor is the constant 1 with derivative 0, so the products below reduce to
  // the u basis alone.
  dv[0][0] = 1;
  if (patch.isSurface()) dv = patch.vKnots().basisFunctionDerivs(spanV, 1, sv);
  // The derivatives were taken along the stored direction; in a reversed one they change sign.
  for (auto& derivative : du[1]) derivative *= patch.isReversedU() ? -1 : 1;
  for (auto& derivative : dv[1]) derivative *= patch.isReversedV() ? -1 : 1;
  const double normalLength = side.normal.length();
  for (int r = 0; r <= p; ++r) {
    for (int l = 0; l <= q; ++l) {
      const int i = spanU - p + r;
      const int j = spanV - q + l;
      const double n = du[0][r] * dv[0][l];
      // On the edge the basis value of a row 1 control point is 0 but its derivative is not. With
      // normals such points must stay in, while without them a zero value contributes nothing.
      if (!patch.isBoundaryIndex(i, j, withNormals ? 1 : 0) || !(n > 0 || withNormals)) continue;
      const int variable = variableIndex(&patch, i, j);
      if (variable < 0) continue;
      for (int k = 0; k < 3; ++k) {
        Vec3d axis;
        axis[k] = 1;
        // The derivative of the gap's length. For a gap of (3, 0, 4) with length 5 and n = 0.5,
        // the left side gets 0.3, 0 and 0.4. The floor avoids a division by zero.
        const double position = sign * n * side.gap[k] / std::max(side.distance, 1e-16);
        double normal = 0;
        if (side.normalTerm && normalLength > 0) {
          // Product rule for the cross product of the two surface tangents, as both depend on the
          // control point.
          const Vec3d dn = cross(axis, side.sv) * (du[1][r] * dv[0][l]) +
                           cross(side.su, axis) * (du[0][r] * dv[1][l]);
          // Derivative of the normal after scaling to unit length: the part of the change that
          // runs along the normal is taken out, since it alters only the length.
          const Vec3d dUnit =
              dn / normalLength - side.normal * (dot(side.normal, dn) / std::pow(normalLength, 3));
          normal = sign * dot(side.normalDifference, dUnit) /
                   std::max(side.normalDifference.length(), 1e-16);
        }
        const int index = 3 * variable + k;
        if (index >= unknownCount) {
          logfile::diagnostics() << (sign > 0 ? "Out of range left!: " : "Out of range right: ")
                                 << index << " dim=" << unknownCount << '\n';
          continue;
        }
        // A single value that is not finite would spoil the whole gradient or matrix row, so the
        // pair is left out.
        if (isFinite(position) && isFinite(normal)) sink(index, position, normal);
      }
    }
  }
}

// Measures all samples at the given positions and returns the weighted sum of squares. For a
// sample with something left to correct, `sink` first gets the terms with index -1 and then, if
// asked, one call per affected unknown. The trial positions stay in the patches afterwards.
double CSeamPatches::evaluateSamples(const Vector& at, bool derivatives, const SampleSink& sink) {
  positionStats.reset();
  normalStats.reset();
  positionOkCount = normalOkCount = 0;
  applyPositions(at);
  double objective = 0;
  int number = -1;
  for (CCoEdge* seam : seams) {
    for (int k = 0; k < std::ssize(seam->samples); ++k) {
      // Counted before any sample can be skipped, so a sample keeps its number, and thus its
      // residual row, through all evaluations.
      ++number;
      DerivTable left{};
      DerivTable right{};
      if (!seam->evaluateSample(k, left, right, 1)) {
        const iTorv::NurbsSurf* leftSide = seam->leftPatch();
        // When the seam cannot be evaluated as a pair, `rightParam` is read as an index into the
        // mesh samples, and the left edge is measured against that mesh point.
        const int meshIndex = static_cast<int>(seam->samples[k].rightParam);
        if (!leftSide || meshIndex < 0 || meshIndex >= std::ssize(seam->meshSamples)) {
          logfile::diagnostics() << "unexpected: coedge could not be evaluated.\n";
          continue;
        }
        left = evalOnBoundary(seam->samples[k].leftParam, *leftSide, seam->leftPosition, 1);
        right[0][0] = seam->meshSamples[meshIndex].first.toVertex();
      }
      SampleTerms terms;
      terms.number = number;
      const Vec3d gap = left[0][0] - right[0][0];
      const double distance = gap.length();
      positionStats.add(distance);
      if (distance < m_tolerance) ++positionOkCount;
      // Only the part beyond the target counts. The target is stricter than the tolerance, so a
      // sample inside the tolerance may still be pulled closer.
      terms.e = std::max(0.0, distance - positionTarget);
      objective += terms.e * terms.e;
      if (terms.e <= 1e-14 && !withNormals) continue;
      SideTerms side{.gap = gap, .distance = distance};
      const Vec3d nL = cross(left[1][0], left[0][1]);
      const Vec3d nR = cross(right[1][0], right[0][1]);
      // Normals are left out on seams with a fixed curve and where a patch is degenerate, since a
      // vector of almost no length gives no usable direction.
      if (withNormals && !seam->hasFixedCurve() && nL.length() >= 1e-6 && nR.length() >= 1e-6) {
        // The length of this difference grows with the angle between the normals, from 0 for equal
        // ones to 2 for opposite ones.
        side.normalDifference = nL / nL.length() - nR / nR.length();
        double s = side.normalDifference.length();
        if (!isFinite(s)) s = 0;
        normalStats.add(s);
        if (s < m_chord) ++normalOkCount;
        terms.se = std::max(0.0, s - normalTarget);
        objective += normalWeight * terms.se * terms.se;
        side.normalTerm = terms.se > 1e-14;
      }
      if (terms.e <= 1e-14 && terms.se <= 1e-14) continue;
      // Comes before the derivatives, so that the residual is recorded even when no variable
      // influences the sample.
      sink(terms, -1, 0, 0);
      if (!derivatives) continue;
      const auto add = [&](int index, double position, double normal) {
        sink(terms, index, position, normal);
      };
      const SeamSample& sample = seam->samples[k];
      const auto addSide = [&](iTorv::NurbsSurf* patch, BoundaryPosition position,
                               const CParametricGeometry* curve, double t, const DerivTable& d,
                               const Vec3d& normal, double sign) {
        const auto [u, v] = sideParams(*patch, position, curve, t);
        side.patch = patch;
        side.u = u;
        side.v = v;
        side.su = d[1][0];
        side.sv = d[0][1];
        side.normal = normal;
        addDerivatives(side, sign, add);
      };
      if (iTorv::NurbsSurf* patch = seam->leftPatch()) {
        addSide(patch, seam->leftPosition, seam->leftCurve, sample.leftParam, left, nL, 1);
      }
      if (iTorv::NurbsSurf* patch = seam->rightPatch(); patch && !seam->rightHasCurve) {
        addSide(patch, seam->rightPosition, seam->rightCurve, sample.rightParam, right, nR, -1);
      }
    }
  }
  return objective;
}

bool CSeamPatches::isMet() const {
  // The worst sample decides, against the full tolerance and not the stricter target. No measured
  // samples count as met.
  const bool positionsMet = positionStats.count == 0 || positionStats.maximum < m_tolerance;
  const bool normalsMet = !withNormals || normalStats.count == 0 || normalStats.maximum < m_chord;
  return positionsMet && normalsMet;
}

double CSeamPatches::evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                              const Vector& direction) {
  if (withGradient) gradient = Vector(dimension());
  // Once the goal is met or the user cancels, each further call returns zero with a zero gradient,
  // so the minimiser finds nothing left to improve.
  if (converged || (progress && progress->isCancelled())) {
    converged = true;
    return 0;
  }
  Vector trial = x;
  // The patches are measured at x + alpha * direction, the trial point of the line search.
  for (int k = 0; k < x.size(); ++k) trial[k] += alpha * direction[k];
  const double objective =
      evaluateSamples(trial, withGradient,
                      [&](const SampleTerms& terms, int index, double position, double normal) {
                        // This is the gradient of half the sum of squares, which is why the
                        // objective is halved on return.
                        if (index >= 0)
                          gradient[index] += terms.e * position + normalWeight * terms.se * normal;
                      });
  if (isMet()) {
    converged = true;
    if (withGradient) gradient = Vector(dimension());
    return 0;
  }
  return objective / 2;
}

/// The same problem as residuals: the distances beyond their target, then the normal differences.
class CSeamPatches::LeastSquares : public CNLS {
 public:
  // Each sample has one row for its distance; with normals a second block of the same size
  // follows, so sample k also owns row total + k.
  explicit LeastSquares(CSeamPatches& seams)
      : CNLS(seams.unknownCount, seams.sampleTotal * (seams.withNormals ? 2 : 1)), m_seams(seams) {}

 protected:
  bool evaluate(bool withJacobian, const Vector& at, Vector& r, SparseMatrix& jacobian) override {
    r = Vector(residualCount());
    if (m_seams.converged || (m_seams.progress && m_seams.progress->isCancelled())) {
      m_seams.converged = true;
      return true;
    }
    if (withJacobian) {
      // The entries are appended below, so those of the last evaluation must go first.
      for (int row = 0; row < jacobian.rows(); ++row) jacobian[row].clear();
      // The new positions go into the patches before the samples are refined against them. This
      // happens only along with a new Jacobian, so plain residual evaluations leave the samples
      // where they are.
      m_seams.applyPositions(at);
      for (CCoEdge* seam : m_seams.seams) seam->refineSamples();
    }
    const int total = m_seams.sampleTotal;
    const double rootWeight = std::sqrt(m_seams.normalWeight);
    m_seams.evaluateSamples(
        at, withJacobian, [&](const SampleTerms& terms, int index, double position, double normal) {
          if (terms.number >= total) return;
          if (index < 0) {
            r[terms.number] = terms.e;
            // The solver squares its residuals, so the root of the weight gives the same sum as in
            // `evaluateSamples`.
            if (m_seams.withNormals) r[total + terms.number] = rootWeight * terms.se;
            return;
          }
          if (terms.e > 0 && std::abs(position) > 1e-16)
            jacobian[terms.number].append(index, position);
          if (m_seams.withNormals && terms.se > 0 && std::abs(normal) > 1e-16) {
            jacobian[total + terms.number].append(index, rootWeight * normal);
          }
        });
    if (withJacobian && m_seams.progress) m_seams.progress->step(1);
    // Reaching the goal is noticed only here, in evaluations with a Jacobian. Zero residuals then
    // tell the solver that nothing is left to correct.
    if (withJacobian && m_seams.isMet()) {
      r = Vector(residualCount());
      m_seams.converged = true;
    }
    return true;
  }
  // Nothing is prepared because `evaluate` clears and fills the rows itself.
  void initMatrix(SparseMatrix& /*jacobian*/) override {}

 private:
  CSeamPatches& m_seams;
};

bool CSeamPatches::optimize(double tolerance, int maxIterations, bool normals, double angleDegrees,
                            bool skipInitialFaces) {
  converged = false;
  withNormals = normals;
  m_tolerance = tolerance;
  // The distance between two unit vectors at the given angle, so that normals can be compared
  // without an arc cosine. An angle of 60 degrees gives sqrt(2 - 1) = 1.
  m_chord = std::sqrt(2 - 2 * std::cos(angleDegrees * std::numbers::pi / 180));
  // Puts both terms on one scale: a normal difference of `m_chord` weighs as much as a distance of
  // `tolerance`. With 0.1 and 0.01 the weight is 0.01, and 0.01 * 0.1² equals 0.01².
  normalWeight = tolerance * tolerance / std::max(m_chord * m_chord, 1e-16);
  // Aiming below the limits leaves a margin, so that the solver does not stop short right at the
  // edge of the tolerance.
  positionTarget = 0.7 * tolerance;
  normalTarget = 0.5 * m_chord;
  collectVariables(skipInitialFaces);
  const int n = variableCount();
  unknownCount = 3 * n;
  // With nothing to move, the call succeeds without an evaluation, and `converged` stays false.
  if (n == 0) return true;
  setDimension(unknownCount);
  Vector x(unknownCount);
  for (int v = 0; v < n; ++v) {
    for (int k = 0; k < 3; ++k) x[3 * v + k] = m_positions[v][k];
  }
  // A negative count asks for a default that grows with the problem: 10 variables give 6
  // iterations, and from 60 on it stays at 36.
  if (maxIterations < 0) maxIterations = std::min(3 * n / 5, 36);
  if (progress) {
    progress->setRange(0, maxIterations + 2);
    progress->reset();
  }
  if (useNLS) {
    LeastSquares problem(*this);
    problem.x = x;
    problem.solve(maxIterations);
    x = problem.x;
  } else {
    useGoldstein = true;
    minimize(x, maxIterations);
  }
  // The last evaluation may have been a trial of the line search: the patches take the result.
  applyPositions(x);
  lower = Vector();
  upper = Vector();
  // True also when the tolerances were not reached. `converged` tells more, but cancelling sets it
  // too.
  return true;
}
