#include "kernel/base/solvers/saddle_point_cholesky.h"

#include <Eigen/Cholesky>
#include <Eigen/QR>
#include <algorithm>
#include <atomic>
#include <limits>

#include "kernel/base/parallel.h"

namespace {

// The width of a panel of the factorisation and of a tile of its updates. A narrower panel leaves
// more of the work to the one thread that factorises it, a wider one makes the updates slower.
constexpr int kPanel = 256;
constexpr int kTile = 64;

// Multiplies by the sign. False when an element is not finite.
bool turnDefinite(Eigen::MatrixXd& a, double sign) {
  std::atomic<bool> finite = true;
  parallelForBlocks(static_cast<int>(a.cols()), kTile, [&](int begin, int end) {
    auto strip = a.middleCols(begin, end - begin);
    if (!strip.allFinite()) finite = false;
    if (sign < 0) strip = -strip;
  });
  return finite;
}

// T of Q = H0 H1 ... = I - V T Vᵀ, column by column.
Eigen::MatrixXd blockFactor(const Eigen::MatrixXd& reflectors, const Eigen::VectorXd& scales) {
  const int count = static_cast<int>(reflectors.cols());
  Eigen::MatrixXd factor = Eigen::MatrixXd::Zero(count, count);
  for (int k = 0; k < count; ++k) {
    const Eigen::VectorXd overlaps = reflectors.leftCols(k).transpose() * reflectors.col(k);
    const Eigen::VectorXd column =
        factor.topLeftCorner(k, k).triangularView<Eigen::Upper>() * overlaps;
    factor.col(k).head(k) = -scales[k] * column;
    factor(k, k) = scales[k];
  }
  return factor;
}

// The lower triangle of QᵀSQ = S - Y Vᵀ - V Yᵀ, with X = S V T and Y = X - V (Tᵀ Vᵀ X) / 2.
void reflectBothSides(Eigen::MatrixXd& s, const Eigen::MatrixXd& v, const Eigen::MatrixXd& t) {
  const int n = static_cast<int>(s.rows());
  const Eigen::MatrixXd vt = v * t.triangularView<Eigen::Upper>();
  Eigen::MatrixXd x(n, v.cols());
  parallelForBlocks(n, kTile, [&](int begin, int end) {
    x.middleRows(begin, end - begin).noalias() = s.middleRows(begin, end - begin) * vt;
  });
  const Eigen::MatrixXd middle = t.transpose() * (v.transpose() * x);
  const Eigen::MatrixXd y = x - 0.5 * v * middle;
  parallelForBlocks(n, kTile, [&](int begin, int end) {
    const int rows = n - begin, cols = end - begin;
    auto strip = s.block(begin, begin, rows, cols);
    strip.noalias() -= y.bottomRows(rows) * v.middleRows(begin, cols).transpose();
    strip.noalias() -= v.bottomRows(rows) * y.middleRows(begin, cols).transpose();
  });
}

// Right-looking by panels, in the lower triangle; the upper one is overwritten near the diagonal.
bool factorizeInPlace(Eigen::Ref<Eigen::MatrixXd> c) {
  const int n = static_cast<int>(c.rows());
  for (int first = 0; first < n; first += kPanel) {
    const int width = std::min(kPanel, n - first), next = first + width, rest = n - next;
    Eigen::Ref<Eigen::MatrixXd> diagonal = c.block(first, first, width, width);
    const Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> pivots(diagonal);
    // A pivot that is not a number passes the factorisation's test.
    if (pivots.info() != Eigen::Success || !diagonal.diagonal().allFinite()) return false;
    const auto upper = diagonal.transpose().triangularView<Eigen::Upper>();
    parallelForBlocks(rest, kTile, [&](int begin, int end) {
      auto below = c.block(next + begin, first, end - begin, width);
      upper.solveInPlace<Eigen::OnTheRight>(below);
    });
    const auto panel = c.block(next, first, rest, width);
    parallelForBlocks(rest, kTile, [&](int begin, int end) {
      c.block(next + begin, next + begin, rest - begin, end - begin).noalias() -=
          panel.bottomRows(rest - begin) * panel.middleRows(begin, end - begin).transpose();
    });
  }
  return true;
}

}  // namespace

bool SaddlePointCholesky::factorize(Eigen::MatrixXd a, const Eigen::MatrixXd& p, double sign) {
  const int n = static_cast<int>(a.rows()), m = static_cast<int>(p.cols());
  if (a.cols() != n || p.rows() != n || m > n || !p.allFinite()) return false;
  m_sign = sign < 0 ? -1 : 1;
  if (!turnDefinite(a, m_sign)) return false;
  if (m > 0) {
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(p);
    m_triangle = qr.matrixQR().topRows(m).triangularView<Eigen::Upper>();
    // What rounding leaves of a dependent column grows with the scale of the columns.
    const Eigen::ArrayXd pivots = m_triangle.diagonal().array().abs();
    if (!(pivots > std::numeric_limits<double>::epsilon() * n * pivots.maxCoeff()).all())
      return false;
    m_reflectors = qr.matrixQR().triangularView<Eigen::UnitLower>();
    m_blockFactor = blockFactor(m_reflectors, qr.hCoeffs());
    reflectBothSides(a, m_reflectors, m_blockFactor);
  } else {
    m_triangle.resize(0, 0);
    m_reflectors.resize(n, 0);
    m_blockFactor.resize(0, 0);
  }
  if (!factorizeInPlace(a.bottomRightCorner(n - m, n - m))) return false;
  m_work = std::move(a);
  return true;
}

Eigen::VectorXd SaddlePointCholesky::solve(const Eigen::VectorXd& b) const {
  const int n = static_cast<int>(m_work.rows()), m = constraints();
  const Eigen::MatrixXd& v = m_reflectors;
  const auto t = m_blockFactor.triangularView<Eigen::Upper>();
  // Qᵀb, then the unknowns u of x = Q (0, u), which the constraints leave free.
  const Eigen::VectorXd reflected = b - v * (t.transpose() * (v.transpose() * b));
  Eigen::VectorXd free = m_sign * reflected.tail(n - m);
  const auto factor = m_work.bottomRightCorner(n - m, n - m).triangularView<Eigen::Lower>();
  factor.solveInPlace(free);
  factor.transpose().solveInPlace(free);
  Eigen::VectorXd solution(n + m);
  solution.head(m).setZero();
  solution.segment(m, n - m) = free;
  solution.head(n) -= v * (t * (v.transpose() * solution.head(n)));
  // R y = (Qᵀb)₁ - (QᵀAQ)₁₂ u.
  solution.tail(m) =
      reflected.head(m) - m_sign * m_work.bottomLeftCorner(n - m, m).transpose() * free;
  m_triangle.triangularView<Eigen::Upper>().solveInPlace(solution.tail(m));
  return solution;
}
