#include <Eigen/Geometry>
#include <nlohmann/json.hpp>
#include <numbers>

#include "tools/phantom/bytes.h"
#include "tools/phantom/jaw.h"

namespace phantom {
namespace {

std::vector<Point> canalInsideBone(bool left) {
  std::vector<Point> points;
  for (const Vec3& point : canalLine(left)) {
    if (sampleJaw(point).bone < 0) points.push_back(toPoint(point));
  }
  return points;
}

ImplantSite siteOf(const ToothShape& missing) {
  const Tooth tooth = missing.landmarks();
  const Vec3 axis = (toVec(tooth.neck) - toVec(tooth.apex)).normalized();
  Vec3 crest = toVec(tooth.neck);
  for (double step = 8; step > 1e-6; step /= 2) {
    crest += (sampleJaw(crest).bone > 0 ? -step : step) * axis;
  }
  double toCanal = kFar;
  const auto& canal = canalLine(missing.fdi() / 10 == 3);
  for (std::size_t i = 0; i + 1 < canal.size(); ++i) {
    toCanal =
        std::min(toCanal, taperedRod(crest, canal[i], canal[i + 1], kCanalRadius, kCanalRadius));
  }
  return {tooth.fdi, toPoint(crest), toPoint(axis), toCanal};
}

Truth makeTruth() {
  Truth result;
  for (int along = -80; along <= 80; along += 2) {
    result.arch.push_back(toPoint(archFrame(along).point));
  }
  result.leftCanal = canalInsideBone(true);
  result.rightCanal = canalInsideBone(false);
  result.canalRadius = kCanalRadius;
  for (const ToothShape& tooth : allTeeth()) {
    result.teeth.push_back(tooth.landmarks());
    result.teeth.back().present = !isMissing(tooth);
    if (isMissing(tooth)) result.implantSites.push_back(siteOf(tooth));
  }
  result.marker = {42, 0, -8};
  result.markerRadius = 2.5;
  // Over the front teeth, its bottom 3 to 6 mm above their tips, a little turned and tilted.
  result.brick = Pose::fromAxisAngle({0.12, -0.06, 1}, 8, {1.5, -33, 4.5});
  return result;
}

}  // namespace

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

Pose Pose::inverse() const {
  Pose result;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) result.rotation[row][column] = rotation[column][row];
  }
  result.translation = result.apply(toPoint(-toVec(translation)));
  return result;
}

const Truth& truth() {
  static const Truth instance = makeTruth();
  return instance;
}

void writeTruth(const Pose& scanToVolume, const std::filesystem::path& file, bool brick) {
  const Truth& facts = truth();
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
  for (const ImplantSite& site : facts.implantSites) {
    json["implantSites"].push_back({{"fdi", site.fdi},
                                    {"crest", site.crest},
                                    {"axis", site.axis},
                                    {"distanceToCanal", site.distanceToCanal}});
  }
  json["marker"] = {{"centre", facts.marker}, {"radius", facts.markerRadius}};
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
