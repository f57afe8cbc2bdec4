#include "registration/euler_best_fit.h"

#include <numeric>

#include "kernel/base/log.h"
#include "kernel/base/rotation.h"
#include "kernel/base/solvers/nls.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

namespace {

constexpr double kOffsetStiffness = 0.002;

double normalWeight(double height) {
  constexpr double kFull = 0.1, kLeast = 1e-5;
  if (height < 0) return 1;
  return height < 2 ? std::lerp(kFull, kLeast, height / 2)
                    : std::lerp(kLeast, kFull, (height - 2) / 15);
}

// Moves the pair's point to the foot of `point` on its surface.
void slide(FitPair& pair, const Point3d& point) {
  const CParametricGeometry& surface = *pair.surface;
  const auto within = [&](int dir, double t) {
    const Interval range = surface.getRange(dir);
    return std::clamp(t, range.start, range.end);
  };
  for (int round = 0; round < 4; ++round) {
    const DerivTable at = surface.evalDerivatives(1, pair.u, pair.v);
    const Vec3d &su = at[1][0], &sv = at[0][1];
    const Vec3d across = cross(su, sv);
    if (across.squaredLength() < kLengthFloor) return;
    pair.point = at[0][0];
    pair.normal = across.normalized();
    const Vec3d miss = point - pair.point;
    pair.u = within(kDirU, pair.u + dot(cross(miss, sv), across) / across.squaredLength());
    pair.v = within(kDirV, pair.v + dot(cross(su, miss), across) / across.squaredLength());
  }
}

// The kernel's Gauss-Newton on the inverse motion, which brings the targets onto the surfaces at
// rest: p -> R (p - c) + c + t, with R from three angles and c the pairs' centre. The foot points
// are solved for pair by pair, so the problem has seven unknowns however many pairs there are:
// the angles, counted in millimetres at the pairs' radius like the shift, the shift and the offset.
class CEulerBestFitNLS : public CNLS {
 public:
  CEulerBestFitNLS(std::span<const FitPair> pairs, const EulerFitOptions& options)
      : CNLS(kUnknowns, residualCountOf(pairs)),
        m_pairs(pairs.begin(), pairs.end()),
        m_options(options) {
    for (const FitPair& pair : pairs) m_centre += pair.point / pairs.size();
    for (const FitPair& pair : pairs)
      m_radius = std::max(m_radius, distanceBetween(pair.point, m_centre));
  }

  std::optional<EulerFit> run() {
    solve(m_options.maxIterations);
    // The solver's last evaluation may have been a trial that it turned down.
    SparseMatrix unused;
    if (m_rms0 == kNoRms || !evaluate(false, x, residuals, unused)) return std::nullopt;
    if (m_rms > m_rms0 * (1 + 1e-9)) {
      logfile::sstream() << "check! uups fit did not decrease rms! rms0=" << m_rms0
                         << " current=" << m_rms << '\n';
      return std::nullopt;
    }
    logfile::sstream() << "rms decrease in percent: " << m_rms / std::max(m_rms0, 1e-16) << '\n';
    return getResult();
  }

 protected:
  bool evaluate(bool withJacobian, const Vector& at, Vector& r, SparseMatrix& jacobian) override {
    const C3DTransformation toSurface = motionAt(at);
    const double offset = at[6];
    double squares = 0, totalWeight = 0;
    int row = 0;
    for (FitPair& pair : m_pairs) {
      const Point3d target = toSurface.transformVertex(pair.target);
      if (pair.surface && !pair.held) slide(pair, target);
      const Vec3d miss = target - pair.point;
      double weight = pair.weight;
      if (m_options.weightByNormals) weight *= std::pow(normalWeight(dot(miss, pair.normal)), 2);
      totalWeight += weight;
      const double scale = std::sqrt(weight);

      const auto along = [&](const Vec3d& direction, double byOffset) {
        r[row] = scale * (dot(miss, direction) - byOffset * offset);
        squares += r[row] * r[row];
        if (withJacobian) {
          SparseRow& entries = jacobian[row];
          entries.clear();
          const Vec3d arm = pair.target - m_centre;
          for (int angle = 0; angle < 3; ++angle) {
            const Vec3d turned = m_euler.derivatives()[angle] * arm;
            entries.append(angle, scale * dot(turned, direction) / m_radius);
          }
          for (int axis = 0; axis < 3; ++axis) entries.append(3 + axis, scale * direction[axis]);
          if (byOffset != 0) entries.append(6, -scale * byOffset);
        }
        ++row;
      };
      if (pair.held) {
        for (const Vec3d& axis : Matrix3().rows) along(axis, 0);
      } else {
        along(pair.normal, m_options.freeOffset ? 1 : 0);
      }
    }
    // Where the normals all point one way the offset cannot be told from a shift. This share of
    // the pairs' weight then holds it at zero.
    const double stiffness = std::sqrt(kOffsetStiffness * totalWeight);
    r[row] = stiffness * offset;
    if (withJacobian) {
      jacobian[row].clear();
      jacobian[row].append(6, stiffness);
    }
    if (!std::isfinite(squares + r[row])) return false;

    m_rms = std::sqrt(squares / std::max<double>(m_pairs.size() - 1, 1));
    if (m_rms0 == kNoRms) m_rms0 = m_rms;
    return true;
  }

 private:
  static constexpr int kUnknowns = 7;
  static constexpr double kNoRms = std::numeric_limits<double>::max();

  static int residualCountOf(std::span<const FitPair> pairs) {
    return 1 + static_cast<int>(pairs.size()) +
           2 * static_cast<int>(std::ranges::count_if(pairs, &FitPair::held));
  }

  C3DTransformation motionAt(const Vector& at) {
    const Matrix3& rotation = m_euler.update(at[0] / m_radius, at[1] / m_radius, at[2] / m_radius);
    return {rotation, m_centre + Vec3d(at[3], at[4], at[5]), m_centre};
  }

  EulerFit getResult() {
    EulerFit fit{motionAt(x).inverse(), m_rms, x[6], {}};
    for (const FitPair& pair : m_pairs) {
      fit.movement.add(distanceBetween(fit.motion.transformVertex(pair.point), pair.point));
    }
    logfile::sstream() << "final moveStat=\n" << fit.movement << '\n';
    return fit;
  }

  std::vector<FitPair> m_pairs;
  EulerFitOptions m_options;
  Point3d m_centre;
  double m_radius = 1e-3;
  EulerRotationDerivatives m_euler;
  double m_rms = 0;
  double m_rms0 = kNoRms;
};

}  // namespace

std::optional<EulerFit> runEulerBestFit(std::span<const FitPair> pairs,
                                        const EulerFitOptions& options) {
  if (pairs.empty()) return std::nullopt;
  return CEulerBestFitNLS(pairs, options).run();
}

void keepSmallestGaps(std::vector<FitPair>& pairs, double share) {
  if (pairs.empty()) return;
  std::ranges::stable_sort(pairs, {}, &FitPair::gap);
  pairs.resize(std::min(pairs.size() - 1, static_cast<std::size_t>(share * pairs.size())));
}
