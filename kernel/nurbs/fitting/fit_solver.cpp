#include "kernel/nurbs/fitting/fit_solver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <mutex>

#include "kernel/base/log.h"
#include "kernel/base/solvers/sparse_matrix.h"

namespace iTorv {
namespace {

// Interrupts are counted, not cleared: a fit stops when the count moves during its run, so that a
// second fit that starts cannot swallow the interrupt of the first.
std::atomic<int> g_interrupts{0};

extern "C" void onCtrlC(int) {
  static constexpr char kMessage[] = "CTRL-C received, terminating on next iteration.\n";
  // Only async-signal-safe calls here.
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  g_interrupts.fetch_add(1);
}

// Installs the interrupt handler while at least one fit runs, and then gives the previous one back.
class InterruptScope {
 public:
  InterruptScope() {
    const std::scoped_lock lock(s_mutex);
    if (s_users++ == 0) s_previous = std::signal(SIGINT, onCtrlC);
  }
  ~InterruptScope() {
    const std::scoped_lock lock(s_mutex);
    if (--s_users == 0) std::signal(SIGINT, s_previous == SIG_ERR ? SIG_DFL : s_previous);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  static inline std::mutex s_mutex;
  static inline int s_users = 0;
  static inline void (*s_previous)(int) = SIG_DFL;
};

constexpr double kWeightTolerance = 1e-8;

// The linearised residuals of one point: three distance rows and, for a point with a normal,
// one tangent row per parameter. Columns are those of the fit's sample.
struct PointRows {
  int rowCount = 0;
  std::vector<int> columns;
  std::array<double, 5> residual{};
  std::array<std::vector<double>, 5> values;
};

class Solver {
 public:
  Solver(ConstrainedFit& fit, const CDataPointSubset& points, const FitSolverOptions& options)
      : m_fit(fit), m_surface(fit.surface()), m_points(points), m_options(options) {}

  void run();

 private:
  bool stopRequested() const {
    return g_interrupts.load() != m_interruptsAtStart || (m_options.stop && m_options.stop->load());
  }
  void linearise(const CDataPoint& point, bool withNormal, PointRows& rows);
  void addDense(const PointRows& rows, const std::vector<int>& columns);
  void addSparse(int position, int normalPosition, const PointRows& rows,
                 const std::vector<int>& columns, double scale);

  ConstrainedFit& m_fit;
  NurbsSurf& m_surface;
  const CDataPointSubset& m_points;
  const FitSolverOptions& m_options;
  int m_interruptsAtStart = 0;
  int m_params = 1;
  int m_order = 0;
  double m_damping = 1;
  int m_unknowns = 0;
  SparseMatrix m_jacobian;
  Matrix m_normal;
  Vector m_rhs;
};

void Solver::linearise(const CDataPoint& point, bool withNormal, PointRows& rows) {
  const double u = point.uv[0];
  const double v = point.uv.size() > 1 ? point.uv[1] : 0;
  const FitSample& sample = m_fit.fitJacobian(u, v, m_order);
  const FitDerivs& s = sample.surface;
  const int count = static_cast<int>(sample.columns.size());
  rows.columns = sample.columns;
  const int params = m_params;
  const Vec3d f = s[kS] - Vec3d(point.Point.toVertex());
  static constexpr int kFirst[2] = {kSu, kSv};
  static constexpr int kSecond[2][2] = {{kSuu, kSuv}, {kSuv, kSvv}};

  rows.rowCount = 3;
  for (int c = 0; c < 3; ++c) {
    rows.residual[c] = f[c];
    rows.values[c].assign(count, 0);
    for (int q = 0; q < count; ++q) rows.values[c][q] = sample.derivs[q][kS][c];
  }

  const bool corrects = m_options.correction != 0 && point.uvMode != CDataPoint::kUvFixed &&
                        point.boundary == CDataPoint::kInterior;
  if (corrects) {
    const bool second = m_options.correction == 2;
    double h[2][2]{};
    double g[2]{};
    for (int a = 0; a < params; ++a) {
      g[a] = -dot(f, s[kFirst[a]]);
      for (int b = 0; b < params; ++b) {
        h[a][b] = dot(s[kFirst[a]], s[kFirst[b]]) + (second ? dot(f, s[kSecond[a][b]]) : 0);
      }
    }
    double inverse[2][2] = {{1, 0}, {0, 1}};
    const double det = params == 2 ? h[0][0] * h[1][1] - h[0][1] * h[1][0] : h[0][0];
    if (std::abs(det) >= 1e-6) {
      if (params == 2) {
        inverse[0][0] = h[1][1] / det;
        inverse[1][1] = h[0][0] / det;
        inverse[0][1] = -h[0][1] / det;
        inverse[1][0] = -h[1][0] / det;
      } else {
        inverse[0][0] = 1 / det;
      }
    }
    double delta[2]{};
    for (int a = 0; a < params; ++a) {
      for (int b = 0; b < params; ++b) delta[a] += inverse[a][b] * g[b];
      delta[a] *= m_damping;
    }
    for (int q = 0; q < count; ++q) {
      const FitDerivs& d = sample.derivs[q];
      double bk[2]{};
      for (int a = 0; a < params; ++a) {
        bk[a] = -dot(s[kFirst[a]], d[kS]) - (second ? dot(f, d[kFirst[a]]) : 0);
        if (!second) continue;
        for (int b = 0; b < params; ++b) {
          const double dh = dot(s[kFirst[a]], d[kFirst[b]]) + dot(s[kFirst[b]], d[kFirst[a]]) +
                            dot(f, d[kSecond[a][b]]) + dot(d[kS], s[kSecond[a][b]]);
          bk[a] -= dh * delta[b];
        }
      }
      double dp[2]{};
      for (int a = 0; a < params; ++a) {
        for (int b = 0; b < params; ++b) dp[a] += inverse[a][b] * bk[b];
        dp[a] *= m_damping;
      }
      for (int c = 0; c < 3; ++c) {
        double value = rows.values[c][q];
        for (int a = 0; a < params; ++a) {
          value += s[kFirst[a]][c] * dp[a];
          if (second) value += d[kFirst[a]][c] * delta[a];
        }
        rows.values[c][q] = value;
      }
    }
    for (int c = 0; c < 3; ++c) {
      for (int a = 0; a < params; ++a) rows.residual[c] += s[kFirst[a]][c] * delta[a];
    }
  }

  if (!withNormal) return;
  const Vec3d n = point.Normal.toVertex();
  const double weight = m_options.normalWeight;
  for (int a = 0; a < params; ++a) {
    const Vec3d& sa = s[kFirst[a]];
    const double length = std::max(sa.length(), 1e-300);
    const int row = rows.rowCount++;
    rows.residual[row] = weight * dot(n, sa) / length;
    rows.values[row].assign(count, 0);
    for (int q = 0; q < count; ++q) {
      const Vec3d& dsa = sample.derivs[q][kFirst[a]];
      const Vec3d change = dsa / length - (dot(dsa, sa) / (length * length * length)) * sa;
      rows.values[row][q] = weight * dot(n, change);
    }
  }
}

void Solver::addDense(const PointRows& rows, const std::vector<int>& columns) {
  const int count = static_cast<int>(columns.size());
  for (int r = 0; r < rows.rowCount; ++r) {
    const std::vector<double>& values = rows.values[r];
    for (int x = 0; x < count; ++x) {
      if (values[x] == 0) continue;
      m_rhs[columns[x]] += values[x] * rows.residual[r];
      // The symmetric matrix keeps (a, b) and (b, a) as one element.
      for (int y = 0; y <= x; ++y) m_normal(columns[x], columns[y]) += values[x] * values[y];
    }
  }
}

void Solver::addSparse(int position, int normalPosition, const PointRows& rows,
                       const std::vector<int>& columns, double scale) {
  const auto fill = [&](int target, int r, double factor) {
    SparseRow& row = m_jacobian[target];
    row.clear();
    for (std::size_t q = 0; q < columns.size(); ++q) {
      const double value = factor * rows.values[r][q];
      if (std::abs(value) > 1e-16) row.append(columns[q], value);
    }
    m_rhs[target] = factor * rows.residual[r];
  };
  for (int c = 0; c < 3; ++c) fill(3 * position + c, c, scale);
  if (normalPosition < 0) return;
  for (int r = 3; r < rows.rowCount; ++r) {
    fill(3 * m_points.count() + normalPosition * m_params + (r - 3), r, 1);
  }
}

void Solver::run() {
  if (m_options.maxIterations <= 0 || m_points.empty()) return;
  if (!m_fit.prepareConstrainedFit()) {
    logfile::diagnostics() << "something with the constraints is wrong.\n";
    return;
  }
  m_unknowns = m_fit.getFitColumnCount();
  if (m_unknowns == 0) return;

  m_params = m_surface.isSurface() ? 2 : 1;
  const int pu = m_surface.getDegreeU();
  const int pv = m_surface.isSurface() ? m_surface.getDegreeV() : 0;
  const int support = (pu + 1) * (pv + 1);
  const int pointCount = m_points.count();
  std::vector<int> normalOf(pointCount, -1);
  int normals = 0;
  if (m_options.normalWeight > 1e-8) {
    for (int i = 0; i < pointCount; ++i) {
      if (!m_points[i].Normal.empty()) normalOf[i] = normals++;
    }
  }
  const bool sparse = m_options.sparse;
  if (sparse) {
    m_jacobian = SparseMatrix(3 * pointCount + m_params * normals, m_unknowns);
    m_jacobian.progress = m_surface.progress;
    for (int r = 0; r < m_jacobian.rows(); ++r)
      m_jacobian[r].entries.reserve(std::min(m_unknowns, 4 * support));
  }
  int budget = std::max(support * 3 / 2 * (m_options.doubleBudget ? 2 : 1), 4);
  for (CDataPoint& point : m_points.points()) point.savedUv = point.uv;

  m_interruptsAtStart = g_interrupts.load();
  const InterruptScope interrupts;
  m_order = m_options.correction == 2 || normals > 0 ? 2 : m_options.correction == 1 ? 1 : 0;

  double lineStep = 1;
  bool stop = false;
  PointRows rows;
  for (int iteration = 0;;) {
    stop = stop || stopRequested();
    double error = 0;
    double largest = 0;
    double normalError = 0;
    if (!sparse) m_normal.setSquareSize(Matrix::Type::PositiveDefinite, m_unknowns);
    m_rhs = Vector(sparse ? m_jacobian.rows() : m_unknowns);
    m_surface.startProgress(pointCount);

    bool complete = !stop;
    for (int i = 0; i < pointCount && complete; ++i) {
      if (stopRequested()) {
        stop = true;
        complete = false;
        break;
      }
      const CDataPoint& point = m_points[i];
      const bool weighted = std::abs(point.weight - 1) >= kWeightTolerance;
      error += weighted ? point.weight * point.dist2 : point.dist2;
      largest = std::max(largest, point.dist2);
      linearise(point, normalOf[i] >= 0, rows);
      for (int r = 3; r < rows.rowCount; ++r) normalError += rows.residual[r] * rows.residual[r];
      // Rows are scaled so that the linear problem weighs each point's squared distance as the
      // line search does.
      const double scale = weighted ? std::sqrt(std::max(point.weight, 0.0)) : 1;
      const std::vector<int>& columns = rows.columns;
      if (sparse) {
        addSparse(i, normalOf[i], rows, columns, scale);
      } else {
        if (weighted) {
          for (int c = 0; c < 3; ++c) {
            rows.residual[c] *= scale;
            for (double& value : rows.values[c]) value *= scale;
          }
        }
        addDense(rows, columns);
      }
      if (!m_surface.stepProgress()) {
        stop = true;
        iteration = m_options.maxIterations;
        complete = false;
      }
    }

    bool singular = false;
    Vector step(m_unknowns);
    double rho = 0;
    ConstrainedFit::LineSearch after{error, normalError};
    Matrix regularised;
    double trace = 0;
    double maxDiagonal = 0;
    if (complete) {
      if (sparse) {
        if (lineStep < 0.5) {
          budget = 4 * budget / 7;
          m_damping *= 0.98;
        } else if (iteration > 0) {
          budget = 7 * budget / 5;
          m_damping = 1;
        }
        budget = std::clamp(budget, support / 2, 5 * support);
        budget = std::max(budget, 4);
        solveSparseLSCG(m_jacobian, m_rhs, step, budget);
        if (m_surface.isCancelled()) stop = true;
        rho = dot(sparseTransposeTimes(m_jacobian, m_rhs), step);
      } else {
        regularised = m_normal;
        for (int k = 0; k < m_unknowns; ++k) {
          trace += m_normal(k, k);
          maxDiagonal = std::max(maxDiagonal, m_normal(k, k));
        }
        if (m_normal.factorize(Matrix::OnSingular::Stop, 2.2e-16)) {
          step = m_normal.solve(m_rhs);
          rho = dot(m_rhs, step);
        } else {
          logfile::diagnostics() << "Matrix is Singular\n";
          singular = true;
        }
      }

      for (CDataPoint& point : m_points.points()) point.savedUv = point.uv;
      double d2max = largest;
      lineStep = m_fit.fitLineSearch(step, 1, m_points, error, d2max, -2 * rho, after,
                                     m_options.normalWeight, normalError);
      if (m_options.quantile > 0) {
        const double z = distanceQuantile(m_points, m_options.quantile);
        if (m_options.distanceTolerance > z) {
          stop = true;
          logfile::diagnostics() << "q-quantile q=" << m_options.quantile
                                 << " dTol = " << m_options.distanceTolerance
                                 << " reached with value=" << z << '\n';
        }
      }
      if (!sparse && m_options.correction != 0 && std::abs(lineStep) < 1e-6) {
        const double lambda = (trace / m_unknowns + maxDiagonal) * 1e-5 * 0.5;
        for (int k = 0; k < m_unknowns; ++k) regularised(k, k) += lambda;
        if (regularised.factorize(Matrix::OnSingular::Stop, 2.2e-16)) {
          const Vector damped = regularised.solve(m_rhs);
          step = lineStep * step + (1 - lineStep) * damped;
          lineStep = m_fit.fitLineSearch(step, 0.5, m_points, error, d2max, -2 * dot(m_rhs, step),
                                         after, m_options.normalWeight, normalError);
        }
      }
      ++iteration;
    }

    const bool improved = complete && !singular && after.f <= error && after.p <= normalError;
    if (iteration >= m_options.maxIterations || stop || !complete) break;
    if (improved ? step.norm() * lineStep <= 1e-10 : lineStep <= 0) break;
  }
}

}  // namespace

double distanceQuantile(const CDataPointSubset& points, double q) {
  Vector distances(points.count());
  for (int i = 0; i < points.count(); ++i) distances[i] = std::sqrt(points[i].dist2);
  return distances.quantile(q);
}

void solveConstrainedNurbsFit(ConstrainedFit& fit, const CDataPointSubset& points,
                              const FitSolverOptions& options) {
  Solver(fit, points, options).run();
}

void solveConstrainedNurbsFit(NurbsSurf& surface, const CDataPointSubset& points,
                              const FitSolverOptions& options) {
  ConstrainedFit fit(surface);
  solveConstrainedNurbsFit(fit, points, options);
}

}  // namespace iTorv
