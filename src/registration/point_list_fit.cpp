/*
 * Finds the rigid motion that carries one short list of points onto another, even where it is
 * unknown which point belongs to which. Both entry points hand closeFits two lists of equal
 * length. It turns away lists that settle no motion, has fitPairing solve one pairing after
 * another, and returns the fits near the best, sorted by rms. pointListBestFit may then let
 * normals choose among these rivals, while vertexListToSurfaceBestFit takes the first.
 */
#include "registration/point_list_fit.h"

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <numeric>

#include "kernel/base/log.h"

namespace {

using Points = std::span<const Point3d>;

// Hand-picked points miss by about this much, so a pairing that is worse by less may be the true
// one.
constexpr double kPickingError = 1.0;

Point3d meanOf(Points points) {
  return std::accumulate(points.begin(), points.end(), Point3d()) / points.size();
}

// The cross product's length is twice the area of the triangle with points[0], so points on one
// line, or all in one place, give false.
bool spansAPlane(Points points) {
  for (const Point3d& b : points) {
    for (const Point3d& c : points) {
      if (cross(b - points[0], c - points[0]).length() > 1e-6) return true;
    }
  }
  return false;
}

// Horn's closed form: it needs no start value, so half a turn is as easy as any other.
PointListFit fitPairing(Points fixed, Points moving, const std::vector<int>& partners) {
  const Point3d from = meanOf(moving), to = meanOf(fixed);
  Eigen::Matrix3d s = Eigen::Matrix3d::Zero();
  for (std::size_t i = 0; i < moving.size(); ++i) {
    // Moving column times fixed row: swapped, the factors would transpose s, flip the sign of skew
    // and give the inverse turn.
    s += Eigen::Vector3d((moving[i] - from).data()) *
         Eigen::RowVector3d((fixed[partners[i]] - to).data());
  }
  const Eigen::Vector3d skew(s(1, 2) - s(2, 1), s(2, 0) - s(0, 2), s(0, 1) - s(1, 0));
  Eigen::Matrix4d n;
  n << s.trace(), skew.transpose(), skew,
      s + s.transpose() - s.trace() * Eigen::Matrix3d::Identity();
  // The solver sorts eigenvalues upwards, so column 3 belongs to the largest. Its unit eigenvector
  // is the best turn as a quaternion, scalar part first, and can never be a mirroring.
  const Eigen::Vector4d q = Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d>(n).eigenvectors().col(3);
  const Eigen::Matrix3d r = Eigen::Quaterniond(q[0], q[1], q[2], q[3]).toRotationMatrix();

  PointListFit fit{{}, 0, partners};
  for (int row = 0; row < 3; ++row) fit.motion.rotation[row] = {r(row, 0), r(row, 1), r(row, 2)};
  fit.motion.translation = to - Point3d(fit.motion.rotation * from);
  for (std::size_t i = 0; i < moving.size(); ++i) {
    fit.rms += squaredDistance(fit.motion.transformVertex(moving[i]), fixed[partners[i]]);
  }
  fit.rms = std::sqrt(fit.rms / (moving.size() - 1));
  return fit;
}

// A best rms of 0.4 admits rivals up to 1.4, one of 3 up to 4.5; the factor takes over above 2.
double rivalLimit(double bestRms) { return std::max(1.5 * bestRms, bestRms + kPickingError); }

// The best pairing first, then its close rivals. Empty if the points settle no motion.
std::vector<PointListFit> closeFits(Points fixed, Points moving, bool tryPermutations) {
  const auto isFinite = [](Points points) {
    return std::ranges::all_of(points, &Point3d::isFinite);
  };
  if (fixed.size() < 3 || !isFinite(fixed) || !isFinite(moving) || !spansAPlane(fixed) ||
      !spansAPlane(moving)) {
    return {};
  }
  tryPermutations &= fixed.size() <= kMaxPermutedPoints;

  std::vector<int> partners(fixed.size());
  // The permutations must start from the sorted order, or next_permutation would end before it had
  // visited them all.
  std::iota(partners.begin(), partners.end(), 0);
  std::vector<PointListFit> fits;
  double best = std::numeric_limits<double>::infinity();
  do {
    PointListFit fit = fitPairing(fixed, moving, partners);
    best = std::min(best, fit.rms);
    // The limit only falls as best falls, so a fit dropped here could not have qualified later.
    if (fit.rms <= rivalLimit(best)) fits.push_back(std::move(fit));
  } while (tryPermutations && std::ranges::next_permutation(partners).found);

  // Fits kept early were measured against a larger best and may now lie beyond the limit.
  std::erase_if(fits, [best](const PointListFit& fit) { return fit.rms > rivalLimit(best); });
  std::ranges::stable_sort(fits, {}, &PointListFit::rms);
  return fits;
}

}  // namespace

std::optional<PointListFit> pointListBestFit(Points fixed, std::span<const Vec3d> fixedNormals,
                                             Points moving, std::span<const Vec3d> movingNormals) {
  if (fixed.size() != moving.size()) return std::nullopt;
  const auto fits = closeFits(fixed, moving, true);
  if (fits.empty()) return std::nullopt;
  if (fixedNormals.size() != fixed.size() || movingNormals.size() != moving.size())
    return fits.front();

  const auto agreement = [&](const PointListFit& fit) {
    double sum = 0;
    for (std::size_t i = 0; i < moving.size(); ++i) {
      sum += dot(fixedNormals[fit.partners[i]], fit.motion.rotateVector(movingNormals[i]));
    }
    return sum;
  };
  // Normals of picked points are rough: they overrule the distances only where they are clear.
  const auto rival = std::ranges::max_element(fits, {}, agreement);
  // With unit normals a pair adds at most 1, so for four points the rival must lead by more than
  // 0.4.
  if (agreement(*rival) <= agreement(fits.front()) + 0.1 * moving.size()) return fits.front();
  logfile::sstream() << "switching to second solution based on normals\n";
  return *rival;
}

std::optional<PointListFit> vertexListToSurfaceBestFit(Points fixed, Points moving,
                                                       bool tryPermutations) {
  const std::size_t count = std::min(fixed.size(), moving.size());
  // The longer list loses its last points, which are never tried as partners.
  const auto fits = closeFits(fixed.first(count), moving.first(count), tryPermutations);
  return fits.empty() ? std::nullopt : std::optional(fits.front());
}
