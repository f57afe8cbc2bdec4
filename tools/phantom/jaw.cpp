/*
 * Gives signed distances to the teeth, bone, gums and nerve canal of a jaw described in arch
 * coordinates: along the arch, outward and height. A JawColumn fixes x and y and works out the
 * cross-section, the teeth in reach and the canal segments near by, so that sample() and
 * canalDistance() need only the height. The teeth and canal lines live in static vectors built at
 * first use; dentitions and columns keep pointers into them, so they must not change afterwards.
 * The distance functions at the end build a column for a single point, while nearestTooth asks the
 * teeth directly.
 */
#include "tools/phantom/jaw.h"

#include "tools/phantom/bite.h"

namespace phantom {
namespace {

// The body of the mandible, by the distance along the arch from the midline.
using Knot = std::array<double, 2>;
// Each knot pairs a distance along the arch with a value there. Crest and bottom are heights,
// offsets are measured outward, and radii belong to the two circles that the body's cross-section
// joins.
constexpr Knot kCrest[] = {{0, -10.6}, {14, -10.9}, {30, -9.6}, {50, -8.6}, {62, -7}, {78, -8}};
constexpr Knot kRidgeOffset[] = {{0, -2.6}, {14, -1.3}, {28, 0.9}, {48, 2.8}, {62, 6}, {78, 10.5}};
constexpr Knot kRidgeRadius[] = {{0, 3.3}, {14, 4.1}, {28, 4.6}, {44, 6}, {56, 6}, {76, 2.5}};
constexpr Knot kBottom[] = {{0, -41}, {18, -40.5}, {40, -37}, {58, -32.5}, {78, -27}};
constexpr Knot kBaseOffset[] = {{0, -1.2}, {14, -0.4}, {28, 2.2}, {48, 6.2}, {62, 8.8}, {78, 11}};
constexpr Knot kBaseRadius[] = {{0, 7}, {14, 6.2}, {28, 5.6}, {48, 5.4}, {62, 4.4}, {78, 2.8}};
constexpr double kBodyEnd = 80;

/// The ramus seen from the side as (along, z), before it is rounded.
constexpr Knot kRamusOutline[] = {{44, -29},    {53, -17}, {60, -10},   {63, -4},     {64, 3},
                                  {63.5, 13},   {65, 23},  {68, 18.5},  {71.5, 14.5}, {75, 12.8},
                                  {78.5, 13.2}, {82, 17},  {85, 27},    {89, 27},     {88.5, 14},
                                  {86.5, -2},   {86, -15}, {84.5, -20}, {81, -23.5},  {75, -25.5}};
// The outline above is grown by this much, so its corners lie inside the finished surface.
constexpr double kRamusRounding = 2.2;

/// The course of the nerve as (along, outward, z). Both ends lie outside the bone.
constexpr std::array<double, 3> kCanalCourse[] = {
    {77, 4, 5},       {73, 8.2, -3},  {68, 8.6, -11.5},   {60, 7, -20},       {50, 5, -25.5},
    {40, 3.6, -27.8}, {31, 3, -28.3}, {25.5, 3.6, -27.2}, {24.5, 6.6, -24.6}, {26, 11, -22.5}};

constexpr double kGumThickness = 1.5;

// Signed distance to a closed polygon, the last corner joining the first. The size comes from the
// nearest edge, the sign from counting the edges crossed on one side of the point.
double polygonDistance(std::span<const Knot> corners, const Vec2& p) {
  double distance = kFar;
  bool inside = false;
  Vec2 a(corners.back().data());
  for (const Knot& corner : corners) {
    const Vec2 b(corner.data());
    distance = std::min(distance, taperedRod(p, a, b, 0, 0));
    // The strict comparison on both ends counts a corner at exactly the height of p once, and
    // skips level edges, which would divide by zero below.
    if ((a.y() > p.y()) != (b.y() > p.y())) {
      inside ^= p.x() < mix(a.x(), b.x(), (p.y() - a.y()) / (b.y() - a.y()));
    }
    a = b;
  }
  return inside ? -distance : distance;
}

double ramusDistance(double along, double outward, double z) {
  // The plate leans outward towards the back and the top: at 80 along and 20 up its middle lies at
  // 9 + 2.2 + 0.8 = 12.
  const double middle =
      9 + 0.11 * (along - 60) + 0.04 * std::max(z, 0.0) - 3.5 * ramp(68, 42, along);
  const double across = std::abs(outward - middle);
  // Leaves early far from the plate. The kFar returned here has no effect on a minimum taken with
  // the body.
  if (along < 30 || across > 16) return kFar;
  const double outline = polygonDistance(kRamusOutline, {along, z});
  // Half the plate's thickness before rounding: 1.4 + 2.2 = 3.6 low down, narrowing to 2.2 from a
  // height of 22 upwards.
  const double thickness = mix(1.4, 0, ramp(-12, 22, z));
  const double plate = smoothMax(outline - kRamusRounding, across - thickness - kRamusRounding, 3);
  const double condyle = ellipsoid({along - 87.5, outward - middle + 1, z - 30}, {4.6, 8.5, 5});
  return smoothMin(plate, condyle, 7);
}

/// 1 where the teeth are missing and the ridge has shrunk: 35 and 36 on the patient's left, 46 on
/// the right.
double gapShare(double along) {
  // The sign of along tells the sides apart, so this needs the signed value. At 34 the left gap is
  // at its full share, while at -34 the right one is still rising.
  if (along < 0) return ramp(31, 37, -along) * ramp(44.5, 38.5, -along);
  return ramp(24, 30, along) * ramp(44.5, 38.5, along);
}

double bodyDistance(const Vec2& p, const Vec2& ridge, const Vec2& base, double ridgeRadius,
                    double baseRadius, double along) {
  // Adding to a distance thins the shape: 0.9 at the midline at a height of -23, fading out 22
  // along the arch or 9 above and below.
  const double waist = 0.9 * ramp(22, 0, along) * ramp(9, 0, std::abs(p.y() + 23));
  const double section = taperedRod(p, ridge, base, ridgeRadius, baseRadius) + waist;
  return smoothMax(section, along - kBodyEnd, 4);
}

std::vector<Vec3> makeLeftCanal() {
  std::vector<Vec3> line;
  for (const auto& [along, outward, z] : kCanalCourse)
    line.push_back(fromArch({along, outward}, z));
  return cutCorners(std::move(line));
}

}  // namespace

const std::vector<ToothShape>& allTeeth() {
  // Runs along the arch from the patient's right to the left. ownDentition() keeps the addresses
  // of these elements.
  static const auto teeth = [] {
    std::vector<ToothShape> result;
    for (int fdi = 47; fdi >= 41; --fdi) result.emplace_back(fdi);
    for (int fdi = 31; fdi <= 37; ++fdi) result.emplace_back(fdi);
    return result;
  }();
  return teeth;
}

bool isMissing(const ToothShape& tooth) {
  return tooth.fdi() == 35 || tooth.fdi() == 36 || tooth.fdi() == 46;
}

const Dentition& ownDentition() {
  static const auto dentition = [] {
    Dentition result;
    for (const ToothShape& tooth : allTeeth()) {
      if (!isMissing(tooth)) result.lower.push_back(&tooth);
    }
    return result;
  }();
  return dentition;
}

const std::vector<Vec3>& canalLine(bool left) {
  static const auto leftLine = makeLeftCanal();
  static const auto rightLine = [] {
    // Mirroring keeps the order of the points, so both lines start at the same end and share one
    // table of lengths.
    auto line = leftLine;
    for (Vec3& point : line) point.x() = -point.x();
    return line;
  }();
  return left ? leftLine : rightLine;
}

const std::vector<double>& canalLengths(bool left) {
  static const auto lengths = [] {
    const auto& line = canalLine(true);
    std::vector<double> along{0};
    // A running sum: segments 3 and 4 long give 0, 3, 7, one entry for each point of the line.
    for (std::size_t i = 1; i < line.size(); ++i)
      along.push_back(along.back() + (line[i] - line[i - 1]).norm());
    return along;
  }();
  (void)left;  // The right canal mirrors the left.
  return lengths;
}

JawColumn::JawColumn(double x, double y, const Dentition& dentition)
    : m_position(x, y), m_place(toArch(x, y)) {
  const double along = std::abs(m_place.along);
  // Qualified because the member gapShare() hides the free function here. The share depends on the
  // place alone, not on which teeth the dentition holds.
  const double gap = m_gap = phantom::gapShare(m_place.along);
  m_crest = profile(kCrest, along) - 1.2 * gap;
  m_ridgeRadius = profile(kRidgeRadius, along) - 0.3 * gap;
  // Set one radius below the crest so that the circle's top touches it: at the midline -10.6 - 3.3
  // = -13.9. The base circle below stands on the bottom in the same way, at -41 + 7 = -34.
  m_ridgeCentre = {profile(kRidgeOffset, along), m_crest - m_ridgeRadius};
  m_baseRadius = profile(kBaseRadius, along);
  m_baseCentre = {profile(kBaseOffset, along), profile(kBottom, along) + m_baseRadius};

  for (const ToothBody* tooth : dentition.lower) {
    if (!tooth->reaches(x, y)) continue;
    m_teeth.push_back(tooth);
    const double aside = std::abs(m_place.along - tooth->along()) / tooth->width();
    // Peaks half a tooth's width from its middle, where a neighbour adds its own 0.5 to make 1.
    // Beside a gap the sum stays near 0.5.
    m_papilla += 0.5 * ramp(0.05, 0.5, aside) * ramp(0.95, 0.5, aside);
  }
  if (dentition.upper) m_upper.emplace(*dentition.upper, x, y);
  const auto& canal = canalLine(x > 0);
  for (std::size_t i = 0; i + 1 < canal.size(); ++i) {
    // Judged by the segment's first point, sideways only. Where no segment is kept,
    // canalDistance() gives kFar, so its result is a true distance only near the canal.
    if ((canal[i].head<2>() - m_position).norm() < 6) m_canalSegments.push_back(&canal[i]);
  }
}

JawSample JawColumn::sample(double z) const {
  JawSample result;
  const double along = std::abs(m_place.along);
  const double body = bodyDistance({m_place.outward, z}, m_ridgeCentre, m_baseCentre, m_ridgeRadius,
                                   m_baseRadius, along);

  double sockets = kFar;
  for (const ToothBody* tooth : m_teeth) {
    const double distance = tooth->distance({m_position.x(), m_position.y(), z});
    // Must come before the blend, which leaves result.tooth no greater than distance.
    if (distance < result.tooth) result.nearestTooth = tooth;
    result.tooth = smoothMin(result.tooth, distance, 0.2);
    sockets = smoothMin(sockets, distance, 2.5);
  }
  // Bone 0.6 thick around the roots, cut off at the crest and up to 0.7 higher between teeth.
  // Without teeth in reach, sockets stays kFar and the body alone remains.
  const double socketWalls = smoothMax(sockets - 0.6, z - m_crest - 0.7 * m_papilla, 1.5);
  const double toothBearing = smoothMin(body, socketWalls, 1.5);
  const double ramus = ramusDistance(along, m_place.outward, z);
  result.bone = smoothMin(toothBearing, ramus, 4);

  // The gum climbs the teeth above the crest: with a crest at -10.6 it ends near -7.8 at a tooth's
  // middle and near -5.8 between two teeth.
  const double collar = smoothMax(sockets - 0.5, z - m_crest - 2.8 - 2 * m_papilla, 1.6);
  result.gums = smoothMin(smoothMin(body, ramus, 4) - kGumThickness, collar, 2);
  if (m_upper) {
    const UpperColumn::Sample upper = m_upper->sample(z);
    // Compared before the minimum below overwrites the lower jaw's value. Plain minima keep
    // touching rows from melting into one another.
    if (upper.tooth < result.tooth) result.nearestTooth = upper.nearestTooth;
    result.tooth = std::min(result.tooth, upper.tooth);
    result.bone = std::min(result.bone, upper.bone);
    result.gums = std::min(result.gums, upper.gums);
  }
  return result;
}

double JawColumn::canalDistance(double z, double& along) const {
  const Vec3 point(m_position.x(), m_position.y(), z);
  const auto& canal = canalLine(m_position.x() > 0);
  const auto& lengths = canalLengths(m_position.x() > 0);
  double distance = kFar;
  along = 0;
  for (const Vec3* segment : m_canalSegments) {
    const double d = taperedRod(point, segment[0], segment[1], kCanalRadius, kCanalRadius);
    // On a tie the earlier segment stays, and along belongs to the segment that gave the distance.
    if (d >= distance) continue;
    distance = d;
    const Vec3 axis = segment[1] - segment[0];
    const double t = std::clamp((point - segment[0]).dot(axis) / axis.squaredNorm(), 0.0, 1.0);
    // The pointer difference is the segment's index, valid because the constructor picks the canal
    // by the same test, x > 0. A segment starting at 10 and 2 long, met a quarter of the way,
    // gives 10.5.
    along = lengths[segment - canal.data()] + t * axis.norm();
  }
  return distance;
}

double JawColumn::canalDistance(double z) const {
  const Vec3 point(m_position.x(), m_position.y(), z);
  double distance = kFar;
  for (const Vec3* segment : m_canalSegments) {
    distance =
        std::min(distance, taperedRod(point, segment[0], segment[1], kCanalRadius, kCanalRadius));
  }
  return distance;
}

double distanceToScanSurface(const Point& point, bool bite, const Bite& rows) {
  // Here and below, rows matters only with bite set.
  return sampleJaw(toVec(point), bite ? biteDentition(false, rows) : ownDentition()).scanSurface();
}

double distanceToBone(const Point& point, bool bite, const Bite& rows) {
  return sampleJaw(toVec(point), bite ? biteDentition(true, rows) : ownDentition()).bone;
}

double distanceToSinus(const Point& point, const Bite& rows) {
  const JawColumn column(point[0], point[1], biteDentition(true, rows));
  return column.upper() ? column.upper()->sinusDistance(point[2]) : kFar;
}

NearestTooth nearestTooth(const Point& point, bool bite, int except, const Bite& rows) {
  const Dentition& dentition = bite ? biteDentition(true, rows) : ownDentition();
  // A copy, because the upper teeth are appended and the dentition is shared.
  std::vector<const ToothBody*> teeth = dentition.lower;
  if (dentition.upper)
    teeth.insert(teeth.end(), dentition.upper->teeth().begin(), dentition.upper->teeth().end());
  // Stays at 0 and kFar if no tooth is left after the exception.
  NearestTooth nearest{.fdi = 0, .distance = kFar};
  for (const ToothBody* tooth : teeth) {
    if (tooth->fdi() == except) continue;
    const double distance = tooth->distance(toVec(point));
    if (distance < nearest.distance) nearest = {tooth->fdi(), distance};
  }
  return nearest;
}

}  // namespace phantom
