/*
 * Smooths the vertex normals of a mesh and can then work out how far the vertices should move to
 * match them. Repeated sweeps replace each normal by a trimmed mean of its neighbours' normals.
 * The optional fit minimises, by conjugate gradients, the mismatch between the surface and the
 * smoothed normals. Normals and displacements are left in the derived data; the vertices
 * themselves are not moved here.
 */
#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/solvers/conjugate_gradient.h"
#include "kernel/mesh/buckets.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr int kMostSweeps = 250;
constexpr int kFitIterations = 50;

// A negative request is a fixed number of sweeps, up to the limit: -40 gives 40 and -1000 gives
// 250. Zero or more asks for an estimate from the vertex density and the edge lengths.
int countSweeps(const CFlatMesh& mesh, int iterations) {
  const ValueStatistics lengths = mesh.getEdgeLengthStatistics();
  auto log = logfile::diagnostics();
  log << "eLenStat=" << lengths << '\n';
  if (iterations < 0) return -std::max(iterations, -kMostSweeps);

  const double area = mesh.getTotalArea();
  const double density = area > 0 ? mesh.getNumberOfVertices() / area : 0;
  const double estimate = std::ceil(33 * density * 1.5 * lengths.rms());
  if (estimate > kMostSweeps) log << " clipping to 250 iterations " << estimate << '\n';
  log << "estimated iterations=" << estimate << '\n';
  // A NaN estimate fails the comparison and gives the limit, so it is not cast to int, which would
  // be undefined.
  return estimate < kMostSweeps ? static_cast<int>(estimate) : kMostSweeps;
}

// Sorts the neighbours by likeness to the vertex's own normal and averages the middle ones; the
// own normal is not part of the sum. Without neighbours, with more than 99 or with no finite
// likeness it is returned unchanged.
Vec3f trimmedMean(const Vec3f& own, std::span<const int> neighbours, std::span<const Vec3f> normals,
                  double trim) {
  std::array<std::pair<float, int>, 99> byLikeness;
  if (neighbours.empty() || neighbours.size() > byLikeness.size()) return own;
  int count = 0;
  for (const int neighbour : neighbours) {
    const float likeness = dot(own, normals[neighbour]);
    if (std::isfinite(likeness)) byLikeness[count++] = {likeness, neighbour};
  }
  if (count == 0) return own;
  std::sort(byLikeness.begin(), byLikeness.begin() + count);
  int low = static_cast<int>(std::floor(count * trim));
  // Six neighbours with a trim of 0.25 give low 1 and high 4, so the least and the most similar
  // are left out. A trim above one half can cross the two, and the middle neighbour is used alone.
  int high = static_cast<int>(std::ceil((1 - trim) * (count - 1)));
  if (high < low) low = high = count / 2;
  Vec3f sum;
  for (int k = std::max(low, 0); k <= std::min(high, count - 1); ++k) {
    sum += normals[byLikeness[k].second];
  }
  return sum.normalized();
}

// The unknowns are the distances along the normals. The residual at a vertex is the part of its
// fan's area vector that is across the wanted normal, relative to the fan's area.
class CFitPointsToVertexNormals : public CConjugateGradient {
 public:
  explicit CFitPointsToVertexNormals(const CFlatMesh& mesh)
      : CConjugateGradient(mesh.getNumberOfVertices()),
        m_mesh(mesh),
        m_legs(mesh.getNumberOfVertices(), [&mesh](auto put) {
          std::vector<CFlatMesh::CPolygonLeg> legs;
          for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
            mesh.getVertexLegs(vertex, legs);
            for (const auto& leg : legs) put(vertex, leg);
          }
        }) {
    for (int vertex = 0; vertex < dimension(); ++vertex) {
      double area = 0;
      for (const auto& leg : m_legs[vertex]) area += mesh.getPolygonArea(leg.polygon);
      // The cross products of a triangle fan add up to twice its area, hence the factor. The floor
      // keeps a fan without area from dividing by zero.
      m_weights.push_back(1 / std::max(kLengthFloor, 2 * area));
      // Copied when the solver is built, so it has to be built after the smoothing.
      m_normals.emplace_back(mesh.getVertexNormal(vertex));
    }
  }

  std::vector<Vec3f> findDisplacements() {
    Vector distances(dimension());
    minimize(distances, kFitIterations);
    std::vector<Vec3f> displacements;
    for (int vertex = 0; vertex < dimension(); ++vertex) {
      displacements.emplace_back(distances[vertex] * m_normals[vertex]);
    }
    return displacements;
  }

 private:
  // Value and, on request, gradient at x + alpha * direction, the point that a line search asks
  // for.
  double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                  const Vector& direction) override {
    std::vector<Point3d> moved(dimension());
    for (int i = 0; i < dimension(); ++i) {
      moved[i] = Point3d(m_mesh.getVertex(i)) + (x[i] + alpha * direction[i]) * m_normals[i];
    }
    if (withGradient) gradient.fill(0);
    double value = 0;
    for (int i = 0; i < dimension(); ++i) {
      Vec3d fan;
      for (const auto& leg : m_legs[i]) {
        fan += cross(moved[leg.next] - moved[i], moved[leg.previous] - moved[i]);
      }
      // Takes away the part along the wanted normal, so a fan that already faces that way adds
      // nothing, however large it is.
      const Vec3d residual = m_weights[i] * (fan - dot(fan, m_normals[i]) * m_normals[i]);
      value += residual.squaredLength() / 2;
      // The residual is already across the normal, so the chain rule needs the weight once more
      // but no second projection.
      if (withGradient) addGradient(i, m_weights[i] * residual, moved, gradient);
    }
    // Comes after the loop, since fans next to the border would otherwise add to the cleared
    // entries again.
    if (withGradient) holdBoundary(gradient);
    return value;
  }

  // Moving the vertex itself along its normal turns no closed fan, and open ones are held.
  void addGradient(int vertex, const Vec3d& pull, std::span<const Point3d> moved,
                   Vector& gradient) const {
    for (const auto& leg : m_legs[vertex]) {
      const int a = leg.next;
      const int b = leg.previous;
      // The derivative of the leg's cross product when its next vertex slides along its own
      // normal; the line below does the same for the previous one.
      gradient[a] += dot(cross(m_normals[a], moved[b] - moved[vertex]), pull);
      gradient[b] += dot(cross(moved[a] - moved[vertex], m_normals[b]), pull);
    }
  }

  void holdBoundary(Vector& gradient) const {
    for (const int index : m_mesh.boundaryEdges()) {
      const Mesh::CPolygonEdge& edge = m_mesh.polygonEdges()[index];
      gradient[edge.from] = gradient[edge.to] = 0;
    }
  }

  const CFlatMesh& m_mesh;
  const Mesh::Buckets<CFlatMesh::CPolygonLeg> m_legs;
  std::vector<double> m_weights;
  std::vector<Vec3d> m_normals;
};

}  // namespace

void CFlatMesh::relax(int iterations, double trim, bool fitPoints) {
  updateDerivedData();
  const int sweeps = countSweeps(*this, iterations);
  // Gathered once for all sweeps, because smoothing changes normals and not edges.
  const Mesh::Buckets<int> neighbours(getNumberOfVertices(), [this](auto put) {
    for (int vertex = 0; vertex < getNumberOfVertices(); ++vertex) {
      for (const int edge : getVertexEdges(vertex))
        put(vertex, polygonEdges()[edge].otherEnd(vertex));
    }
  });
  // A reference, so the swap after each sweep leaves the newest normals in the derived data.
  std::vector<Vec3f>& normals = m_derived.normals;
  std::vector<Vec3f> smoothed(normals.size());
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    const auto smooth = [&](int vertex) {
      // Reads the last sweep's normals and writes to the other buffer, so the result does not
      // depend on how the threads share the work.
      smoothed[vertex] = trimmedMean(normals[vertex], neighbours[vertex], normals, trim);
    };
    parallelFor(getNumberOfVertices(), smooth, 8192);
    normals.swap(smoothed);
  }
  logfile::diagnostics() << "number of Vertices = " << getNumberOfVertices()
                         << "\nIterations = " << sweeps << '\n';
  changed = true;
  if (fitPoints && hasDerivedData()) {
    m_derived.displacements = CFitPointsToVertexNormals(*this).findDisplacements();
  }
}
