#include "kernel/nurbs/projection/distance_problem.h"

#include "kernel/nurbs/knots/parameters.h"

namespace {

using Params = DistanceProblem::Params;

// Lengths in space below this are lost in the rounding of the coordinates.
constexpr double kNoise = 1e-12;
constexpr double kLeastMove = 1e-11;

// Half the squared gap, to second order.
struct Quadratic {
  explicit Quadratic(const DerivTable& d)
      : speed{d[1][0].length(), d[0][1].length()},
        slope{dot(d[0][0], d[1][0]), dot(d[0][0], d[0][1])},
        bend{dot(d[0][0], d[2][0]), dot(d[0][0], d[0][2])},
        shear(dot(d[1][0], d[0][1])),
        twist(dot(d[0][0], d[1][1])) {}

  Params speed, slope, bend;
  double shear, twist;
};

struct Step {
  Params delta{};
  bool isNewton = false;  // Otherwise only its direction can be trusted.
};

Step stepOf(const Quadratic& q, const std::array<bool, 2>& free) {
  Params flat, curved, slope;
  for (const int i : {0, 1}) {
    flat[i] = free[i] ? q.speed[i] * q.speed[i] : 1;
    curved[i] = free[i] ? flat[i] + q.bend[i] : 1;
    slope[i] = free[i] ? q.slope[i] : 0;
  }
  const bool coupled = free[0] && free[1];
  const auto solve = [&](double a, double b, double c) {
    const double determinant = a * c - b * b;
    return Params{(b * slope[1] - c * slope[0]) / determinant,
                  (b * slope[0] - a * slope[1]) / determinant};
  };
  const double mixed = coupled ? q.shear + q.twist : 0;
  if (curved[0] > 0 && curved[0] * curved[1] - mixed * mixed > 1e-9 * flat[0] * flat[1]) {
    return {solve(curved[0], mixed, curved[1]), true};
  }
  // Weakening the coupling keeps the step defined between parallel curves.
  return {solve(flat[0], coupled ? (1 - 1e-9) * q.shear : 0, flat[1]), false};
}

}  // namespace

class DistanceProblem::Search {
 public:
  Search(const DistanceProblem& problem, const Params& start)
      : m_problem(problem), m_axes(problem.m_axes), m_at(visit(start)) {}

  struct Place {
    Params x;
    double distance;
  };
  const Place& place() const { return m_at; }

  // False when no step of any account is left.
  bool descend() {
    const Outcome together = takeStep({true, true});
    if (!together.shortened || !isOpen(0) || !isOpen(1)) return together.moved;
    // A crease stops every step across it, but one parameter can still run along it.
    const bool first = takeStep({true, false}).moved;
    const bool second = takeStep({false, true}).moved;
    return together.moved || first || second;
  }

  // The derivatives do not show the way down from a summit, a corner or a pole.
  bool sidestep() {
    Place best{m_at.x, m_at.distance - kNoise};
    for (const int axis : {0, 1}) {
      if (!isOpen(axis)) continue;
      probe(best, m_at.x, axis);
      if (!isOnPole(axis)) continue;
      Params around = m_at.x;
      for (int k = 0; k <= 8; ++k) {
        around[1 - axis] = m_axes[1 - axis].range.at(k / 8.0);
        probe(best, around, axis);
      }
    }
    if (best.x == m_at.x) return false;
    m_at = best;
    return true;
  }

 private:
  struct Outcome {
    bool moved = false;
    bool shortened = false;
  };

  Outcome takeStep(const std::array<bool, 2>& allowed) {
    const Quadratic q(m_problem.gap(2, m_at.x));
    const Step step = boundedStep(q, allowed);
    const Params& delta = step.delta;
    const double move = std::max(std::abs(delta[0]) * q.speed[0], std::abs(delta[1]) * q.speed[1]);
    if (!(move > 0 && std::isfinite(move))) return {};

    const double reach = reachOf(delta, q);
    double factor = std::min(1.0, reach);
    Place best = along(delta, factor);
    // Near the minimum the gap is too flat to show a gain, but the whole step is still right.
    if (best.distance <= m_at.distance + kNoise) {
      while (!step.isNewton && factor < reach) {
        factor = std::min(2 * factor, reach);
        if (!keepIfBetter(best, along(delta, factor))) break;
      }
      // A long step without gain only circles a pole.
      const bool idle = factor * move > 1e-4 && best.distance > m_at.distance - kNoise;
      m_at = best;
      return {.moved = move > kLeastMove && !idle};
    }
    bool gained = false;
    for (best = m_at; (factor /= 2) * move > kLeastMove; gained = best.distance < m_at.distance) {
      if (!keepIfBetter(best, along(delta, factor)) && gained) break;
    }
    m_at = best;
    return {.moved = gained, .shortened = true};
  }

  static bool keepIfBetter(Place& best, const Place& trial) {
    if (!(trial.distance < best.distance)) return false;
    best = trial;
    return true;
  }

  bool isOpen(int axis) const { return m_axes[axis].range.length() > 0; }

  bool isBlocked(int axis, double direction) const {
    const auto& [range, periodic] = m_axes[axis];
    return !periodic && (direction < 0 ? m_at.x[axis] <= range.start : m_at.x[axis] >= range.end);
  }

  Place visit(Params x) const {
    for (const int axis : {0, 1}) {
      if (!isOpen(axis)) continue;
      const auto& [range, periodic] = m_axes[axis];
      // A step up to a bound must arrive on it in spite of rounding.
      const double margin = 1e-14 * range.length();
      if (periodic) {
        x[axis] = wrapIntoRange(x[axis], range.start, range.end);
      } else if (!(x[axis] > range.start + margin)) {
        x[axis] = range.start;
      } else if (x[axis] > range.end - margin) {
        x[axis] = range.end;
      }
    }
    return {x, m_problem.distanceAt(x)};
  }

  Place along(const Params& delta, double factor) const {
    return visit({m_at.x[0] + factor * delta[0], m_at.x[1] + factor * delta[1]});
  }

  Step boundedStep(const Quadratic& q, std::array<bool, 2> free) const {
    bool sloping = false;
    for (const int i : {0, 1}) {
      free[i] &=
          isOpen(i) && q.speed[i] * m_axes[i].range.length() > kNoise && !isBlocked(i, -q.slope[i]);
      sloping |= free[i] && std::abs(q.slope[i]) > kNoise / 10 * q.speed[i];
    }
    if (!sloping) return {};
    const Step step = stepOf(q, free);
    for (const int i : {0, 1}) {
      if (!free[i] || !isBlocked(i, step.delta[i])) continue;
      free[i] = false;
      return stepOf(q, free);
    }
    return step;
  }

  // How often `delta` may be taken: up to a bound, and not so far that it leaves its valley.
  double reachOf(const Params& delta, const Quadratic& q) const {
    const double moved0 = delta[0] * q.speed[0];
    const double moved1 = delta[1] * q.speed[1];
    const double change = moved0 * moved0 + moved1 * moved1 + 2 * delta[0] * delta[1] * q.shear;
    double reach = 2 * m_at.distance / std::sqrt(std::max(change, 1e-300));
    for (const int i : {0, 1}) {
      if (delta[i] == 0) continue;
      const auto& [range, periodic] = m_axes[i];
      const double toBound = delta[i] < 0 ? m_at.x[i] - range.start : range.end - m_at.x[i];
      const double room = periodic ? range.length() / 4 : std::min(toBound, range.length() / 4);
      reach = std::min(reach, room / std::abs(delta[i]));
    }
    return reach;
  }

  void probe(Place& best, const Params& from, int axis) const {
    for (const double share : {-1e-4, 1e-4}) {
      Params x = from;
      x[axis] += share * m_axes[axis].range.length();
      keepIfBetter(best, visit(x));
    }
  }

  // Whether `axis` is at a bound along which the other parameter changes nothing.
  bool isOnPole(int axis) const {
    if (!isOpen(1 - axis) || !(isBlocked(axis, -1) || isBlocked(axis, 1))) return false;
    Params elsewhere = m_at.x;
    elsewhere[1 - axis] = m_axes[1 - axis].range.at(0.37);
    return std::abs(m_problem.distanceAt(elsewhere) - m_at.distance) < kNoise;
  }

  const DistanceProblem& m_problem;
  const std::array<SearchAxis, 2>& m_axes;
  Place m_at;
};

double DistanceProblem::minimize(Params& x, int maxIterations, double goodEnough) const {
  Search search(*this, x);
  for (int i = 0; i < maxIterations && search.place().distance > goodEnough; ++i) {
    if (!search.descend() && !search.sidestep()) break;
  }
  x = search.place().x;
  return search.place().distance;
}
