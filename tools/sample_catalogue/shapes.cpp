#include "tools/sample_catalogue/shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>

namespace sample {
namespace {

// A multiple of twelve, so that both the axes and the corners of a hexagon are among the angles.
constexpr int kSections = 36;

constexpr double kPitch = 0.8;
constexpr double kThreadDepth = 0.32;
constexpr double kNeckLength = 0.8;
constexpr double kTipLength = 0.4;
constexpr double kSocketDepth = 2;
constexpr double kTaperSlope = 0.125;

struct OutlinePoint {
  double radius;
  double z;
  double rank;  ///< Rises along an outline; points of like rank on two outlines get joined.
};

/// Half a section through the axis, with the material to the right of its direction.
using Outline = std::vector<OutlinePoint>;

/// Joins the outlines at equal angles around the axis; `turn` goes from 0 to below 1. They may
/// differ in their number of points, as those of a thread do where it runs out.
CFlatMesh revolve(const std::function<Outline(double turn)>& outlineAt) {
  CFlatMesh solid;
  std::map<std::array<float, 3>, int> indexOf;
  const auto vertex = [&](const OutlinePoint& point, int section) {
    const double angle = 2 * std::numbers::pi * section / kSections;
    const std::array position{static_cast<float>(point.radius * std::cos(angle)),
                              static_cast<float>(point.radius * std::sin(angle)),
                              static_cast<float>(point.z)};
    const auto [entry, isNew] = indexOf.emplace(position, solid.getNumberOfVertices());
    if (isNew) solid.addVertex({position[0], position[1], position[2]});
    return entry->second;
  };

  for (int section = 0; section < kSections; ++section) {
    const int next = (section + 1) % kSections;
    const Outline left = outlineAt(1.0 * section / kSections);
    const Outline right = outlineAt(1.0 * next / kSections);
    for (std::size_t l = 0, r = 0; l + 1 < left.size() || r + 1 < right.size();) {
      const int a = vertex(left[l], section);
      const int c = vertex(right[r], next);
      const bool advanceLeft =
          r + 1 == right.size() || (l + 1 < left.size() && left[l + 1].rank < right[r + 1].rank);
      const int b = advanceLeft ? vertex(left[++l], section) : vertex(right[++r], next);
      if (a != b && b != c && c != a) solid.addPolygon({a, b, c});
    }
  }
  return solid;
}

double hexagonRadius(double apothem, double turn) {
  return apothem / std::cos(std::remainder(6 * turn, 1.0) * std::numbers::pi / 3);
}

struct Screw {
  double radius;
  double apexRadius;
  double length;

  /// Of the apex's taper, which ends at the apex.
  double taperLength() const {
    return std::clamp((radius - apexRadius) / kTaperSlope, 1.0, 0.7 * length);
  }

  /// Of the thread's crests.
  double radiusAt(double depth) const {
    return std::lerp(apexRadius, radius, std::min(1.0, (length - depth) / taperLength()));
  }

  void addThread(Outline& outline, double turn) const {
    // The corners of one tooth: how far along the pitch, and whether at the root.
    constexpr std::pair<double, bool> kTooth[] = {
        {0, false}, {0.15, false}, {0.45, true}, {0.7, true}};
    const double end = length - kTipLength;
    for (int tooth = 0; (tooth - 1) * kPitch < end; ++tooth) {
      for (const auto& [along, atRoot] : kTooth) {
        const double depth = (tooth + along - turn) * kPitch;
        const double room = std::min(depth - kNeckLength, end - depth);
        if (room < 0.01) continue;
        const double cut = atRoot ? kThreadDepth * std::min(1.0, room / 0.5) : 0;
        outline.push_back({radiusAt(depth) - cut, -depth, depth});
      }
    }
  }

  Outline operator()(double turn) const {
    const double socket = hexagonRadius(0.5 * radius, turn);
    Outline outline{{0, -kSocketDepth, -4}, {socket, -kSocketDepth, -3},
                    {socket, 0, -2},        {radius - 0.2, 0, -1},
                    {radius, -0.2, 0},      {radius, -kNeckLength, kNeckLength}};
    addThread(outline, turn);
    const double tip = length - kTipLength;
    outline.insert(outline.end(), {{radiusAt(tip), -tip, tip},
                                   {0.9 * apexRadius, 0.13 - length, length + 1},
                                   {0.65 * apexRadius, -length, length + 2},
                                   {0, -length, length + 3}});
    return outline;
  }
};

Screw checkedScrew(double diameter, double apexDiameter, double length) {
  if (!(diameter >= 2.5 && apexDiameter >= diameter / 2 && apexDiameter <= diameter &&
        length >= 4 && length <= 60)) {
    throw std::invalid_argument(
        "a threaded implant is at least 2.5 wide, 4 to 60 long, and tapers to no less than half");
  }
  return {diameter / 2, apexDiameter / 2, length};
}

}  // namespace

CFlatMesh threadedImplant(double diameter, double apexDiameter, double length) {
  return revolve(checkedScrew(diameter, apexDiameter, length));
}

CFlatMesh cuttingBody(double diameter, double apexDiameter, double length) {
  const Screw screw = checkedScrew(diameter, apexDiameter, length);
  const double tip = length - kTipLength;
  // The crests run straight down to where the taper starts and straight on to the tip: rings a
  // millimetre apart keep the facets of a size that the booleans of the study cut cleanly.
  std::vector<double> depths;
  const double taperStart = std::max(0.0, length - screw.taperLength());
  for (double depth = -kCuttingBodyRise; depth < taperStart; depth += 1) depths.push_back(depth);
  for (double depth = taperStart; depth < tip; depth += 1) depths.push_back(depth);
  depths.push_back(tip);
  return revolve([&](double) {
    Outline outline{{0, kCuttingBodyRise, -kCuttingBodyRise - 1}};
    for (const double depth : depths)
      outline.push_back({screw.radiusAt(std::max(depth, 0.0)), -depth, depth});
    outline.insert(outline.end(), {{0.9 * screw.apexRadius, 0.13 - length, length + 1},
                                   {0.65 * screw.apexRadius, -length, length + 2},
                                   {0, -length, length + 3}});
    return outline;
  });
}

CFlatMesh tube(double innerRadius, double outerRadius, double length) {
  if (!(innerRadius > 0 && outerRadius > innerRadius && length > 0)) {
    throw std::invalid_argument("a tube needs a bore, a wall and a length");
  }
  return revolve([=](double) {
    return Outline{{innerRadius, length, 0},
                   {outerRadius, length, 1},
                   {outerRadius, 0, 2},
                   {innerRadius, 0, 3},
                   {innerRadius, length, 4}};
  });
}

CFlatMesh straightAbutment(double diameter, double height) {
  if (!(diameter > 0 && height > 0))
    throw std::invalid_argument("a post needs a width and a height");
  const double radius = diameter / 2;
  return revolve([=](double) {
    return Outline{{0, height, 0}, {radius, height, 1}, {radius, 0, 2}, {0, 0, 3}};
  });
}

CFlatMesh scanBody(double diameter, double flatDepth, double height) {
  const double radius = diameter / 2;
  if (!(radius > 0 && height > 0 && flatDepth >= 0 && flatDepth < radius)) {
    throw std::invalid_argument("a scan body needs a width, a height and a flat within it");
  }
  const double flat = radius - flatDepth;
  return revolve([=](double turn) {
    // Points of the flat lie on the plane x = flat, so the facets between them do too.
    const double cosine = std::cos(2 * std::numbers::pi * turn);
    const double r = cosine * radius > flat ? flat / cosine : radius;
    return Outline{{0, height, 0}, {r, height, 1}, {r, 0, 2}, {0, 0, 3}};
  });
}

}  // namespace sample
