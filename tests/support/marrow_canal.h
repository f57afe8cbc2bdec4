#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "anatomy/nerves/nerve_tracking.h"
#include "tests/support/polyline_distance.h"
#include "tools/phantom/phantom.h"
#include "volume/volume_data.h"
#include "volume/voxels.h"

/// A nerve canal in a block of jaw bone, tracked from two clicks as a user sets them: with its
/// cortical wall whole, with gaps of 1 to 3 mm in it, running through stretches of marrow as dark
/// as its lumen where no wall shows at all, through 10 to 20 mm of marrow as grey as its lumen
/// without a lining, or without a lining anywhere, the clicks too in unlined canal, as a canal
/// painted into a patient's CT is, clicked near its ends or 8 to 18 mm apart about its middle.
/// Each seed gives other noise, other clicks and stretches that lie a little elsewhere.
namespace test {

enum class CanalWall { Walled, Gaps, Marrow, GreyMarrow, Unlined, UnlinedShort };

inline const char* nameOf(CanalWall wall) {
  constexpr const char* kNames[] = {"walled",      "gaps",    "marrow",
                                    "grey_marrow", "unlined", "unlined_short"};
  return kNames[static_cast<int>(wall)];
}

/// The bone about the canal: even spongy bone in Hounsfield units; or trabecular bone as a
/// patient's cone-beam CT gives it, in its own grey values: air -760, soft tissue -200, the lumen
/// 0, the trabecular bone from -220 to 840, its marrow spaces as dark as the lumen and darker,
/// channels of it darker still and as wide as the canal, and fatty marrow at -180 along one side of
/// the canal; with that CT's noise, 60 in white noise and 30 in blotches about a voxel across. The
/// canal dips there as a mandible's does below the molars.
enum class CanalBone { Even, Trabecular };

class MarrowCanal {
 public:
  static constexpr double kRadius = 1.25;
  static constexpr double kLength = 40;

  /// Voxels of `voxel` mm, or where it is 0 of 0.3, 0.35 and 0.4 mm by turns.
  MarrowCanal(CanalWall wall, std::uint32_t seed, CanalBone bone = CanalBone::Even,
              double voxel = 0)
      : m_wall(wall),
        m_bone(bone),
        m_seed(seed),
        m_voxel(voxel > 0 ? voxel : 0.3 + 0.05 * (seed % 3)) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto jitter = [&](double width) { return (unit(random) - 0.5) * width; };
    // Gaps of 1, 2 and 3 mm in the wall; or a short and a long stretch of dark marrow, whose top
    // lies higher or lower above the canal.
    if (wall == CanalWall::Gaps) {
      m_stretches = {{10 + jitter(2), 1, 0}, {18 + jitter(2), 2, 0}, {27 + jitter(2), 3, 0}};
    } else if (wall == CanalWall::Marrow) {
      m_stretches = {{11 + jitter(2), 4 + jitter(2), jitter(4)},
                     {22 + jitter(2), 8 + jitter(3), jitter(4)}};
    } else if (wall == CanalWall::GreyMarrow || wall == CanalWall::Unlined ||
               wall == CanalWall::UnlinedShort) {
      const double length = 10 + 10 * unit(random);
      m_stretches = {{20 - length / 2 + jitter(4), length, 0}};
      // Unlined, its clicks lie where those through the grey marrow do; clicked short, a
      // millimetre inside the ends of that stretch.
      if (wall == CanalWall::UnlinedShort)
        m_shortClicks = {20 - length / 2 + 1, 20 + length / 2 - 1};
      if (wall != CanalWall::GreyMarrow) m_stretches = {{-5, kLength + 10, 0}};
    }
    if (bone == CanalBone::Trabecular) drawBend();
    for (int i = 0; i <= 10 * kLength; ++i) m_line.push_back(centre(i / 10.0));
    // A click lies on the dark spot of a slice, near either end, up to a voxel or two off the
    // middle.
    std::array<double, 2> alongs{3 + 2 * unit(random), kLength - 3 - 2 * unit(random)};
    if (wall == CanalWall::UnlinedShort) alongs = m_shortClicks;
    for (const double along : alongs) {
      const Vec3d off(0, jitter(1.2), jitter(1.2));
      m_clicks[m_clickCount] = centre(along) + off;
      m_clickAlong[m_clickCount++] = along;
    }
    m_darkSide = 2 * std::numbers::pi * unit(random);
    if (bone == CanalBone::Trabecular) drawChannels();
    makeVolume();
  }

  const oxaVolumeData& volume() const { return *m_volume; }
  /// The canal's centre line, beyond the clicks on both sides.
  const std::vector<Point3d>& line() const { return m_line; }
  const std::array<Point3d, 2>& clicks() const { return m_clicks; }
  double voxel() const { return m_voxel; }
  /// How far the canal's centre line strays from the straight line between the clicks.
  double courseOffChord() const {
    double farthest = 0;
    for (const Point3d& point : m_line) {
      const double along = alongOf(point);
      if (along >= m_clickAlong[0] && along <= m_clickAlong[1])
        farthest = std::max(farthest, distanceToPolyline(point, {m_clicks[0], m_clicks[1]}));
    }
    return farthest;
  }
  /// The stretches that a tracking cannot follow by the wall alone, in mm along the canal.
  std::vector<std::pair<double, double>> hiddenStretches() const {
    std::vector<std::pair<double, double>> spans;
    for (const Stretch& stretch : m_stretches)
      spans.emplace_back(stretch.from, stretch.from + stretch.length);
    return spans;
  }

  /// The canal's radius.
  double radius() const { return m_bone == CanalBone::Trabecular ? 1.2 : kRadius; }

  NerveTrack track() const {
    return trackNerveCanal(m_volume->getImageData(), m_clicks[0], m_clicks[1],
                           m_volume->getSignificantRange());
  }

  /// The centre line at `along` mm: a gentle bow down and to the cheek's side; in trabecular bone
  /// with a dip as a mandible's canal takes below the molars, 2 to 3.5 mm deep and 10 to 15 mm
  /// long at half its depth, somewhere about the canal's middle, turned a little to one side.
  Point3d centre(double along) const {
    const double t = along / kLength;
    const double dip = m_bend.depth * std::exp(-std::pow((along - m_bend.at) / m_bend.width, 2));
    return {along, 2.5 * std::sin(std::numbers::pi * t) + dip * std::sin(m_bend.turn),
            -1.5 + 3 * t * t - dip * std::cos(m_bend.turn)};
  }
  static double alongOf(const Point3d& point) { return std::clamp(point.x(), 0.0, kLength); }

 private:
  struct Bend {
    double at = 0, width = 1, depth = 0, turn = 0;
  };

  void drawBend() {
    std::mt19937 random(m_seed * 104729u + 7u);
    std::uniform_real_distribution<double> unit(0, 1);
    m_bend = {20 + 6 * (unit(random) - 0.5), 6 + 3 * unit(random), 2 + 1.5 * unit(random),
              0.8 * (unit(random) - 0.5)};
  }

  // A channel of the marrow darker than the canal's lumen and as wide: a vessel's way through the
  // trabecular bone, without a wall of its own.
  struct Channel {
    Point3d origin;
    Vec3d direction, across[2];
    double length = 0, radius = 0, wiggle = 0, phase = 0;

    Point3d middle(double s) const {
      return origin + s * direction +
             wiggle * (std::sin(s / 3 + phase) * across[0] + std::cos(s / 4 + phase) * across[1]);
    }
    // Near enough for a channel that bends gently: across it from its middle at the point's place
    // along it, and from its ends beyond them.
    double distance(const Point3d& p) const {
      const double along = dot(p - origin, direction);
      const Vec3d off = p - middle(std::clamp(along, 0.0, length));
      if (along < 0 || along > length) return off.length();
      return (off - dot(off, direction) * direction).length();
    }
  };

  // Dark channels of the marrow as wide as the canal, 10 to 20 mm long, their middles 2 to 5 mm
  // from the canal's: half of them within 30 degrees of its course, the others any way. Some
  // cross it or touch it; the canal and its lining lie over them, as a canal painted into a
  // patient's CT does.
  void drawChannels() {
    std::mt19937 random(m_seed * 7919u + 13u);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 8; ++i) {
      const double along = 4 + 32 * unit(random);
      const Vec3d axis = Vec3d(centre(along + 0.5) - centre(along - 0.5)).normalized();
      const Vec3d u = orthogonalVector(axis).normalized(), v = cross(axis, u);
      const double turn = 2 * std::numbers::pi * unit(random);
      const Vec3d out = std::cos(turn) * u + std::sin(turn) * v;
      const double tilt =
          (i % 2 == 0 ? 30 * unit(random) : 30 + 60 * unit(random)) * std::numbers::pi / 180;
      const double spin = 2 * std::numbers::pi * unit(random);
      Channel channel;
      channel.direction =
          (std::cos(tilt) * axis + std::sin(tilt) * (std::cos(spin) * u + std::sin(spin) * v))
              .normalized();
      channel.across[0] = orthogonalVector(channel.direction).normalized();
      channel.across[1] = cross(channel.direction, channel.across[0]);
      channel.length = 10 + 10 * unit(random);
      channel.origin =
          centre(along) + (2 + 3 * unit(random)) * out - channel.length / 2 * channel.direction;
      channel.radius = radius() * (0.8 + 0.3 * unit(random));
      channel.wiggle = 0.3 + 0.5 * unit(random);
      channel.phase = 2 * std::numbers::pi * unit(random);
      m_channels.push_back(channel);
    }
  }

  struct Stretch {
    double from = 0;
    double length = 0;
    double rise = 0;  ///< Of the dark marrow's top, in mm.
  };

  static double ramp(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
  }
  static double mix(double a, double b, double share) { return a + (b - a) * share; }

  std::uint64_t scramble(std::uint64_t x) const {
    x += 0x9e3779b97f4a7c15 * (m_seed + 1);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
    x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
    return x ^ (x >> 31);
  }
  // Near to normal with deviation 1.
  double whiteNoise(std::uint64_t key) const {
    const std::uint64_t bits = scramble(key);
    double sum = 0;
    for (int shift = 0; shift < 64; shift += 16)
      sum += static_cast<double>((bits >> shift) & 0xffff);
    return (sum / 65535 - 2) * std::sqrt(3.0);
  }
  // Blotches about one unit across.
  double smoothNoise(double x, double y, double z) const {
    const double cell[3] = {std::floor(x), std::floor(y), std::floor(z)};
    const double at[3] = {x - cell[0], y - cell[1], z - cell[2]};
    double sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
      double weight = 1;
      std::uint64_t key = 7;
      for (int axis = 0; axis < 3; ++axis) {
        const int upper = (corner >> axis) & 1;
        weight *= ramp(1 - upper, upper, at[axis]);
        key = key * 4099 + static_cast<std::uint64_t>(std::lround(cell[axis]) + 1000 + upper);
      }
      sum += weight * whiteNoise(key);
    }
    return sum;
  }

  // The distance from the centre line, where along it, and the offset across it.
  struct Place {
    double distance = 0;
    double along = 0;
    Vec3d across;
  };
  Place placeOf(const Point3d& p) const {
    const int guess = std::clamp(static_cast<int>(std::lround(10 * p.x())), 0,
                                 static_cast<int>(m_line.size()) - 1);
    Place best{1e9, 0, {}};
    for (int i = std::max(0, guess - 40); i < std::min<int>(m_line.size() - 1, guess + 40); ++i) {
      const Vec3d leg = m_line[i + 1] - m_line[i];
      const double s = std::clamp(dot(p - m_line[i], leg) / leg.squaredLength(), 0.0, 1.0);
      const Point3d foot = m_line[i] + s * leg;
      if (const double d = distanceBetween(p, foot); d < best.distance)
        best = {d, (i + s) / 10, p - foot};
    }
    return best;
  }

  double greyAt(const Point3d& p) const {
    return m_bone == CanalBone::Trabecular ? trabecularGreyAt(p) : evenGreyAt(p);
  }

  double evenGreyAt(const Point3d& p) const {
    const double edge = std::hypot(0.5, 1.4 * m_voxel) / 2;
    const auto inside = [edge](double distance) { return ramp(edge, -edge, distance); };
    // The jaw's body, 13 mm from the cheek's side to the tongue's and 24 mm high, its cortex
    // 1.5 mm thick, with soft tissue about it.
    const double bone = std::max(std::abs(p.y() - 1) - 6.5, std::abs(p.z() - 4) - 12);
    const double spongy = 380 + 130 * smoothNoise(p.x() / 0.9, p.y() / 0.9, p.z() / 0.9) +
                          50 * smoothNoise(p.x() / 4, p.y() / 4, p.z() / 4);
    const Place place = placeOf(p);
    double value = spongy;
    bool lined = true;
    for (const Stretch& stretch : m_stretches) {
      const double into =
          std::min(place.along - stretch.from, stretch.from + stretch.length - place.along);
      if (into < -1.5) continue;
      if (m_wall == CanalWall::Gaps) {
        if (into >= 0) lined = false;
        continue;
      }
      // Fatty marrow as dark as the lumen fills the bone from cortex to cortex about the canal,
      // up to a ragged level some way above it, with ragged ends.
      lined = lined && into < -0.2;
      const double dark =
          std::max({-into + 0.6 * smoothNoise(p.x() / 1.5, p.y() / 1.5 + 40, p.z() / 1.5),
                    p.z() - (centre(place.along).z() + 4 + stretch.rise +
                             1.5 * smoothNoise(p.x() / 2, p.y() / 2, p.z() / 2 + 40)),
                    bone + 1.5});
      value = mix(value, 45 + 25 * smoothNoise(p.x() / 0.9 + 40, p.y() / 0.9, p.z() / 0.9),
                  inside(dark));
    }
    if (lined) value = mix(value, 1000, inside(place.distance - kRadius - 0.45));
    value = mix(value, 40, inside(place.distance - kRadius));
    value = mix(1400, value, inside(bone + 1.5));
    return mix(40, value, inside(bone));
  }

  // The phantom's trabecular bone, about the lumen's grey, elsewhere in it for each seed.
  double trabecularBone(const Point3d& p) const {
    return phantom::trabecularBone({p.x() + 53.0 * m_seed, p.y() + 31.0 * m_seed, p.z()}) -
           phantom::hounsfield::kSoftTissue;
  }

  // The jaw's body as in even bone, in the grey values of a cone-beam CT.
  double trabecularGreyAt(const Point3d& p) const {
    constexpr double kAir = -760, kSoftTissue = -200, kLumen = 0, kLining = 900, kCortex = 1300,
                     kDarkMarrow = -180;
    const double edge = std::hypot(0.5, 1.4 * m_voxel) / 2;
    const auto inside = [edge](double distance) { return ramp(edge, -edge, distance); };
    const double bone = std::max(std::abs(p.y() - 1) - 6.5, std::abs(p.z() - 4) - 12);
    const double spongy = trabecularBone(p);
    const Place place = placeOf(p);
    bool lined = true;
    for (const Stretch& stretch : m_stretches) {
      const double into =
          std::min(place.along - stretch.from, stretch.from + stretch.length - place.along);
      if (into >= 0) lined = false;
    }
    double value = spongy;
    // Fatty marrow darker than the lumen runs along the canal on one side, against its wall or its
    // lining, as wide as the canal and ragged.
    const Vec3d toward(0, std::cos(m_darkSide + 0.4 * smoothNoise(place.along / 6, 11, 3)),
                       std::sin(m_darkSide + 0.4 * smoothNoise(place.along / 6, 11, 3)));
    const Point3d beside = centre(place.along) + 2 * radius() * toward;
    const double dark = distanceBetween(p, beside) - radius() -
                        0.3 * smoothNoise(p.x() / 1.5, p.y() / 1.5, p.z() / 1.5 + 70);
    value = mix(value, kDarkMarrow + 40 * smoothNoise(p.x() / 2, p.y() / 2 + 90, p.z() / 2),
                inside(dark) * inside(bone + 1.5));
    for (const Channel& channel : m_channels) {
      value =
          mix(value, kLumen - 120 + 40 * smoothNoise(p.x() / 1.5 + 20, p.y() / 1.5, p.z() / 1.5),
              inside(channel.distance(p) - channel.radius) * inside(bone + 1.5));
    }
    if (lined) value = mix(value, kLining, inside(place.distance - radius() - 0.45));
    value = mix(value, kLumen, inside(place.distance - radius()));
    value = mix(kCortex, value, inside(bone + 1.5));
    // Soft tissue a millimetre thick, and air beyond it.
    return mix(mix(kAir, kSoftTissue, inside(bone - 1)), value, inside(bone));
  }

  void makeVolume() {
    const std::array<double, 3> low{-3, -7, -10}, high{kLength + 3, 9, 18};
    VoxelGrid grid{{}, {m_voxel, m_voxel, m_voxel}, low};
    for (int axis = 0; axis < 3; ++axis)
      grid.size[axis] = static_cast<int>((high[axis] - low[axis]) / m_voxel) + 1;
    const ImagePointer image = makeImage(grid, [&](int i, int j, int k) {
      const Point3d p(low[0] + i * m_voxel, low[1] + j * m_voxel, low[2] + k * m_voxel);
      const auto key = (static_cast<std::uint64_t>(k) * grid.size[1] + j) * grid.size[0] + i;
      // A cone-beam CT's noise is stronger, and partly in blotches about a voxel across.
      if (m_bone == CanalBone::Trabecular) {
        return toVoxel(std::round(greyAt(p) + 60 * whiteNoise(key) +
                                  30 * smoothNoise(p.x() / 0.4 + 300, p.y() / 0.4, p.z() / 0.4)));
      }
      return toVoxel(std::round(greyAt(p) + 25 * whiteNoise(key)));
    });
    m_volume = std::make_unique<oxaVolumeData>();
    m_volume->setImage(image);
    m_volume->computeHistogram();
  }

  std::array<double, 2> m_shortClicks{};  ///< Where along it a canal clicked short is clicked.
  double m_darkSide = 0;                  ///< Where about the canal its dark marrow runs.
  std::vector<Channel> m_channels;
  Bend m_bend;
  CanalWall m_wall;
  CanalBone m_bone;
  std::uint32_t m_seed;
  double m_voxel;
  std::vector<Stretch> m_stretches;
  std::vector<Point3d> m_line;
  std::array<Point3d, 2> m_clicks;
  std::array<double, 2> m_clickAlong{};
  int m_clickCount = 0;
  std::unique_ptr<oxaVolumeData> m_volume;
};

/// How far a tracked canal lies from the true one, and whether it says where it could not follow.
struct CanalRun {
  std::vector<double> distances;  ///< Of the path's points between the clicks.
  /// A point farther than the canal's radius from its middle that no named stretch takes in.
  bool silent = false;
  /// No search made: a click was taken to lie in the marrow beside the canal.
  bool refused = false;
  int offCanal = 0;    ///< Points farther than the canal's radius from its middle.
  int unnamedOff = 0;  ///< Of those, the ones that no named stretch takes in.
  /// How far the path strays from the straight line between the clicks, and the canal itself.
  double offChord = 0;
  double courseOffChord = 0;
  double farthest() const { return distances.empty() ? 0 : *std::ranges::max_element(distances); }
  double p95() const {
    std::vector<double> sorted = distances;
    std::ranges::sort(sorted);
    return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(0.95 * (sorted.size() - 1))];
  }
};

/// Of each point of the path, whether a named stretch takes it in: the stretch's ends are points
/// of the path, and what lies between them along it is named.
inline std::vector<bool> namedPoints(const NerveTrack& track) {
  std::vector<bool> named(track.points.size(), false);
  const auto nearest = [&track](const Point3d& point) {
    return static_cast<std::size_t>(
        std::ranges::min_element(
            track.points, {}, [&point](const Point3d& at) { return distanceBetween(at, point); }) -
        track.points.begin());
  };
  for (const UncertainStretch& stretch : track.uncertain) {
    const std::size_t a = nearest(stretch.from), b = nearest(stretch.to);
    const std::size_t first = std::min(a, b), last = std::max(a, b);
    std::fill(named.begin() + static_cast<std::ptrdiff_t>(first),
              named.begin() + static_cast<std::ptrdiff_t>(last) + 1, true);
  }
  return named;
}

inline CanalRun measureRun(const NerveTrack& track, const std::vector<Point3d>& line, double radius,
                           const std::array<Point3d, 2>& clicks, double courseOffChord) {
  CanalRun run;
  run.courseOffChord = courseOffChord;
  run.refused = track.inTheMarrow.has_value();
  const std::vector<bool> named = namedPoints(track);
  for (std::size_t i = 1; i + 1 < track.points.size(); ++i) {
    const double distance = distanceToPolyline(track.points[i], line);
    run.distances.push_back(distance);
    if (distance > radius) {
      ++run.offCanal;
      if (!named[i]) ++run.unnamedOff, run.silent = true;
    }
    run.offChord =
        std::max(run.offChord, distanceToPolyline(track.points[i], {clicks[0], clicks[1]}));
  }
  return run;
}

/// What a set of runs came to.
struct CanalTally {
  std::vector<double> distances;
  double farthest = 0;
  int runs = 0;
  int within = 0;  ///< Runs whose 95th percentile lies within 0.3 mm.
  int silent = 0;
  int strayed = 0;  ///< Runs farther from the clicks' line than the canal by over 2 mm.
  int left = 0;     ///< Runs with a point off the canal.
  int leftFar = 0;  ///< Runs with a point more than 2 mm beyond the canal's wall.
  int offCanal = 0, unnamedOff = 0;
  int refused = 0;  ///< Runs with a click taken to lie in the marrow beside the canal.

  /// Counts a run in, and says how it went.
  void add(const CanalRun& run, const std::string& name, std::size_t named, double radius) {
    distances.insert(distances.end(), run.distances.begin(), run.distances.end());
    farthest = std::max(farthest, run.farthest());
    ++runs;
    within += run.p95() <= 0.3;
    silent += run.silent;
    strayed += run.offChord > run.courseOffChord + 2;
    left += run.offCanal > 0;
    leftFar += run.farthest() > radius + 2;
    offCanal += run.offCanal;
    unnamedOff += run.unnamedOff;
    refused += run.refused;
    std::printf("%s: p95 %.2f, max %5.2f, off the chord %5.2f (canal %.2f), %zu named%s%s\n",
                name.c_str(), run.p95(), run.farthest(), run.offChord, run.courseOffChord, named,
                run.silent ? ", silent" : "", run.refused ? ", refused" : "");
  }

  /// The row of the table: mean, 95th percentile and farthest distance from the canal's middle
  /// over all runs, the runs within 0.3 mm at the 95th percentile, the silent runs and those that
  /// strayed; then the runs that left the canal, by more than 2 mm, and the share of the points
  /// off it that no named stretch takes in; and the runs refused.
  void printRow(const std::string& name) {
    if (distances.empty()) {
      std::printf("| %s | no path in %d runs, %d refused |\n", name.c_str(), runs, refused);
      return;
    }
    std::ranges::sort(distances);
    const double mean = std::accumulate(distances.begin(), distances.end(), 0.0) /
                        static_cast<double>(distances.size());
    std::printf("| %s | %.2f | %.2f | %.2f | %d/%d | %d | %d | %d | %d | %.0f %% | %d |\n",
                name.c_str(), mean,
                distances[static_cast<std::size_t>(0.95 * (distances.size() - 1))], farthest,
                within, runs, silent, strayed, left, leftFar,
                offCanal ? 100.0 * unnamedOff / offCanal : 0.0, refused);
  }
};

}  // namespace test
