#include "kernel/nurbs/fitting/fit_solver.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <mutex>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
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
/// Points are linearised this many at a time, in blocks of kPointsPerBlock for one thread each,
/// and then added up in their order.
constexpr int kPointsPerChunk = 2048;
constexpr int kPointsPerBlock = 64;
constexpr int kFirst[2] = {kSu, kSv};
constexpr int kSecond[2][2] = {{kSuu, kSuv}, {kSuv, kSvv}};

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
  /// What one pass over the points found, before the step.
  struct Sums {
    double error = 0;  ///< Σ weight dist²
    double largest = 0;
    double normalError = 0;
    /// False when a stop or the progress ended the pass; then there is no step.
    bool complete = false;
  };

  bool stopRequested() const {
    return g_interrupts.load() != m_interruptsAtStart || (m_options.stop && m_options.stop->load());
  }
  /// Sizes the problem; false when there is nothing to fit.
  bool prepare();
  /// The linear problem at the present surface, in the sparse Jacobian or the dense normal
  /// equations.
  Sums assemble();
  /// Linearises points [first, first + rows.size()) on several threads, into the sparse
  /// Jacobian where it is one, else into `rows`.
  void lineariseChunk(int first, std::vector<PointRows>& rows) const;
  void linearise(const CDataPoint& point, bool withNormal, FitWorkspace& work,
                 PointRows& rows) const;
  /// The Newton step of a point's parameters towards its foot, and the inverse of its Hessian.
  struct ParameterStep {
    double inverse[2][2] = {{1, 0}, {0, 1}};
    double delta[2]{};
  };
  ParameterStep parameterStep(const FitDerivs& s, const Vec3d& f) const;
  /// Lets the point's parameters follow the net in the distance rows, to the first or second
  /// order.
  void followParameters(const FitSample& sample, const Vec3d& f, PointRows& rows) const;
  /// The rows that make the tangents orthogonal to the point's normal.
  void addNormalRows(const FitSample& sample, const Vec3d& n, PointRows& rows) const;
  void addDense(const PointRows& rows, const std::vector<int>& columns);
  void addSparse(int position, int normalPosition, const PointRows& rows,
                 const std::vector<int>& columns, double scale) const;
  /// The step of the linear problem and its predicted decrease; false, with a zero step, where
  /// the dense matrix is singular.
  bool solveStep(int iteration, Vector& step, double& rho);
  /// How far along the step the fit goes; where a corrected dense fit stalls, a damped step is
  /// mixed in and searched again.
  void searchAlong(Vector& step, double rho, const Sums& sums, ConstrainedFit::LineSearch& after);

  ConstrainedFit& m_fit;
  NurbsSurf& m_surface;
  const CDataPointSubset& m_points;
  const FitSolverOptions& m_options;
  int m_interruptsAtStart = 0;
  int m_params = 1;
  int m_order = 0;
  double m_damping = 1;
  int m_unknowns = 0;
  int m_support = 0;
  /// Each point's place among those with a normal; -1 for the others.
  std::vector<int> m_normalOf;
  int m_normals = 0;
  /// Of the sparse solver's iterations.
  int m_budget = 4;
  double m_lineStep = 1;
  bool m_stop = false;
  /// Filled by several threads at once, each its own rows.
  mutable SparseMatrix m_jacobian;
  /// The Jacobian as the sparse solver packs it, with its memory kept from step to step.
  SparseLSCGWorkspace m_packed;
  Matrix m_normal;
  /// The dense normal matrix before it was factorised, for the damped step.
  Matrix m_unfactorised;
  mutable Vector m_rhs;
};

void Solver::linearise(const CDataPoint& point, bool withNormal, FitWorkspace& work,
                       PointRows& rows) const {
  const double u = point.uv[0];
  const double v = point.uv.size() > 1 ? point.uv[1] : 0;
  const FitSample& sample = m_fit.fitJacobian(u, v, m_order, work);
  const FitDerivs& s = sample.surface;
  const int count = static_cast<int>(sample.columns.size());
  rows.columns = sample.columns;
  const Vec3d f = s[kS] - Vec3d(point.Point.toVertex());

  rows.rowCount = 3;
  for (int c = 0; c < 3; ++c) {
    rows.residual[c] = f[c];
    rows.values[c].assign(count, 0);
    for (int q = 0; q < count; ++q) rows.values[c][q] = sample.derivs[q][kS][c];
  }
  const bool corrects = m_options.correction != 0 && point.uvMode != CDataPoint::kUvFixed &&
                        point.boundary == CDataPoint::kInterior;
  if (corrects) followParameters(sample, f, rows);
  if (withNormal) addNormalRows(sample, point.Normal.toVertex(), rows);
}

Solver::ParameterStep Solver::parameterStep(const FitDerivs& s, const Vec3d& f) const {
  const int params = m_params;
  const bool second = m_options.correction == 2;
  double h[2][2]{};
  double g[2]{};
  for (int a = 0; a < params; ++a) {
    g[a] = -dot(f, s[kFirst[a]]);
    for (int b = 0; b < params; ++b) {
      h[a][b] = dot(s[kFirst[a]], s[kFirst[b]]) + (second ? dot(f, s[kSecond[a][b]]) : 0);
    }
  }
  ParameterStep step;
  const double det = params == 2 ? h[0][0] * h[1][1] - h[0][1] * h[1][0] : h[0][0];
  if (std::abs(det) >= 1e-6) {
    if (params == 2) {
      step.inverse[0][0] = h[1][1] / det;
      step.inverse[1][1] = h[0][0] / det;
      step.inverse[0][1] = -h[0][1] / det;
      step.inverse[1][0] = -h[1][0] / det;
    } else {
      step.inverse[0][0] = 1 / det;
    }
  }
  for (int a = 0; a < params; ++a) {
    for (int b = 0; b < params; ++b) step.delta[a] += step.inverse[a][b] * g[b];
    step.delta[a] *= m_damping;
  }
  return step;
}

void Solver::followParameters(const FitSample& sample, const Vec3d& f, PointRows& rows) const {
  const FitDerivs& s = sample.surface;
  const int params = m_params;
  const bool second = m_options.correction == 2;
  const ParameterStep step = parameterStep(s, f);
  const auto& inverse = step.inverse;
  const auto& delta = step.delta;
  const int count = static_cast<int>(sample.columns.size());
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

void Solver::addNormalRows(const FitSample& sample, const Vec3d& n, PointRows& rows) const {
  const FitDerivs& s = sample.surface;
  const int count = static_cast<int>(sample.columns.size());
  const double weight = m_options.normalWeight;
  for (int a = 0; a < m_params; ++a) {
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
                       const std::vector<int>& columns, double scale) const {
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

bool Solver::prepare() {
  if (m_options.maxIterations <= 0 || m_points.empty()) return false;
  if (!m_fit.prepareConstrainedFit()) {
    logfile::diagnostics() << "something with the constraints is wrong.\n";
    return false;
  }
  m_unknowns = m_fit.getFitColumnCount();
  if (m_unknowns == 0) return false;

  m_params = m_surface.isSurface() ? 2 : 1;
  const int pu = m_surface.getDegreeU();
  const int pv = m_surface.isSurface() ? m_surface.getDegreeV() : 0;
  m_support = (pu + 1) * (pv + 1);
  const int pointCount = m_points.count();
  m_normalOf.assign(pointCount, -1);
  if (m_options.normalWeight > 1e-8) {
    for (int i = 0; i < pointCount; ++i) {
      if (!m_points[i].Normal.empty()) m_normalOf[i] = m_normals++;
    }
  }
  if (m_options.sparse) {
    m_jacobian = SparseMatrix(3 * pointCount + m_params * m_normals, m_unknowns);
    m_jacobian.progress = m_surface.progress;
    for (int r = 0; r < m_jacobian.rows(); ++r)
      m_jacobian[r].entries.reserve(std::min(m_unknowns, 4 * m_support));
  }
  m_budget = std::max(m_support * 3 / 2 * (m_options.doubleBudget ? 2 : 1), 4);
  for (CDataPoint& point : m_points.points()) point.savedUv = point.uv;
  m_order = m_options.correction == 2 || m_normals > 0 ? 2 : m_options.correction == 1 ? 1 : 0;
  return true;
}

double pointScale(const CDataPoint& point) {
  const bool weighted = std::abs(point.weight - 1) >= kWeightTolerance;
  return weighted ? std::sqrt(std::max(point.weight, 0.0)) : 1;
}

void Solver::lineariseChunk(int first, std::vector<PointRows>& rows) const {
  const int count = static_cast<int>(rows.size());
  parallelForBlocks(count, kPointsPerBlock, [&](int begin, int end) {
    FitWorkspace work;
    PointRows own;
    for (int k = begin; k < end; ++k) {
      const int i = first + k;
      PointRows& point = m_options.sparse ? own : rows[k];
      linearise(m_points[i], m_normalOf[i] >= 0, work, point);
      // Rows are scaled so that the linear problem weighs each point's squared distance as the
      // line search does.
      if (m_options.sparse) {
        addSparse(i, m_normalOf[i], point, point.columns, pointScale(m_points[i]));
        // What the sums need of the point.
        rows[k].rowCount = point.rowCount;
        rows[k].residual = point.residual;
      }
    }
  });
}

Solver::Sums Solver::assemble() {
  const bool sparse = m_options.sparse;
  const int pointCount = m_points.count();
  Sums sums;
  if (!sparse) m_normal.setSquareSize(Matrix::Type::PositiveDefinite, m_unknowns);
  m_rhs = Vector(sparse ? m_jacobian.rows() : m_unknowns);
  m_surface.startProgress(pointCount);
  if (m_stop) return sums;
  std::vector<PointRows> chunk;
  for (int first = 0; first < pointCount; first += kPointsPerChunk) {
    if (stopRequested()) {
      m_stop = true;
      return sums;
    }
    chunk.resize(std::min(kPointsPerChunk, pointCount - first));
    lineariseChunk(first, chunk);
    for (int k = 0; k < static_cast<int>(chunk.size()); ++k) {
      const int i = first + k;
      if (stopRequested()) {
        m_stop = true;
        return sums;
      }
      const CDataPoint& point = m_points[i];
      const bool weighted = std::abs(point.weight - 1) >= kWeightTolerance;
      sums.error += weighted ? point.weight * point.dist2 : point.dist2;
      sums.largest = std::max(sums.largest, point.dist2);
      PointRows& rows = chunk[k];
      for (int r = 3; r < rows.rowCount; ++r) {
        sums.normalError += rows.residual[r] * rows.residual[r];
      }
      if (!sparse) {
        if (weighted) {
          const double scale = pointScale(point);
          for (int c = 0; c < 3; ++c) {
            rows.residual[c] *= scale;
            for (double& value : rows.values[c]) value *= scale;
          }
        }
        addDense(rows, rows.columns);
      }
      if (!m_surface.stepProgress()) {
        m_stop = true;
        return sums;
      }
    }
  }
  sums.complete = true;
  return sums;
}

bool Solver::solveStep(int iteration, Vector& step, double& rho) {
  if (m_options.sparse) {
    if (m_lineStep < 0.5) {
      m_budget = 4 * m_budget / 7;
      m_damping *= 0.98;
    } else if (iteration > 0) {
      m_budget = 7 * m_budget / 5;
      m_damping = 1;
    }
    m_budget = std::clamp(m_budget, m_support / 2, 5 * m_support);
    m_budget = std::max(m_budget, 4);
    solveSparseLSCG(m_jacobian, m_rhs, step, m_budget, 0, nullptr, &m_packed);
    if (m_surface.isCancelled()) m_stop = true;
    rho = dot(m_packed.transposeTimes(m_rhs), step);
    return true;
  }
  m_unfactorised = m_normal;
  if (!m_normal.factorize(Matrix::OnSingular::Stop, 2.2e-16)) {
    logfile::diagnostics() << "Matrix is Singular\n";
    return false;
  }
  step = m_normal.solve(m_rhs);
  rho = dot(m_rhs, step);
  return true;
}

void Solver::searchAlong(Vector& step, double rho, const Sums& sums,
                         ConstrainedFit::LineSearch& after) {
  for (CDataPoint& point : m_points.points()) point.savedUv = point.uv;
  double d2max = sums.largest;
  m_lineStep = m_fit.fitLineSearch(step, 1, m_points, sums.error, d2max, -2 * rho, after,
                                   m_options.normalWeight, sums.normalError);
  if (m_options.quantile > 0) {
    const double z = distanceQuantile(m_points, m_options.quantile);
    if (m_options.distanceTolerance > z) {
      m_stop = true;
      logfile::diagnostics() << "q-quantile q=" << m_options.quantile
                             << " dTol = " << m_options.distanceTolerance
                             << " reached with value=" << z << '\n';
    }
  }
  if (m_options.sparse || m_options.correction == 0 || std::abs(m_lineStep) >= 1e-6) return;
  double trace = 0;
  double maxDiagonal = 0;
  for (int k = 0; k < m_unknowns; ++k) {
    trace += m_unfactorised(k, k);
    maxDiagonal = std::max(maxDiagonal, m_unfactorised(k, k));
  }
  const double lambda = (trace / m_unknowns + maxDiagonal) * 1e-5 * 0.5;
  Matrix& regularised = m_unfactorised;
  for (int k = 0; k < m_unknowns; ++k) regularised(k, k) += lambda;
  if (regularised.factorize(Matrix::OnSingular::Stop, 2.2e-16)) {
    const Vector damped = regularised.solve(m_rhs);
    step = m_lineStep * step + (1 - m_lineStep) * damped;
    m_lineStep = m_fit.fitLineSearch(step, 0.5, m_points, sums.error, d2max, -2 * dot(m_rhs, step),
                                     after, m_options.normalWeight, sums.normalError);
  }
}

void Solver::run() {
  if (!prepare()) return;
  m_interruptsAtStart = g_interrupts.load();
  const InterruptScope interrupts;
  for (int iteration = 0;;) {
    m_stop = m_stop || stopRequested();
    const Sums sums = assemble();
    Vector step(m_unknowns);
    ConstrainedFit::LineSearch after{sums.error, sums.normalError};
    bool singular = false;
    if (sums.complete) {
      double rho = 0;
      singular = !solveStep(iteration, step, rho);
      searchAlong(step, rho, sums, after);
      ++iteration;
    }
    const bool improved =
        sums.complete && !singular && after.f <= sums.error && after.p <= sums.normalError;
    if (iteration >= m_options.maxIterations || m_stop || !sums.complete) break;
    if (improved ? step.norm() * m_lineStep <= 1e-10 : m_lineStep <= 0) break;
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
