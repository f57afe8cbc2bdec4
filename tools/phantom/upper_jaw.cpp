/*
 * Describes the upper jaw by signed distances, negative inside, with z rising from the crowns into
 * the bone. The constructor lays an arch through the teeth's necks, place turns (x, y) into a
 * position against that arch, and bodyDistance shapes ridge and palate from that position.
 * UpperColumn does the work in the plane once for a vertical line, then sample adds sockets, gums
 * and sinus at each height. The jaw keeps bare pointers to the teeth and a column keeps a
 * reference to the jaw, so each must outlive its user.
 */
#include "tools/phantom/upper_jaw.h"

namespace phantom {
namespace {

/// Behind the last molars the ridge goes on as the tuberosity.
constexpr double kTuberosity = 9;
constexpr double kAboveNeck = 1.5;  ///< Of the crest.
constexpr double kGumThickness = 1.5;
/// Over a gap the ridge has shrunk: its crest this much higher, into the maxilla, and its rod this
/// much thinner.
constexpr double kResorbedHeight = 1.2;
constexpr double kResorbedWidth = 0.3;
/// From each end of a gap, along the arch, the ridge shrinks over this length.
constexpr double kGapEdge = 4;
/// A sinus's half height and half width, and where its middle lies across the arch, inside the
/// ridge's slant towards the palate.
constexpr double kSinusHalfHeight = 5.5;
constexpr double kSinusHalfWidth = 3.8;
constexpr double kSinusOutward = -2;

}  // namespace

UpperJaw::UpperJaw(std::vector<const ToothBody*> teeth, std::span<const int> missing, bool sinus)
    : m_archTeeth(std::move(teeth)) {
  for (const ToothBody* tooth : m_archTeeth) {
    if (std::ranges::find(missing, tooth->fdi()) == missing.end()) m_teeth.push_back(tooth);
  }
  std::vector<Vec3> necks;
  for (const ToothBody* tooth : m_archTeeth) {
    const Vec3 neck = toVec(tooth->landmarks().neck);
    necks.emplace_back(neck.x(), neck.y(), neck.z() + kAboveNeck);
  }
  const auto extended = [](const Vec3& end, const Vec3& before) {
    Vec3 away = end - before;
    away.z() = 0;
    return Vec3(end + kTuberosity * away.normalized());
  };
  necks.insert(necks.begin(), extended(necks[0], necks[1]));
  necks.push_back(extended(necks.back(), necks[necks.size() - 2]));
  m_arch = cutCorners(std::move(necks));
  // Measured in the plane, as in place, so a change in the crest's height adds no length.
  m_lengths = {0};
  for (std::size_t i = 1; i < m_arch.size(); ++i)
    m_lengths.push_back(m_lengths.back() + (m_arch[i] - m_arch[i - 1]).head<2>().norm());
  // The midline is where the arch crosses x = 0 from the patient's right to the left: between x =
  // -1 at 60 mm and x = 3 at 64 mm it is 61 mm.
  for (std::size_t i = 1; i < m_arch.size(); ++i) {
    if (m_arch[i - 1].x() < 0 && m_arch[i].x() >= 0) {
      m_middle = m_lengths[i - 1] + (m_lengths[i] - m_lengths[i - 1]) * -m_arch[i - 1].x() /
                                        (m_arch[i].x() - m_arch[i - 1].x());
    }
  }
  // place needs the arch, its lengths and the middle, so this comes after them. All missing teeth
  // share one span: 16 to 24 and 24 to 34 become 16 to 34.
  for (const ToothBody* tooth : m_archTeeth) {
    if (!isMissing(tooth->fdi())) continue;
    const Point neck = tooth->landmarks().neck;
    const double along = place(neck[0], neck[1]).along;
    const std::array<double, 2> stood{along - tooth->width() / 2, along + tooth->width() / 2};
    m_gap = m_gap ? std::array{std::min((*m_gap)[0], stood[0]), std::max((*m_gap)[1], stood[1])}
                  : stood;
  }
  if (!sinus) return;
  // Searches all of the arch's teeth, since a missing one still marks the sinus's extent; 14, 17,
  // 24 and 27 must be among them.
  const auto along = [&](int fdi) {
    const auto tooth = std::ranges::find(m_archTeeth, fdi, &ToothBody::fdi);
    const Point neck = (*tooth)->landmarks().neck;
    return std::abs(place(neck[0], neck[1]).along);
  };
  m_sinus = {{{along(14), along(17)}, {along(24), along(27)}}};
}

// Both sides' extents are stored as positive lengths, hence the absolute value. The sinus's floor
// sits kSinusFloor above the crest and rises with it over a gap.
double UpperJaw::sinusDistance(const UpperPlace& place, double z) const {
  if (!m_sinus) return kFar;
  const auto [from, to] = (*m_sinus)[place.along < 0 ? 0 : 1];
  const Vec3 offset(std::abs(place.along) - (from + to) / 2, place.outward - kSinusOutward,
                    z - (place.crest + kSinusFloor + kSinusHalfHeight));
  return ellipsoid(offset, {(to - from) / 2, kSinusHalfWidth, kSinusHalfHeight});
}

bool UpperJaw::isMissing(int fdi) const {
  return std::ranges::none_of(m_teeth,
                              [fdi](const ToothBody* tooth) { return tooth->fdi() == fdi; });
}

// Rises over the first 4 mm of the gap and falls over the last 4, so a gap less than 8 mm wide
// never reaches 1.
double UpperJaw::gapShare(double along) const {
  if (!m_gap) return 0;
  const auto [from, to] = *m_gap;
  return ramp(from, from + kGapEdge, along) * ramp(to, to - kGapEdge, along);
}

UpperPlace UpperJaw::place(double x, double y) const {
  const Vec2 p(x, y);
  double nearest = kFar * kFar;
  UpperPlace result;
  for (std::size_t i = 0; i + 1 < m_arch.size(); ++i) {
    const Vec2 a = m_arch[i].head<2>(), b = m_arch[i + 1].head<2>();
    const Vec2 d = b - a;
    const double t = std::clamp((p - a).dot(d) / d.squaredNorm(), 0.0, 1.0);
    const Vec2 foot = a + t * d;
    const double squared = (p - foot).squaredNorm();
    if (squared >= nearest) continue;
    nearest = squared;
    const Vec2 unit = d.normalized();
    result.along = m_lengths[i] + t * d.norm() - m_middle;
    // The arch's direction turned a quarter clockwise: at the front it runs along +x, so outward
    // is -y.
    result.outward = (p - foot).dot(Vec2(unit.y(), -unit.x()));
    result.crest = mix(m_arch[i].z(), m_arch[i + 1].z(), t);
  }
  const auto past = [&](std::size_t end, std::size_t before) {
    return (p - m_arch[end].head<2>()).dot((m_arch[end] - m_arch[before]).head<2>().normalized());
  };
  result.beyond = std::max(past(0, 1), past(m_arch.size() - 1, m_arch.size() - 2));
  result.gap = gapShare(result.along);
  result.crest += kResorbedHeight * result.gap;
  return result;
}

Vec3 UpperJaw::distal(double along) const {
  const double length = along + m_middle;
  std::size_t i = 0;
  while (i + 2 < m_arch.size() && m_lengths[i + 1] < length) ++i;
  Vec3 d = m_arch[i + 1] - m_arch[i];
  d.z() = 0;
  d.normalize();
  // The arch runs from right to left, so on the right its direction points to the midline and has
  // to be turned round.
  return along < 0 ? Vec3(-d) : d;
}

double UpperJaw::bodyDistance(const UpperPlace& place, double z) const {
  const double crest = place.crest;
  // Thins the rod and lowers its end by the same amount, so the end's lowest point stays 0.2 below
  // the crest: 4 - 4.2, or 3.7 - 3.9 in a full gap.
  const double thinner = kResorbedWidth * place.gap;
  const double ridge = taperedRod(Vec2(place.outward, z), Vec2(0.3, crest + 4 - thinner),
                                  Vec2(-2.5, crest + 15), 4.2 - thinner, 7);
  // The palate vaults up from the ridge towards the midline.
  const double vault = crest + 10 + 4 * ramp(-4, -16, place.outward);
  const double palate = smoothMax(std::abs(z - vault) - 1.4, place.outward + 3, 2);
  const double body = smoothMin(ridge, palate, 4);
  return smoothMax(smoothMax(body, place.beyond, 3), z - crest - 21, 3);
}

UpperColumn::UpperColumn(const UpperJaw& jaw, double x, double y)
    : m_jaw(jaw), m_position(x, y), m_place(jaw.place(x, y)) {
  for (const ToothBody* tooth : jaw.teeth()) {
    if (!tooth->reaches(x, y)) continue;
    m_teeth.push_back(tooth);
    const double aside = std::abs(m_place.along - tooth->along()) / tooth->width();
    // aside is 0 at the tooth's middle and 0.5 at its edge. Each tooth adds at most 0.5, at that
    // edge, so two neighbours make a full papilla of 1 where they meet.
    m_papilla += 0.5 * ramp(0.05, 0.5, aside) * ramp(0.95, 0.5, aside);
  }
}

UpperColumn::Sample UpperColumn::sample(double z) const {
  Sample result{kFar, kFar, kFar, nullptr};
  const double body = m_jaw.bodyDistance(m_place, z);
  double sockets = kFar;
  for (const ToothBody* tooth : m_teeth) {
    const double distance = tooth->distance({m_position.x(), m_position.y(), z});
    // Has to come before the blend, which would already include this tooth.
    if (distance < result.tooth) result.nearestTooth = tooth;
    result.tooth = smoothMin(result.tooth, distance, 0.2);
    sockets = smoothMin(sockets, distance, 2.5);
  }
  const double crest = m_place.crest;
  // A wall of about 0.6 mm around the roots, ending near the crest, or up to 0.7 mm lower between
  // teeth. The roots are not cut out of the bone, so a point can be inside both.
  const double socketWalls = smoothMax(sockets - 0.6, crest - z - 0.7 * m_papilla, 1.5);
  // The sinus is no bone, but the gums and the scanned surface know nothing of it.
  result.bone = std::max(smoothMin(body, socketWalls, 1.5), -sinusDistance(z));
  // The gum reaches about 2.8 mm below the crest, and 4.8 mm at a full papilla.
  const double collar = smoothMax(sockets - 0.5, crest - z - 2.8 - 2 * m_papilla, 1.6);
  result.gums = smoothMin(body - kGumThickness, collar, 2);
  return result;
}

}  // namespace phantom
