#include "registration/euler_best_fit.h"

#include <Eigen/Eigenvalues>
#include <numeric>

#include "kernel/base/log.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

namespace {

// Three angles, the shift and the offset.
using Step = Eigen::Matrix<double, 7, 1>;
using NormalMatrix = Eigen::Matrix<double, 7, 7>;

// Where the normals all point one way the offset cannot be told from a shift. This share of the
// pairs' weight then holds it at zero.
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

// Gauss-Newton on the inverse motion, which brings the targets onto the surfaces at rest. The foot
// points are solved for pair by pair, so each step has seven unknowns however many pairs there are.
class CEulerBestFitNLS {
 public:
  CEulerBestFitNLS(std::span<const FitPair> pairs, const EulerFitOptions& options)
      : m_pairs(pairs.begin(), pairs.end()), m_options(options) {
    for (const FitPair& pair : pairs) m_centre += pair.point / pairs.size();
    for (const FitPair& pair : pairs)
      m_radius = std::max(m_radius, distanceBetween(pair.point, m_centre));
  }

  std::optional<EulerFit> solve() {
    Equations now = evaluate(m_state);
    if (!std::isfinite(now.cost)) return std::nullopt;
    const double rms0 = rmsOf(now);

    for (int iteration = 0; iteration <= m_options.maxIterations; ++iteration) {
      Step step = leastStep(now);
      if (!descend(step, now) || step.norm() < 1e-7) break;
    }
    logfile::sstream() << "rms decrease in percent: " << rmsOf(now) / std::max(rms0, 1e-16) << '\n';
    return getResult(rmsOf(now));
  }

 private:
  struct State {
    C3DTransformation toSurface;
    double offset = 0;
  };
  struct Equations {
    NormalMatrix matrix = NormalMatrix::Zero();
    Step gradient = Step::Zero();
    double squares = 0;
    double cost = 0;

    void add(const Step& row, double residual, double weight) {
      matrix += weight * row * row.transpose();
      gradient += weight * residual * row;
      cost += weight * residual * residual;
    }
  };

  Equations evaluate(const State& state) {
    Equations equations;
    double totalWeight = 0;
    for (FitPair& pair : m_pairs) {
      const Point3d target = state.toSurface.transformVertex(pair.target);
      if (pair.surface && !pair.held) slide(pair, target);
      const Vec3d miss = target - pair.point;
      double weight = pair.weight;
      if (m_options.weightByNormals) weight *= std::pow(normalWeight(dot(miss, pair.normal)), 2);
      totalWeight += weight;

      const auto along = [&](const Vec3d& direction, double byOffset) {
        const Vec3d turn = cross(target - m_centre, direction) / m_radius;
        const Step row{turn[0],      turn[1],      turn[2],  direction[0],
                       direction[1], direction[2], -byOffset};
        equations.add(row, dot(miss, direction) - byOffset * state.offset, weight);
      };
      if (pair.held) {
        for (const Vec3d& axis : Matrix3().rows) along(axis, 0);
      } else {
        along(pair.normal, m_options.freeOffset ? 1 : 0);
      }
    }
    equations.squares = equations.cost;
    equations.add(Step::Unit(6), state.offset, kOffsetStiffness * totalWeight);
    return equations;
  }

  // Directions in which the pairs have no say get no step.
  static Step leastStep(const Equations& equations) {
    const Eigen::SelfAdjointEigenSolver<NormalMatrix> modes(equations.matrix);
    const double least = 1e-7 * modes.eigenvalues().maxCoeff();
    Step step = Step::Zero();
    for (int i = 0; i < step.size(); ++i) {
      const auto mode = modes.eigenvectors().col(i);
      if (modes.eigenvalues()[i] > least)
        step -= mode * mode.dot(equations.gradient) / modes.eigenvalues()[i];
    }
    return step;
  }

  // Takes as much of the step as lowers the cost.
  bool descend(Step& step, Equations& now) {
    for (int halvings = 0; halvings < 8; ++halvings, step /= 2) {
      const Vec3d turn = Vec3d(step.data()) / m_radius;
      State trial = m_state;
      trial.toSurface.combineWith(C3DTransformation(RotationMatrix(turn, turn.length()),
                                                    m_centre + Vec3d(step.data() + 3), m_centre));
      trial.offset += step[6];
      if (const Equations there = evaluate(trial); there.cost < now.cost) {
        m_state = trial;
        now = there;
        return true;
      }
    }
    return false;
  }

  double rmsOf(const Equations& equations) const {
    return std::sqrt(equations.squares / std::max<double>(m_pairs.size() - 1, 1));
  }

  EulerFit getResult(double rms) const {
    EulerFit fit{m_state.toSurface.inverse(), rms, m_state.offset, {}};
    for (const FitPair& pair : m_pairs) {
      fit.movement.add(distanceBetween(fit.motion.transformVertex(pair.point), pair.point));
    }
    logfile::sstream() << "final moveStat=\n" << fit.movement << '\n';
    return fit;
  }

  std::vector<FitPair> m_pairs;
  EulerFitOptions m_options;
  // Turns are about the centre and count in millimetres at the radius, like shifts.
  Point3d m_centre;
  double m_radius = 1e-3;
  State m_state;
};

}  // namespace

std::optional<EulerFit> runEulerBestFit(std::span<const FitPair> pairs,
                                        const EulerFitOptions& options) {
  if (pairs.empty()) return std::nullopt;
  return CEulerBestFitNLS(pairs, options).solve();
}

void keepSmallestGaps(std::vector<FitPair>& pairs, double share) {
  if (pairs.empty()) return;
  std::ranges::stable_sort(pairs, {}, &FitPair::gap);
  pairs.resize(std::min(pairs.size() - 1, static_cast<std::size_t>(share * pairs.size())));
}
