/*
 * Gathers the phantom's known geometry into a Truth and writes it as JSON. makeTruth samples the
 * shapes of the lower jaw; makeBiteTruth starts from that result, puts the standing lower teeth
 * where the bite has them and adds the upper jaw, the chin and the parting. truth and biteTruth
 * keep what they build, so their references last as long as the program, and writeTruth picks one
 * of them by its bite flag. A Pose stores its rotation by rows and applies it before the
 * translation.
 */
#include <Eigen/Geometry>
#include <nlohmann/json.hpp>
#include <numbers>

#include <map>
#include <mutex>

#include "tools/phantom/bite.h"
#include "tools/phantom/bytes.h"
#include "tools/phantom/interlocking.h"
#include "tools/phantom/jaw.h"

namespace phantom {
namespace {

// Tests the line's own points and does not cut it at the bone's surface, so an end may fall short
// of the surface by up to one segment.
std::vector<Point> canalInsideBone(bool left, const Dentition& dentition) {
  std::vector<Point> points;
  for (const Vec3& point : canalLine(left)) {
    if (sampleJaw(point, dentition).bone < 0) points.push_back(toPoint(point));
  }
  return points;
}

// Finds the crest by halving steps along the tooth's axis, from the neck: outside the bone it
// moves towards the apex, inside it moves back. With bone starting 3 mm below the neck the offsets
// run 0, -8, -4, -2, -3 and close in from there. The steps add up to just under 16 mm, so a crest
// farther from the neck is not reached.
ImplantSite siteOf(const ToothShape& missing, const Dentition& dentition) {
  const Tooth tooth = missing.landmarks();
  const Vec3 axis = (toVec(tooth.neck) - toVec(tooth.apex)).normalized();
  Vec3 crest = toVec(tooth.neck);
  for (double step = 8; step > 1e-6; step /= 2) {
    crest += (sampleJaw(crest, dentition).bone > 0 ? -step : step) * axis;
  }
  double toCanal = kFar;
  // FDI 36 / 10 gives 3, the left canal; 46 gives 4, the right.
  const auto& canal = canalLine(missing.fdi() / 10 == 3);
  for (std::size_t i = 0; i + 1 < canal.size(); ++i) {
    toCanal =
        std::min(toCanal, taperedRod(crest, canal[i], canal[i + 1], kCanalRadius, kCanalRadius));
  }
  return {tooth.fdi, toPoint(crest), toPoint(axis), toCanal};
}

/// The first point of the bone from `from` on along `direction`, in steps of a twentieth.
Point firstBone(Vec3 from, const Vec3& direction, const Dentition& dentition) {
  // Covers at most 600 * 0.05 = 30 mm; with no bone on the way, the point 30 mm on is returned. A
  // start already in bone comes back unchanged.
  for (int step = 0; step < 600 && sampleJaw(from, dentition).bone > 0; ++step)
    from += 0.05 * direction;
  return toPoint(from);
}

Truth makeTruth(const Dentition& dentition = ownDentition()) {
  Truth result;
  for (int along = -80; along <= 80; along += 2) {
    result.arch.push_back(toPoint(archFrame(along).point));
  }
  result.leftCanal = canalInsideBone(true, dentition);
  result.rightCanal = canalInsideBone(false, dentition);
  result.canalRadius = kCanalRadius;
  for (const ToothShape& tooth : allTeeth()) {
    result.teeth.push_back(tooth.landmarks());
    result.teeth.back().present = !isMissing(tooth);
    if (isMissing(tooth)) result.implantSites.push_back(siteOf(tooth, dentition));
  }
  result.marker = {42, 0, -8};
  result.markerRadius = 2.5;
  // Over the front teeth, its bottom 3 to 6 mm above their tips, a little turned and tilted.
  result.brick = Pose::fromAxisAngle({0.12, -0.06, 1}, 8, {1.5, -33, 4.5});
  return result;
}

Truth makeBiteTruth(const Bite& bite) {
  const Dentition& both = biteDentition(true, bite);
  Truth result = makeTruth(both);
  result.occlusionLow = kFar;
  result.occlusionHigh = -kFar;
  // Runs while the list holds lower teeth only: once the upper ones are added, their cusps would
  // count towards the lower row's highest point.
  for (Tooth& tooth : result.teeth) {
    if (tooth.present) tooth = placedCrown(tooth.fdi, bite).landmarks();
    result.occlusionHigh = std::max(result.occlusionHigh, tooth.cusp[2]);
  }
  for (const ToothBody* tooth : both.upper->archTeeth()) {
    result.teeth.push_back(tooth->landmarks());
    result.teeth.back().present = !both.upper->isMissing(tooth->fdi());
    if (result.teeth.back().present)
      result.occlusionLow = std::min(result.occlusionLow, result.teeth.back().cusp[2]);
  }
  // FDI 11 to 27 are upper teeth, whose bone lies above the neck; for 31 to 47 it lies below.
  for (const Tooth& tooth : result.teeth) {
    const bool upper = tooth.fdi / 10 <= 2;
    const Vec3 neck = toVec(tooth.neck);
    result.crests.push_back({tooth.fdi, firstBone(neck, Vec3(0, 0, upper ? 1 : -1), both)});
  }
  result.chinRestTop = -kFar;
  for (double z = -70; z < -40; z += 0.05) {
    if (chinRestDistance({0, -20, z}) < 0) result.chinRestTop = z;
  }
  result.chinBottom = kFar;
  // Needs the rest's top, where each climb starts. A climb ends only at the skin, so there must be
  // skin above that height at every y tried.
  for (double y = -38; y <= -8; y += 0.5) {
    double z = result.chinRestTop;
    while (skinDistance({0, y, z}) > 0) z += 0.05;
    result.chinBottom = std::min(result.chinBottom, z);
  }
  result.metalCrown = kMetalCrown;
  std::vector<const CrownMesh*> standing;
  for (const CrownMesh& mesh : placedCrownMeshes(bite)) {
    const bool upper = mesh.fdi / 10 <= 2;
    if (upper ? !both.upper->isMissing(mesh.fdi) : !isMissing(ToothShape(mesh.fdi)))
      standing.push_back(&mesh);
  }
  constexpr double kPartingStep = 0.5;
  result.parting = partingOf(standing, kPartingStep);
  return result;
}

}  // namespace

// Projects the point onto each segment and keeps the nearest foot. A foot a quarter of the way
// along a 2 mm segment that starts at 10 mm gives 10.5 mm. Clamping t sends points past an end to
// that end. Neighbouring points of the line must differ, because the squared length divides.
double alongCanal(bool left, const Point& point) {
  const auto& line = canalLine(left);
  const auto& lengths = canalLengths(left);
  const Vec3 p = toVec(point);
  double nearest = kFar, along = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Vec3 axis = line[i + 1] - line[i];
    const double t = std::clamp((p - line[i]).dot(axis) / axis.squaredNorm(), 0.0, 1.0);
    const double distance = (line[i] + t * axis - p).norm();
    if (distance >= nearest) continue;
    nearest = distance;
    along = lengths[i] + t * axis.norm();
  }
  return along;
}

// The axis may have any length but zero. 90 degrees about z sends (1, 0, 0) to (0, 1, 0).
Pose Pose::fromAxisAngle(const Point& axis, double degrees, const Point& translation) {
  const Eigen::Matrix3d matrix(
      Eigen::AngleAxisd(degrees * std::numbers::pi / 180, toVec(axis).normalized()));
  return {{toPoint(matrix.row(0)), toPoint(matrix.row(1)), toPoint(matrix.row(2))}, translation};
}

Point Pose::apply(const Point& point) const {
  Point result = translation;
  for (int row = 0; row < 3; ++row) result[row] += toVec(rotation[row]).dot(toVec(point));
  return result;
}

// The transpose undoes the rotation only as long as its rows are orthonormal.
Pose Pose::inverse() const {
  Pose result;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) result.rotation[row][column] = rotation[column][row];
  }
  // Relies on a new Pose having no translation, so that apply only turns the negated one. For 90
  // degrees about z and a shift of (1, 0, 0) this gives (0, 1, 0).
  result.translation = result.apply(toPoint(-toVec(translation)));
  return result;
}

const Truth& truth() {
  static const Truth instance = makeTruth();
  return instance;
}

const Truth& biteTruth(const Bite& bite) {
  static std::mutex mutex;
  static std::map<Bite, std::unique_ptr<const Truth>> made;
  // The lock is held while a truth is made, so two threads never make the same one. If making it
  // throws, the entry stays null and the next call tries again.
  const std::scoped_lock lock(mutex);
  auto& one = made[bite];
  if (!one) one = std::make_unique<const Truth>(makeBiteTruth(bite));
  return *one;
}

void writeTruth(const Pose& scanToVolume, const std::filesystem::path& file, bool brick, bool bite,
                const std::vector<CanalStretch>& stretches, const Bite& rows) {
  const Truth& facts = bite ? biteTruth(rows) : truth();
  nlohmann::ordered_json json;
  for (int row = 0; row < 3; ++row) {
    const Point& r = scanToVolume.rotation[row];
    json["scanToVolume"].push_back({r[0], r[1], r[2], scanToVolume.translation[row]});
  }
  json["scanToVolume"].push_back({0, 0, 0, 1});
  json["arch"] = facts.arch;
  json["canals"] = {
      {"radius", facts.canalRadius}, {"left", facts.leftCanal}, {"right", facts.rightCanal}};
  for (const Tooth& tooth : facts.teeth) {
    json["teeth"].push_back({{"fdi", tooth.fdi},
                             {"present", tooth.present},
                             {"cusp", tooth.cusp},
                             {"neck", tooth.neck},
                             {"apex", tooth.apex}});
  }
  // push_back turns a missing entry into an array, so a list without items leaves no key in the
  // file.
  for (const ImplantSite& site : facts.implantSites) {
    json["implantSites"].push_back({{"fdi", site.fdi},
                                    {"crest", site.crest},
                                    {"axis", site.axis},
                                    {"distanceToCanal", site.distanceToCanal}});
  }
  json["marker"] = {{"centre", facts.marker}, {"radius", facts.markerRadius}};
  if (bite) {
    json["occlusion"] = {{"low", facts.occlusionLow}, {"high", facts.occlusionHigh}};
    for (const Crest& crest : facts.crests)
      json["crests"].push_back({{"fdi", crest.fdi}, {"point", crest.point}});
    json["chinRest"] = {{"top", facts.chinRestTop}, {"chinBottom", facts.chinBottom}};
    json["metalCrown"] = facts.metalCrown;
    json["greyValues"] = {{"slope", kGreySlope}, {"offset", kGreyOffset}};
    json["overbite"] = rows.overbite;
    json["curve"] = rows.curve;
    json["upperGap"] = rows.upperGap;
    const Truth::Parting& parting = facts.parting;
    json["parting"] = {{"x", parting.x},
                       {"y", parting.y},
                       {"step", parting.step},
                       {"size", parting.size},
                       {"lowerTop", parting.lowerTop},
                       {"upperBottom", parting.upperBottom}};
  }
  // Has to follow the assignment to canals above, which would overwrite the stretches.
  for (const CanalStretch& stretch : stretches) {
    json["canals"]["stretches"].push_back({{"from", stretch.from},
                                           {"length", stretch.length},
                                           {"darkLumen", stretch.darkLumen},
                                           {"darkMarrow", stretch.darkMarrow}});
  }
  if (brick) {
    for (int row = 0; row < 3; ++row) {
      const Point& r = facts.brick.rotation[row];
      json["brick"].push_back({r[0], r[1], r[2], facts.brick.translation[row]});
    }
    json["brick"].push_back({0, 0, 0, 1});
  }
  writeFile(file, json.dump(1) + '\n');
}

}  // namespace phantom
