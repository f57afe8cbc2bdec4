#include "kernel/base/solvers/rbf.h"

#include <Eigen/Core>
#include <array>
#include <atomic>
#include <optional>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/solvers/matrix.h"
#include "kernel/base/solvers/saddle_point_cholesky.h"
#include "kernel/base/sparse_point_grid.h"

namespace {

constexpr double kCoincident = 1e-9;
// Centres that spread less than this along an axis say little about the slope along it.
constexpr double kThinSpread = 0.2;
// What single-precision coordinates leave of a term that vanishes on the centres' surface.
constexpr double kDependentShare = 1e-5;
constexpr double kAllowedMissShare = 1e-5;
// Distances to the centres are taken this many at a time, in a buffer on the stack.
constexpr int kChunk = 256;

// The polynomial terms that the centres determine, along their principal axes. A term that
// vanishes on all of them (they lie in a plane or on a sphere) would make the system singular,
// and the field beside them arbitrary.
class PolynomialTerms {
 public:
  PolynomialTerms(const std::vector<Point3d>& centres, int degree)
      : m_frame(principalAxesOfPoints(centres)) {
    if (degree < 0) return;
    std::vector<Vector> independent;
    for (int first = 0; first <= (degree == 2 ? 3 : 0); ++first) {
      for (int second = first; second <= 3; ++second) {
        Vector column;
        for (const Point3d& centre : centres) column.append(value({first, second}, centre));
        for (const Vector& former : independent) column.removeComponent(former);
        const double size = std::sqrt(column.size()) * typical(first) * typical(second);
        if (column.norm() <= kDependentShare * size) continue;
        independent.push_back(std::move(column));
        m_terms.push_back({first, second});
      }
    }
  }

  int count() const { return static_cast<int>(m_terms.size()); }
  double at(int term, const Point3d& position) const { return value(m_terms[term], position); }
  bool isThin(int term) const {
    return std::ranges::any_of(m_terms[term], [this](int factor) {
      return factor > 0 && m_frame.deviations[factor - 1] < kThinSpread;
    });
  }

 private:
  // Two factors: 0 is the constant 1, and 1 to 3 are the coordinates.
  using Term = std::array<int, 2>;

  double typical(int factor) const { return factor == 0 ? 1 : m_frame.deviations[0]; }
  double value(const Term& term, const Point3d& position) const {
    double product = 1;
    for (int factor : term) {
      if (factor > 0) product *= dot(position - m_frame.centre, m_frame.axes[factor - 1]);
    }
    return product;
  }

  PrincipalAxes m_frame;
  std::vector<Term> m_terms;
};

double largestDistance(const std::vector<Point3d>& points) {
  double largest = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      largest = std::max(largest, squaredDistance(points[i], points[j]));
    }
  }
  return std::sqrt(largest);
}

// Distinct positions, each with the mean of the values that were given there.
class Samples {
 public:
  void add(const Point3d& position, const Vec3d& value) {
    if (const std::optional<int> same = firstAt(position)) {
      values[*same] += (value - values[*same]) / ++counts[*same];
      return;
    }
    m_grid.insert(position, static_cast<int>(positions.size()));
    positions.push_back(position);
    values.push_back(value);
    counts.push_back(1);
  }

  std::vector<Point3d> positions;
  std::vector<Vec3d> values;
  std::vector<int> counts;

 private:
  std::optional<int> firstAt(const Point3d& position) const {
    std::optional<int> first;
    for (const GridPoint& near : m_grid.query(position, kCoincident)) {
      if (!first || near.id < *first) first = near.id;
    }
    return first;
  }

  CSparsePointGrid m_grid{Point3d(), 1000 * kCoincident};
};

// The sign that makes a kernel's matrix positive definite on the weights that its polynomial
// terms take to 0; none for a kernel that is not conditionally definite.
std::optional<double> definiteSign(int kernel) {
  switch (kernel) {
    case iPolScatteredDataRBF::kLinear:
      return -1;
    case iPolScatteredDataRBF::kThinPlate:
    case iPolScatteredDataRBF::kCubic:
    case iPolScatteredDataRBF::kInverseMultiquadric:
    case iPolScatteredDataRBF::kInverseQuadratic:
    case iPolScatteredDataRBF::kGaussian:
    case iPolScatteredDataRBF::kExponential:
    case iPolScatteredDataRBF::kCompact:
      return 1;
    default:
      return std::nullopt;
  }
}

}  // namespace

class iPolScatteredDataRBF::Field {
 public:
  Field(std::vector<Point3d> centres, const RadialFunction& kernel, int degree)
      : m_centres(std::move(centres)), m_kernel(kernel), m_terms(m_centres, degree) {
    for (int axis = 0; axis < 3; ++axis) {
      m_coordinates[axis].resize(count());
      for (int i = 0; i < count(); ++i) m_coordinates[axis][i] = m_centres[i][axis];
    }
    if (kernel.type <= kCubic) return;
    const double rMax = largestDistance(m_centres);
    logfile::diagnostics() << "populateA:: rMax=" << rMax << '\n';
    m_kernel.scale = std::max(rMax, kCoincident);
  }

  bool solve(const std::vector<Vec3d>& values) {
    // Values of 0 have weights of 0, which the field then skips: an implicit field has one
    // component.
    for (int component = 0; component < 3; ++component) {
      m_silent[component] = std::ranges::all_of(
          values, [component](const Vec3d& value) { return value[component] == 0; });
    }
    const std::optional<double> sign = definiteSign(m_kernel.type);
    if (sign && solveDefinite(values, *sign) && reproduces(values)) return true;
    return solveByElimination(values) && reproduces(values);
  }

  // Allocates nothing: it runs for every sample of a grid, on several threads.
  Vec3d at(const Point3d& position) const {
    Vec3d sum;
    Eigen::Array<double, kChunk, 1> buffer;
    for (int begin = 0; begin < count(); begin += kChunk) {
      const int size = std::min(kChunk, count() - begin);
      auto radial = buffer.head(size);
      const auto offset = [&](int axis) {
        return m_coordinates[axis].segment(begin, size) - position[axis];
      };
      radial = (offset(0).square() + offset(1).square() + offset(2).square()).sqrt();
      applyKernel(radial);
      for (int component = 0; component < 3; ++component) {
        if (!m_silent[component])
          sum[component] += (radial * m_weights[component].segment(begin, size)).sum();
      }
    }
    for (int t = 0; t < m_terms.count(); ++t) sum += m_terms.at(t, position) * m_termWeights[t];
    return sum;
  }

 private:
  int count() const { return static_cast<int>(m_centres.size()); }

  // From distances to the kernel's values, in place.
  template <class Block>
  void applyKernel(Block& radial) const {
    switch (m_kernel.type) {
      case kLinear:
        return;
      case kCubic:
        radial = radial.cube();
        return;
      default:
        for (double& r : radial) r = m_kernel(r);
    }
  }

  // A diagonal entry damps a term only with the sign that suits the kernel: r is conditionally
  // negative definite, the other two are positive.
  double damping() const { return m_kernel.type == kLinear ? 1 : -1; }

  void clearWeights() {
    for (Eigen::ArrayXd& weights : m_weights) weights.setZero(count());
    m_termWeights.assign(m_terms.count(), Vec3d());
  }

  Eigen::VectorXd termColumn(int term) const {
    Eigen::VectorXd column(count());
    for (int i = 0; i < count(); ++i) column[i] = m_terms.at(term, m_centres[i]);
    return column;
  }

  Eigen::MatrixXd kernelMatrix() const {
    Eigen::MatrixXd matrix(count(), count());
    parallelFor(
        count(),
        [&](int j) {
          for (int i = 0; i < count(); ++i)
            matrix(i, j) = m_kernel(distanceBetween(m_centres[i], m_centres[j]));
        },
        16);
    return matrix;
  }

  // The row of a damped term, d λ + Pᵀw = 0, gives λ = -Pᵀw / d, which moves the term into A.
  bool solveDefinite(const std::vector<Vec3d>& values, double sign) {
    std::vector<int> kept, damped;
    for (int t = 0; t < m_terms.count(); ++t) (m_terms.isThin(t) ? damped : kept).push_back(t);
    Eigen::MatrixXd matrix = kernelMatrix();
    for (int t : damped) {
      const Eigen::VectorXd column = termColumn(t);
      matrix.noalias() -= (column / damping()) * column.transpose();
    }
    Eigen::MatrixXd terms(count(), static_cast<Eigen::Index>(kept.size()));
    for (std::size_t k = 0; k < kept.size(); ++k) terms.col(k) = termColumn(kept[k]);
    SaddlePointCholesky factors;
    if (!factors.factorize(std::move(matrix), terms, sign)) return false;
    clearWeights();
    for (int component = 0; component < 3; ++component) {
      if (m_silent[component]) continue;
      Eigen::VectorXd side(count());
      for (int i = 0; i < count(); ++i) side[i] = values[i][component];
      const Eigen::VectorXd solution = factors.solve(side);
      m_weights[component] = solution.head(count());
      for (std::size_t k = 0; k < kept.size(); ++k)
        m_termWeights[kept[k]][component] = solution[count() + static_cast<Eigen::Index>(k)];
      for (int t : damped) {
        m_termWeights[t][component] = -termColumn(t).dot(solution.head(count())) / damping();
      }
    }
    return true;
  }

  // For the kernels that are not conditionally definite, and where their system is not.
  bool solveByElimination(const std::vector<Vec3d>& values) {
    Matrix system = populateA();
    if (!system.factorize(Matrix::OnSingular::Stop, 0)) return false;
    clearWeights();
    for (int component = 0; component < 3; ++component) {
      if (m_silent[component]) continue;
      Vector side(system.rows());
      for (int i = 0; i < count(); ++i) side[i] = values[i][component];
      const Vector weights = system.solve(side);
      for (int i = 0; i < count(); ++i) m_weights[component][i] = weights[i];
      for (int t = 0; t < m_terms.count(); ++t) m_termWeights[t][component] = weights[count() + t];
    }
    return true;
  }

  Matrix populateA() const {
    Matrix system(count() + m_terms.count(), Matrix::Type::Symmetric);
    parallelFor(
        count(),
        [&](int i) {
          const std::span<double> row = system.row(i);
          for (int j = 0; j <= i; ++j)
            row[j] = m_kernel(distanceBetween(m_centres[i], m_centres[j]));
        },
        16);
    for (int t = 0; t < m_terms.count(); ++t) {
      const int row = count() + t;
      for (int i = 0; i < count(); ++i) system(row, i) = m_terms.at(t, m_centres[i]);
      if (m_terms.isThin(t)) system(row, row) = damping();
    }
    return system;
  }

  bool reproduces(const std::vector<Vec3d>& values) const {
    double largest = 0;
    for (const Vec3d& value : values) largest = std::max(largest, value.length());
    std::atomic<bool> missed = false;
    parallelFor(
        count(),
        [&](int i) {
          const double miss = distanceBetween(at(m_centres[i]), values[i]);
          if (!(miss <= kAllowedMissShare * largest)) missed = true;
        },
        64);
    return !missed;
  }

  std::vector<Point3d> m_centres;
  std::array<Eigen::ArrayXd, 3> m_coordinates;  // Of the centres, axis by axis.
  RadialFunction m_kernel;
  PolynomialTerms m_terms;
  std::array<Eigen::ArrayXd, 3> m_weights;  // Of the centres, component by component.
  std::array<bool, 3> m_silent{};           // Components whose weights are all 0.
  std::vector<Vec3d> m_termWeights;
};

double iPolScatteredDataRBF::RadialFunction::operator()(double r) const {
  const auto quadric = [&] { return (r * shape / scale) * (r * shape / scale) + 1; };
  switch (type) {
    case kThinPlate:
      return r > 1e-12 ? r * r * std::log(r) : 0;
    case kCubic:
      return r * r * r;
    case kMultiquadric:
      return std::sqrt(quadric());
    case kInverseMultiquadric:
      return 1 / std::sqrt(quadric());
    case kInverseQuadratic:
      return 1 / quadric();
    case kGaussian:
      return std::exp(-shape * (r / scale) * (r / scale));
    case kExponential:
      return std::exp(-r * shape / scale);
    case kReciprocal:
      return 1 / r;
    case kCompact: {
      const double a = 1.2 * r / std::max(1e-14, support * scale);
      const double square = (1 - a) * (1 - a);
      return a < 1 ? square * square * (4 * a + 1) : 0;
    }
    default:
      return r;
  }
}

void iPolScatteredDataRBF::setKernelType(int type) {
  m_kernel.type = type;
  if (type == kGaussian) m_kernel.shape = 6.8;
}

int iPolScatteredDataRBF::getPolynomialDegree() const {
  if (m_kernel.type == kLinear || m_kernel.type == kThinPlate) return 1;
  return m_kernel.type == kCubic ? 2 : -1;
}

void iPolScatteredDataRBF::addPoint(const Vector& position, const Vector& value) {
  if (position.size() != 3 || value.size() != 3) return;
  m_centres.push_back({position.toVertex(), value.toVertex()});
}

bool iPolScatteredDataRBF::getPoint(int index, Vector& position, Vector& value) const {
  if (index < 0 || index >= getNumPoints()) return false;
  position = m_centres[index].position;
  value = m_centres[index].value;
  return true;
}

bool iPolScatteredDataRBF::compute() {
  Samples samples;
  for (const Centre& centre : m_centres) samples.add(centre.position, centre.value);
  auto field =
      std::make_shared<Field>(std::move(samples.positions), m_kernel, getPolynomialDegree());
  m_solved = field->solve(samples.values);
  m_field = m_solved ? std::move(field) : nullptr;
  return m_solved;
}

Vec3d iPolScatteredDataRBF::evaluate(const Point3d& position) const {
  return m_field ? m_field->at(position) : Vec3d();
}
