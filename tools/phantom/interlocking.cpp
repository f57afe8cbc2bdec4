#include "tools/phantom/interlocking.h"

#include <Eigen/Geometry>
#include <deque>
#include <limits>
#include <numbers>

#include "tools/phantom/arch.h"

namespace phantom {
namespace {

constexpr double kCell = 0.2;
constexpr double kMargin = 2;
/// The crowns are moved in steps of this much before the contact is looked for more finely.
constexpr double kStep = 0.2;
constexpr double kMostDrop = 10;
/// Closer than this they touch.
constexpr double kTouch = 0.02;
/// Where a crown set down would reach into a neighbour in its own row, it is set down again this
/// much farther from the midline, up to `kMostAlong`.
constexpr double kAlong = 0.05;
constexpr double kMostAlong = 1.5;

bool isUpper(int fdi) { return fdi / 10 <= 2; }
bool isIncisor(int fdi) { return fdi % 10 <= 2; }

struct Body {
  const CrownMesh* mesh;
  DistanceGrid distance;
  Vec3 low, high;
};

Body bodyOf(const CrownMesh& mesh) {
  Body body{&mesh, DistanceGrid(mesh, kCell, kMargin), mesh.points.front(), mesh.points.front()};
  for (const Vec3& p : mesh.points) {
    body.low = body.low.cwiseMin(p);
    body.high = body.high.cwiseMax(p);
  }
  return body;
}

/// A crown where it stands, moved by `shift`.
struct Standing {
  const Body* body;
  Vec3 shift;
};

bool nearInPlane(const Standing& a, const Standing& b) {
  const Vec2 low = (a.body->low + a.shift).head<2>(), high = (a.body->high + a.shift).head<2>();
  const Vec2 otherLow = (b.body->low + b.shift).head<2>(),
             otherHigh = (b.body->high + b.shift).head<2>();
  return (low.array() <= otherHigh.array() + 1).all() &&
         (high.array() >= otherLow.array() - 1).all();
}

/// How far `crowns` stay from `others`: negative where one reaches into another.
double clearance(const std::vector<Standing>& crowns, const std::vector<Standing>& others) {
  double least = kFar;
  for (const Standing& crown : crowns) {
    for (const Standing& other : others) {
      if (!nearInPlane(crown, other)) continue;
      const Vec3 offset = crown.shift - other.shift;
      for (const Vec3& p : crown.body->mesh->points)
        least = std::min(least, other.body->distance.at(p + offset));
      for (const Vec3& p : other.body->mesh->points)
        least = std::min(least, crown.body->distance.at(p - offset));
    }
  }
  return least;
}

/// Where `crown`, moved from `from` along `direction` no farther than `reach`, first touches the
/// lower row, and whether it does.
struct Contact {
  Vec3 shift;
  bool touches = false;
};

Contact moveUntilTouching(const Body& crown, const Vec3& from, const Vec3& direction, double reach,
                          const std::vector<Standing>& lower) {
  const auto touches = [&](const Vec3& shift) {
    return clearance({{&crown, shift}}, lower) < kTouch;
  };
  Vec3 clear = from;
  for (double along = kStep; along <= reach; along += kStep) {
    Vec3 into = from + along * direction;
    if (touches(into)) {
      for (int halving = 0; halving < 14; ++halving) {
        const Vec3 middle = (clear + into) / 2;
        (touches(middle) ? into : clear) = middle;
      }
      return {clear, true};
    }
    clear = into;
  }
  return {clear, false};
}

const Body* antagonistOf(const Body& incisor, const std::vector<Standing>& lower) {
  const int opposite = incisor.mesh->fdi + (incisor.mesh->fdi / 10 == 1 ? 30 : 10);
  for (const Standing& other : lower) {
    if (other.body->mesh->fdi == opposite) return other.body;
  }
  return nullptr;
}

/// How far the edge of `incisor`, moved by `shift`, stands in front of the lip side of the lower
/// incisor `antagonist` at the edge's height, along the arch's outward direction at the edge.
double overjetOf(const Body& incisor, const Vec3& shift, const Body& antagonist) {
  Vec3 edge = incisor.mesh->points.front();
  for (const Vec3& p : incisor.mesh->points) {
    if (p.z() < edge.z()) edge = p;
  }
  edge += shift;
  const Vec3 outward = archFrame(toArch(edge.x(), edge.y()).along).outward;
  double labial = -kFar;
  for (const Vec3& p : antagonist.mesh->points) {
    if (std::abs(p.z() - edge.z()) < 0.5) labial = std::max(labial, p.dot(outward));
  }
  return edge.dot(outward) - labial;
}

/// At the height that gives the overbite below the lower incisors' edges, moved from in front of
/// them back until it touches them or stands `kOverjet` in front of its antagonist, whichever
/// comes first: where the incisors are thin at the edge, they stand clear of each other.
constexpr double kOverjet = 2.5;
constexpr double kMostOverjet = 3;

Vec3 overLowerIncisors(const Body& incisor, const Vec3& from, const std::vector<Standing>& lower,
                       double overbite) {
  double edges = -kFar;
  for (const Standing& other : lower) {
    if (isIncisor(other.body->mesh->fdi)) edges = std::max(edges, other.body->high.z());
  }
  const Body* antagonist = antagonistOf(incisor, lower);
  const Vec3 middle = (incisor.low + incisor.high) / 2;
  const Vec3 outward = archFrame(toArch(middle.x(), middle.y()).along).outward;
  constexpr double kFromAhead = 6;
  const Vec3 ahead = from + kFromAhead * outward + Vec3(0, 0, edges - overbite - incisor.low.z());
  double reach = 2 * kFromAhead;
  if (antagonist) {
    // The overjet shrinks as fast as the incisor moves back, but for the arch's turn between
    // its middle and its edge.
    const double before = overjetOf(incisor, ahead, *antagonist);
    const double after = overjetOf(incisor, ahead - outward, *antagonist);
    if (before - after > 0.5) reach = std::min(reach, (before - kOverjet) / (before - after));
  }
  return moveUntilTouching(incisor, ahead, -outward, reach, lower).shift;
}

/// An incisor over the lower ones as above, tipped back about its edge where it would stand too
/// far in front; the tipped crowns' bodies are kept in `tipped`.
std::pair<CrownMove, const Body*> seatIncisor(const Body& incisor, const Vec3& from,
                                              const std::vector<Standing>& lower, double overbite,
                                              std::deque<CrownMesh>& meshes,
                                              std::deque<Body>& tipped) {
  Vec3 edge = incisor.mesh->points.front();
  for (const Vec3& p : incisor.mesh->points) {
    if (p.z() < edge.z()) edge = p;
  }
  const Vec3 middle = (incisor.low + incisor.high) / 2;
  const Vec3 distal = archFrame(toArch(middle.x(), middle.y()).along).distal;
  // The central ones: a lateral one may meet the lower canine first, and tipping would not help.
  const Body* antagonist = incisor.mesh->fdi % 10 == 1 ? antagonistOf(incisor, lower) : nullptr;
  constexpr double kTipStep = 2, kMostTip = 20;
  CrownMove move{.pivot = edge, .shift = overLowerIncisors(incisor, from, lower, overbite)};
  const Body* body = &incisor;
  for (double tip = kTipStep; antagonist && tip <= kMostTip; tip += kTipStep) {
    if (overjetOf(*body, move.shift, *antagonist) <= kMostOverjet) break;
    // Its neck towards the lip, so that its edge comes back towards the tongue: the axis is the
    // arch's direction on the patient's left, and its opposite on the right.
    const double sign = incisor.mesh->fdi / 10 == 2 ? 1 : -1;
    CrownMove turned{
        .turn = Eigen::AngleAxisd(sign * tip * std::numbers::pi / 180, distal).toRotationMatrix(),
        .pivot = edge};
    CrownMesh mesh = *incisor.mesh;
    for (Vec3& p : mesh.points) p = turned.apply(p);
    meshes.push_back(std::move(mesh));
    tipped.push_back(bodyOf(meshes.back()));
    body = &tipped.back();
    turned.shift = overLowerIncisors(*body, from, lower, overbite);
    move = turned;
  }
  return {move, body};
}

/// Let down from `from`, and from high enough over it to start clear, until it touches.
Vec3 letDown(const Body& crown, const Vec3& from, const std::vector<Standing>& lower) {
  constexpr double kLift = 3;
  return moveUntilTouching(crown, from + Vec3(0, 0, kLift), {0, 0, -1}, kMostDrop + kLift, lower)
      .shift;
}

}  // namespace

std::vector<CrownMove> seatUpperCrowns(const std::vector<CrownMesh>& crowns, double overbite) {
  std::vector<Body> bodies(crowns.size(), bodyOf(crowns.front()));
  forEachIndex(static_cast<int>(crowns.size()), [&](int i) { bodies[i] = bodyOf(crowns[i]); });
  std::vector<Standing> lower;
  for (const Body& body : bodies) {
    if (!isUpper(body.mesh->fdi)) lower.push_back({&body, Vec3::Zero()});
  }
  std::vector<CrownMove> moves(crowns.size());
  std::deque<CrownMesh> tippedMeshes;
  std::deque<Body> tipped;
  // From the midline back, each set down beside the crowns in front of it: where it would reach
  // into one of them, it is set down again a little farther from the midline.
  std::vector<Standing> own;
  for (int position = 1; position <= 7; ++position) {
    for (const int quadrant : {1, 2}) {
      const Body& body = *std::ranges::find(bodies, 10 * quadrant + position,
                                            [](const Body& b) { return b.mesh->fdi; });
      const Vec3 middle = (body.low + body.high) / 2;
      const Vec3 distal = archFrame(toArch(middle.x(), middle.y()).along).distal;
      CrownMove move;
      const Body* standing = &body;
      for (double along = 0; along <= kMostAlong; along += kAlong) {
        if (isIncisor(body.mesh->fdi)) {
          std::tie(move, standing) =
              seatIncisor(body, along * distal, lower, overbite, tippedMeshes, tipped);
        } else {
          move = {.shift = letDown(body, along * distal, lower)};
        }
        if (clearance({{standing, move.shift}}, own) >= 0) break;
      }
      own.push_back({standing, move.shift});
      moves[body.mesh - crowns.data()] = move;
    }
  }
  return moves;
}

Truth::Parting partingOf(const std::vector<const CrownMesh*>& crowns, double step) {
  Vec3 low = Vec3::Constant(kFar * 10), high = -low;
  for (const CrownMesh* crown : crowns) {
    for (const Vec3& p : crown->points) {
      low = low.cwiseMin(p);
      high = high.cwiseMax(p);
    }
  }
  Truth::Parting parting;
  parting.x = std::floor(low.x() / step) * step;
  parting.y = std::floor(low.y() / step) * step;
  parting.step = step;
  parting.size = {static_cast<int>((high.x() - parting.x) / step) + 2,
                  static_cast<int>((high.y() - parting.y) / step) + 2};
  const auto columns = static_cast<std::size_t>(parting.size[0] * parting.size[1]);
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  parting.lowerTop.assign(columns, kNone);
  parting.upperBottom.assign(columns, kNone);
  // Each triangle is laid on the columns that pass through it.
  for (const CrownMesh* crown : crowns) {
    std::vector<double>& row = isUpper(crown->fdi) ? parting.upperBottom : parting.lowerTop;
    for (const auto& triangle : crown->triangles) {
      const Vec3 &a = crown->points[triangle[0]], &b = crown->points[triangle[1]],
                 &c = crown->points[triangle[2]];
      const double area = (b - a).head<2>().x() * (c - a).head<2>().y() -
                          (b - a).head<2>().y() * (c - a).head<2>().x();
      if (std::abs(area) < 1e-12) continue;
      const Vec3 least = a.cwiseMin(b).cwiseMin(c), most = a.cwiseMax(b).cwiseMax(c);
      for (int j = std::max(0, static_cast<int>(std::ceil((least.y() - parting.y) / step)));
           j < parting.size[1] && parting.y + j * step <= most.y(); ++j) {
        for (int i = std::max(0, static_cast<int>(std::ceil((least.x() - parting.x) / step)));
             i < parting.size[0] && parting.x + i * step <= most.x(); ++i) {
          const Vec2 p(parting.x + i * step, parting.y + j * step);
          const auto cross = [&](const Vec3& from, const Vec3& to) {
            return (to.x() - from.x()) * (p.y() - from.y()) -
                   (to.y() - from.y()) * (p.x() - from.x());
          };
          const double wa = cross(b, c) / area, wb = cross(c, a) / area, wc = cross(a, b) / area;
          if (wa < 0 || wb < 0 || wc < 0) continue;
          const double z = wa * a.z() + wb * b.z() + wc * c.z();
          double& kept = row[static_cast<std::size_t>(j * parting.size[0] + i)];
          if (std::isnan(kept)) kept = z;
          kept = isUpper(crown->fdi) ? std::min(kept, z) : std::max(kept, z);
        }
      }
    }
  }
  return parting;
}

}  // namespace phantom
