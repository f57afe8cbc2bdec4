/*
 * Sets real crowns on the phantom's jaw and gives them roots, pulp and enamel as functions of a
 * point. One similarity, fitted on the lower crowns, moves all of them; makePlaced then leaves the
 * upper row raised or seats it, wraps each mesh in a CrownTooth and builds the upper jaw and both
 * dentitions on pointers to these. The result is kept for each bite behind a mutex, and the
 * accessors return references into it.
 */
#include "tools/phantom/bite.h"

#include <Eigen/Geometry>
#include <Eigen/SVD>
#include <map>
#include <mutex>

#include "tools/phantom/interlocking.h"

namespace phantom {
namespace {

/// Root lengths by position, from the central incisor to the second molar.
constexpr double kUpperRoots[] = {13, 13, 17, 14, 14, 13, 12};
constexpr double kLowerRoots[] = {12.5, 13.5, 15.5, 13.5, 13.5, 13, 12.5};
// The share of a crown's width that its roots take up at the neck, split between two roots along
// the arch on molars.
constexpr double kNeckShare = 0.72;
/// The crowns' distances are sampled this finely, and this far about them.
constexpr double kCell = 0.25;
constexpr double kMargin = 2.5;

/// The files hold each row of crowns about its own occlusal plane, so that upper and lower crowns
/// lie in one another. Raised by this much, in the files' millimetres, the upper row meets the
/// lower one at the left second molars and nowhere lies in it: elsewhere the cusps stand between
/// the other row's cusps, up to 3 mm short of them. An interlocking bite sets each upper crown down
/// from there on its own.
constexpr double kUpperRaise = 6.8;

// The tens digit is the quadrant: 26 gives 2, upper; 36 gives 3, lower.
bool isUpper(int fdi) { return fdi / 10 <= 2; }

/// The files' occlusal axis y becomes z, their forward z the phantom's -y.
Vec3 turned(const Vec3& p) { return {p.x(), -p.z(), p.y()}; }

// The mean of the vertices, not of the surface, so finely meshed parts weigh more. Needs at least
// one point.
Vec3 centroid(const std::vector<Vec3>& points) {
  Vec3 sum = Vec3::Zero();
  for (const Vec3& point : points) sum += point;
  return sum / static_cast<double>(points.size());
}

/// The similarity in the plane, with scale, that takes `from` nearest to `to` (Umeyama).
CrownPlacement fitLowerCrowns() {
  std::vector<Vec2> from, to;
  double tops = 0, cusps = 0;
  for (const CrownMesh& mesh : realCrowns()) {
    if (isUpper(mesh.fdi)) continue;
    std::vector<Vec3> points;
    for (const Vec3& p : mesh.points) points.push_back(turned(p));
    from.push_back(centroid(points).head<2>());
    double top = -kFar;
    for (const Vec3& p : points) top = std::max(top, p.z());
    tops += top;
    const Tooth tooth = ToothShape(mesh.fdi).landmarks();
    // Pairs are matched by index, so `from` and `to` must grow together, one entry for each lower
    // crown.
    to.emplace_back(tooth.neck[0], tooth.neck[1]);
    cusps += tooth.cusp[2];
  }
  const auto n = static_cast<double>(from.size());
  Vec2 meanFrom = Vec2::Zero(), meanTo = Vec2::Zero();
  for (std::size_t i = 0; i < from.size(); ++i) {
    meanFrom += from[i] / n;
    meanTo += to[i] / n;
  }
  Eigen::Matrix2d covariance = Eigen::Matrix2d::Zero();
  double spread = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    covariance += (to[i] - meanTo) * (from[i] - meanFrom).transpose() / n;
    spread += (from[i] - meanFrom).squaredNorm() / n;
  }
  const Eigen::JacobiSVD<Eigen::Matrix2d> svd(covariance,
                                              Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix2d sign = Eigen::Matrix2d::Identity();
  // Without this the best fit could be a reflection, which would turn left crowns into right ones.
  if (svd.matrixU().determinant() * svd.matrixV().determinant() < 0) sign(1, 1) = -1;
  const Eigen::Matrix2d rotation = svd.matrixU() * sign * svd.matrixV().transpose();
  // The sign belongs in the trace too, so that the scale suits the rotation actually used.
  const double scale = (svd.singularValues().asDiagonal() * sign).trace() / spread;

  CrownPlacement placement;
  placement.rotation.setIdentity();
  placement.rotation.topLeftCorner<2, 2>() = rotation;
  placement.rotation *= scale;
  // The same turn as turned(), as a matrix. It stands rightmost so that it acts on the files'
  // coordinates first; the fit was made on turned points.
  const Eigen::Matrix3d axes = (Eigen::Matrix3d() << 1, 0, 0, 0, 0, -1, 0, 1, 0).finished();
  placement.rotation = placement.rotation * axes;
  placement.translation.head<2>() = meanTo - scale * rotation * meanFrom;
  // The lower cusps as high as the phantom's own.
  placement.translation.z() = (cusps - scale * tops) / n;
  return placement;
}

// The jaw and the dentitions point to objects that `crowns` and `upper` own on the heap. Moving a
// Placed keeps those pointers good; replacing a crown would not.
struct Placed {
  std::vector<CrownMesh> meshes;
  std::vector<std::unique_ptr<CrownTooth>> crowns;
  std::unique_ptr<UpperJaw> upper;
  Dentition lowerOnly, both;
};

/// Each lower crown's top set `curve` times as far above or below the row's mean as it stands.
void scaleLowerCurve(std::vector<CrownMesh>& meshes, double curve) {
  std::vector<double> tops(meshes.size(), -kFar);
  double mean = 0;
  int lower = 0;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    if (isUpper(meshes[i].fdi)) continue;
    for (const Vec3& p : meshes[i].points) tops[i] = std::max(tops[i], p.z());
    mean += tops[i];
    ++lower;
  }
  mean /= lower;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    if (isUpper(meshes[i].fdi)) continue;
    // The whole crown shifts and keeps its shape. With curve 0.5, a top 1.2 above the mean comes
    // down by 0.6 and ends 0.6 above it; the mean itself stays.
    for (Vec3& p : meshes[i].points) p.z() += (curve - 1) * (tops[i] - mean);
  }
}

// The order matters: the meshes must reach their final place before crowns are made from them, and
// the crowns must exist before the upper jaw is.
Placed makePlaced(const Bite& bite) {
  Placed placed;
  const CrownPlacement& placement = crownPlacement();
  std::vector<CrownMesh> meshes = realCrowns();
  for (CrownMesh& mesh : meshes) {
    // Added along the files' y before the placement, so it is scaled and turned with the crown.
    const Vec3 raise(0, isUpper(mesh.fdi) ? kUpperRaise : 0, 0);
    for (Vec3& point : mesh.points) point = placement.apply(point + raise);
  }
  // Without an overbite the upper row stays where kUpperRaise puts it, and the curve is not
  // applied.
  if (bite.overbite > 0) {
    if (bite.curve != 1) scaleLowerCurve(meshes, bite.curve);
    const std::vector<CrownMove> moves = seatUpperCrowns(meshes, bite.overbite);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      for (Vec3& point : meshes[i].points) point = moves[i].apply(point);
    }
  }
  // Sized beforehand so that each index fills only its own slot, whatever order they run in.
  placed.crowns.resize(meshes.size());
  forEachIndex(static_cast<int>(meshes.size()), [&](int i) {
    const Vec3 middle = centroid(meshes[i].points);
    const ArchPlace place = toArch(middle.x(), middle.y());
    placed.crowns[i] =
        std::make_unique<CrownTooth>(meshes[i], place.along, archFrame(place.along).distal);
  });
  std::vector<const ToothBody*> upperTeeth;
  for (const int quadrant : {1, 2}) {
    for (int position = 7; position >= 1; --position) {
      // Goes round the arch from 17 to 11, then from 21 to 27; position 7 in quadrant 2 gives 21.
      const int fdi = 10 * quadrant + (quadrant == 1 ? position : 8 - position);
      for (const auto& crown : placed.crowns) {
        if (crown->fdi() == fdi) upperTeeth.push_back(crown.get());
      }
    }
  }
  placed.upper = std::make_unique<UpperJaw>(
      upperTeeth, bite.upperGap ? std::span<const int>(kUpperGap) : std::span<const int>(),
      bite.sinus);
  for (const auto& crown : placed.crowns) {
    if (!isUpper(crown->fdi())) {
      // A crown whose tooth the phantom lacks is still in `crowns`, but not in the dentition.
      if (!isMissing(ToothShape(crown->fdi()))) placed.lowerOnly.lower.push_back(crown.get());
      continue;
    }
    const Vec3 neck = toVec(crown->landmarks().neck);
    // Until here the upper crowns carry a place measured on the lower arch. The upper jaw has its
    // own, which can be asked for only once it is built.
    crown->setAlong(placed.upper->place(neck.x(), neck.y()).along);
  }
  placed.both = placed.lowerOnly;
  placed.both.upper = placed.upper.get();
  placed.meshes = std::move(meshes);
  return placed;
}

/// Made once for each bite asked for.
const Placed& placed(const Bite& bite) {
  static std::mutex mutex;
  static std::map<Bite, std::unique_ptr<const Placed>> made;
  // Held while a bite is made, so a second caller waits instead of making it again. makePlaced
  // must therefore not come back here, as the mutex is not recursive.
  const std::scoped_lock lock(mutex);
  auto& one = made[bite];
  // If makePlaced throws, the entry stays null and the next call tries again.
  if (!one) one = std::make_unique<const Placed>(makePlaced(bite));
  return *one;
}

}  // namespace

CrownTooth::CrownTooth(const CrownMesh& mesh, double along, const Vec3& distal)
    : m_fdi(mesh.fdi), m_along(along), m_crown(mesh, kCell, kMargin) {
  const bool upper = isUpper(m_fdi);
  m_axis = Vec3(0, 0, upper ? -1 : 1);
  // On the right half this points inwards, which does no harm as only the extent along it is used.
  const Vec3 outward = distal.cross(Vec3::UnitZ());
  double apical = kFar, occlusal = -kFar;
  Vec2 widths(kFar, -kFar), depths(kFar, -kFar);
  for (const Vec3& p : mesh.points) {
    const double height = p.dot(m_axis);
    apical = std::min(apical, height);
    if (height > occlusal) {
      occlusal = height;
      m_cusp = p;
    }
    widths = {std::min(widths[0], p.dot(distal)), std::max(widths[1], p.dot(distal))};
    depths = {std::min(depths[0], p.dot(outward)), std::max(depths[1], p.dot(outward))};
  }
  // Below the middle of the crown, where it is cut off.
  m_neck = centroid(mesh.points);
  // Slides the centroid along the axis to 0.5 inside the cut end, keeping its x and y.
  m_neck += (apical + 0.5 - m_neck.dot(m_axis)) * m_axis;
  m_height = occlusal - m_neck.dot(m_axis);
  m_width = widths[1] - widths[0];
  m_depth = depths[1] - depths[0];
  m_reach = std::max(m_width, m_depth) / 2 + 9;

  const int position = m_fdi % 10;
  // The tables end at the second molar, so the position must be from 1 to 7.
  m_rootLength = (upper ? kUpperRoots : kLowerRoots)[position - 1];
  // Towards the cheek, from the middle of the mouth.
  Vec3 cheek(m_neck.x(), m_neck.y() - 5, 0);
  cheek.normalize();
  std::vector<Vec3> offsets;
  const int alongArch = position >= 6 ? 2 : 1;
  // A molar 10 wide gets 10 * 0.72 / 2 / 2 = 1.8, with its two roots set 1.8 to either side of the
  // middle.
  const double radius = m_width * kNeckShare / 2 / alongArch;
  for (int i = 0; i < alongArch; ++i) {
    offsets.push_back((2 * i + 1 - alongArch) * radius * distal +
                      (upper && position >= 6 ? Vec3(0.22 * m_depth * cheek) : Vec3::Zero()));
  }
  // The root on the palate's side: upper molars get three roots in all, and position 4 two.
  if (upper && (position >= 6 || position == 4)) offsets.push_back(-0.25 * m_depth * cheek);
  // Position 4 has its pair across the arch, so the single central root made above moves to the
  // cheek.
  if (upper && position == 4) offsets.front() = 0.25 * m_depth * cheek;
  for (const Vec3& offset : offsets) {
    const Vec3 start = m_neck + 0.5 * m_axis + offset;
    // The roots spread towards their tips and lean distally. The 0.8 held back is the end radius
    // that rootDistance gives the rod.
    const Vec3 tip = m_neck - (m_rootLength - 0.8) * m_axis + 1.45 * offset + 0.7 * distal;
    m_roots.push_back({start, tip, 0.96 * radius});
  }
}

void CrownTooth::setAlong(double along) { m_along = along; }

Tooth CrownTooth::landmarks() const {
  // The apex lies on the axis through the neck, not at the tip of a particular root.
  return {.fdi = m_fdi,
          .present = true,
          .cusp = toPoint(m_cusp),
          .neck = toPoint(m_neck),
          .apex = toPoint(m_neck - m_rootLength * m_axis)};
}

bool CrownTooth::reaches(double x, double y) const {
  return (Vec2(x, y) - m_neck.head<2>()).norm() < m_reach;
}

double CrownTooth::rootDistance(const Vec3& point) const {
  double distance = kFar;
  for (const Root& root : m_roots)
    distance = smoothMin(distance, taperedRod(point, root.start, root.tip, root.radius, 0.8), 0.6);
  return distance;
}

double CrownTooth::distance(const Vec3& point) const {
  const double along = (point - m_neck).dot(m_axis);
  // More than 6 beyond either end the value is just kFar, not a true distance, which spares the
  // grid and the roots.
  if (along > m_height + 6 || along < -m_rootLength - 6) return kFar;
  return smoothMin(m_crown.at(point), rootDistance(point), 0.5);
}

double CrownTooth::pulpDistance(const Vec3& point) const {
  // The chamber sits a little inside the crown, and canals along the roots' own centre lines blend
  // into it.
  const Vec3 offset = point - (m_neck + 1.2 * m_axis);
  const double height = offset.dot(m_axis);
  const Vec3 across = offset - height * m_axis;
  double distance = ellipsoid({across.norm(), 0, height}, {0.17 * m_width, 0.17 * m_depth, 2});
  for (const Root& root : m_roots)
    distance = smoothMin(distance, taperedRod(point, root.start, root.tip, 0.55, 0.15), 0.8);
  return distance;
}

double CrownTooth::enamelThickness(const Vec3& point) const {
  // None at the neck and the full 1.3 from 60 % of the crown's height: 4.8 above the neck on a
  // crown 8 high.
  return 1.3 * ramp(0, 0.6, (point - m_neck).dot(m_axis) / m_height);
}

const CrownPlacement& crownPlacement() {
  static const CrownPlacement placement = fitLowerCrowns();
  return placement;
}

const std::vector<std::unique_ptr<CrownTooth>>& placedCrowns(const Bite& bite) {
  return placed(bite).crowns;
}

const std::vector<CrownMesh>& placedCrownMeshes(const Bite& bite) { return placed(bite).meshes; }

const CrownTooth& placedCrown(int fdi, const Bite& bite) {
  for (const auto& crown : placedCrowns(bite)) {
    if (crown->fdi() == fdi) return *crown;
  }
  // Reached for numbers with no crown in the files, such as a wisdom tooth's.
  throw std::out_of_range("no crown " + std::to_string(fdi));
}

const Dentition& biteDentition(bool withUpper, const Bite& bite) {
  return withUpper ? placed(bite).both : placed(bite).lowerOnly;
}

double metalStreaks(const Vec3& point, const Bite& bite) {
  const Tooth tooth = placedCrown(kMetalCrown, bite).landmarks();
  const Vec2 centre(tooth.neck[0], tooth.neck[1]);
  // The metal crown is an upper one, so its cusp is below its neck; for a lower crown the two
  // would have to change places.
  const double low = tooth.cusp[2], high = tooth.neck[2];
  const double inSlices = ramp(low - 1.5, low, point.z()) * ramp(high + 1.5, high, point.z());
  if (inSlices == 0) return 0;
  const Vec2 offset = point.head<2>() - centre;
  const double r = offset.norm();
  const double angle = std::atan2(offset.y(), offset.x());
  const double out = std::max(r - 5, 0.0);
  // A whole number of rays lets the pattern close without a seam where the angle jumps from pi to
  // -pi. The rays reach farther than the shadow: at r = 23 they still swing by about 202, while
  // the shadow is down to -5.
  const double rays = 550 * std::cos(9 * angle + 0.7) * std::exp(-out / 18);
  const double shadow = -450 * std::exp(-out / 4);
  // Fades the streaks out towards the middle of the crown itself.
  return inSlices * ramp(3, 6, r) * (rays + shadow);
}

double chinRestDistance(const Vec3& point) {
  const Vec3 plate = (point - Vec3(0, -23, -60)).cwiseAbs() - Vec3(24, 15, 2);
  // The first term is the distance outside the box, the second the negative depth inside; one of
  // them is zero at each point.
  const double box = plate.cwiseMax(0.0).norm() + std::min(plate.maxCoeff(), 0.0);
  // A lip at the front keeps the chin from sliding off.
  const Vec3 lip = (point - Vec3(0, -36, -55.5)).cwiseAbs() - Vec3(24, 2, 6);
  const double front = lip.cwiseMax(0.0).norm() + std::min(lip.maxCoeff(), 0.0);
  return smoothMin(box, front, 2);
}

}  // namespace phantom
