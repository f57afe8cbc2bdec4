#include "kernel/boolean/repair/fine_facet_removal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// How far, in shortest allowed sides, the end of a short side that cannot collapse moves away.
constexpr std::array kStretches{2.0, 4.0};
// A corner lifted off a cap's long side stands so high that its least corner is this many times
// the least allowed, or twice that: rounding far from the origin moves a corner of a sliver by a
// share of that.
constexpr std::array kLifts{1.5, 3.0};
// A lift moves the surface square to itself by all its length, and whether the cap that it takes
// out comes about at all is rounding's: where a strip of needles collapses one way a cap is left,
// the other way none. On a cap some millimetres long the lift would be several micrometres, as far
// as one placement of the same design may stand from another; there the cap is left to the wider
// changes, which move the surface along itself.
constexpr double kMostLifted = 0.002;

}  // namespace

// `from` joins `to`, which then lies at `at`, where `canCollapse` allows it.
FineFacetRemoval::Change FineFacetRemoval::collapseOf(int from, int to, const Point3f& at) const {
  Change change;
  change.moved = to;
  change.to = at;
  std::vector<int> both = star(from);
  for (const int t : star(to)) {
    if (std::ranges::find(both, t) == both.end()) both.push_back(t);
  }
  for (const int t : both) {
    change.gone.push_back(t);
    Triangle c = m_triangles[t];
    const bool hasFrom = std::ranges::find(c, from) != c.end();
    if (hasFrom && std::ranges::find(c, to) != c.end()) continue;
    std::ranges::replace(c, from, to);
    change.added.push_back(c);
    change.replaces.push_back(t);
  }
  return change;
}

// The shortest side of a fine triangle goes: one end joins the other, or both meet half way,
// whichever leaves the better triangles and is sound. Where the two ends share a third
// neighbour because a corner beside the side has three triangles only, that corner goes first.
bool FineFacetRemoval::collapseShortest(int t, const Shape& shape) {
  const int k = static_cast<int>(std::ranges::min_element(shape.sides) - shape.sides.begin());
  const Triangle c = m_triangles[t];
  const int a = c[k], b = c[(k + 1) % 3];
  if (tryCollapse(a, b)) return true;
  for (const int tip : {c[(k + 2) % 3], opposite(b, a)}) {
    if (tip < 0 || !(removeTip(tip) || (removeTipBeside(tip, a, b) && removeTip(tip)))) continue;
    if (tryCollapse(a, b)) return true;
    // The corner stays gone: one sound triangle holds the place of its three.
    ++m_cornersGone;
  }
  // A third corner joined to both ends keeps the surface from staying manifold: the side from
  // one end to it is flipped away first, and back where the collapse still fails.
  std::vector<int> shared;
  std::ranges::set_intersection(neighbours(a), neighbours(b), std::back_inserter(shared));
  for (const int x : shared) {
    if (x == c[(k + 2) % 3] || x == opposite(b, a)) continue;
    for (const int end : {a, b}) {
      const std::optional<Change> flip = flipOf(end, x);
      if (!flip || !isSound(*flip) || !accepted(*flip)) continue;
      const int first = apply(*flip);
      if (tryCollapse(a, b)) return true;
      undo(*flip, first);
    }
  }
  return false;
}

// A needle whose short side is no shorter than the shortest allowed is fine by its corner
// alone, which stretching the side to a few times that length does not widen. Where a corner
// beside the side lies nearer to both its ends than they lie to each other, as on a sliver cap
// across the side, a collapse either way turns the triangles at that corner over: the corner
// joins the nearer end first, and comes back where the side still cannot collapse.
bool FineFacetRemoval::collapseAfterTheTip(int t, const Shape& shape) {
  const int k = static_cast<int>(std::ranges::min_element(shape.sides) - shape.sides.begin());
  const Triangle c = m_triangles[t];
  const int a = c[k], b = c[(k + 1) % 3];
  const double side = shape.sides[k];
  const auto apart = [&](int one, int other) {
    return (Point3d(m_points[one]) - Point3d(m_points[other])).length();
  };
  for (const int tip : {c[(k + 2) % 3], opposite(b, a)}) {
    if (tip < 0 || apart(tip, a) >= side || apart(tip, b) >= side) continue;
    const int nearer = apart(tip, a) <= apart(tip, b) ? a : b;
    for (const int end : {nearer, nearer == a ? b : a}) {
      if (!canCollapse(tip, end)) continue;
      const Change join = collapseOf(tip, end, m_points[end]);
      if (worstAngle(join) <= 0 || !isSound(join) || !accepted(join)) continue;
      const int first = apply(join);
      if (tryCollapse(a, b)) return true;
      undo(join, first);
    }
  }
  return false;
}

// The side between the two vertices gives way to the one across its two triangles.
std::optional<FineFacetRemoval::Change> FineFacetRemoval::flipOf(int a, int x) const {
  const int one = withSide(a, x), other = withSide(x, a);
  const int p = opposite(a, x), q = opposite(x, a);
  if (one < 0 || other < 0 || p < 0 || q < 0 || p == q) return std::nullopt;
  if (std::ranges::binary_search(neighbours(p), q)) return std::nullopt;
  return Change{{one, other}, {{p, a, q}, {q, x, p}}, {one, other}, -1, {}};
}

bool FineFacetRemoval::tryCollapse(int a, int b) {
  std::optional<Change> change = collapseChosen(a, b);
  if (change) apply(*change);
  return change.has_value();
}

std::optional<FineFacetRemoval::Change> FineFacetRemoval::collapseChosen(int a, int b) const {
  const Point3f middle(0.5 * (Vec3d(Point3d(m_points[a])) + Vec3d(Point3d(m_points[b]))));
  if (!canCollapse(a, b)) return std::nullopt;
  std::vector<std::pair<double, Change>> candidates;
  for (const auto& [from, to, at] :
       {std::tuple{b, a, m_points[a]}, std::tuple{a, b, m_points[b]}, std::tuple{b, a, middle}}) {
    Change change = collapseOf(from, to, at);
    candidates.emplace_back(worstAngle(change), std::move(change));
  }
  std::ranges::sort(candidates, [](const auto& x, const auto& y) { return x.first > y.first; });
  for (auto& [worst, change] : candidates) {
    if (worst > 0 && isSound(change) && accepted(change)) return std::move(change);
  }
  return std::nullopt;
}

// A vertex with three triangles round it gives way to one triangle across its neighbours.
bool FineFacetRemoval::removeTip(int tip) {
  if (!hasClosedFan(tip)) return false;
  const std::vector<int> fan = star(tip);
  if (fan.size() != 3) return false;
  // The fan's triangles run (tip, p, q), (tip, q, r), (tip, r, p).
  const Triangle& first = m_triangles[fan[0]];
  const int at = static_cast<int>(std::ranges::find(first, tip) - first.begin());
  const int p = first[(at + 1) % 3], q = first[(at + 2) % 3];
  const int r = opposite(tip, q);
  if (r < 0 || r == p || r == q || withSide(q, p) < 0) return false;
  // A tetrahedron would leave two triangles back to back.
  if (opposite(q, p) == r) return false;
  Change change;
  change.gone = fan;
  change.added = {{p, q, r}};
  if (!isSound(change) || !accepted(change)) return false;
  apply(change);
  return true;
}

// Where a corner beside the short side from `a` to `b` has four triangles because a neighbour of
// it beyond the side has three, as along a strip of caps, that neighbour goes first: the corner
// then has three. Whether one went; it stays gone, one sound triangle in the place of three.
bool FineFacetRemoval::removeTipBeside(int tip, int a, int b) {
  if (star(tip).size() != 4) return false;
  for (const int other : neighbours(tip)) {
    if (other == a || other == b || star(other).size() != 3) continue;
    if (removeTip(other)) {
      ++m_cornersGone;
      return true;
    }
  }
  return false;
}

std::optional<FineFacetRemoval::Cap> FineFacetRemoval::capOf(int t, const Shape& shape) const {
  const int k = static_cast<int>(std::ranges::max_element(shape.sides) - shape.sides.begin());
  const Triangle& c = m_triangles[t];
  const int a = c[k], b = c[(k + 1) % 3], v = c[(k + 2) % 3];
  const int u = withSide(b, a);
  if (u < 0 || withSide(a, b) != t) return std::nullopt;
  const int w = opposite(b, a);
  if (w < 0 || w == v || std::ranges::binary_search(neighbours(v), w)) return std::nullopt;
  return Cap{t, u, a, b, v, w};
}

// The cap (a, b, v) and (b, a, w) become (a, w, v) and (w, b, v), where that makes the worse of
// the two better. Where w too lies near the long side, the two become needles whose short side
// from v to w then collapses; with `needlesOnly`, as before the cap's own short side has had its
// turn, only where v to w is the needles' short side. Rounding makes a short side a little longer
// than the finest side in one placement and shorter in another: as a cap's, the side from its tip
// to a corner 1.6 mm beyond collapsed and moved the surface 6.8 µm; as a needle's, the short side
// itself collapsed, which moves it by no more than that side.
bool FineFacetRemoval::flipLongest(int t, const Shape& shape, bool needlesOnly) {
  const auto cap = capOf(t, shape);
  if (!cap) return false;
  const auto [t0, u, a, b, v, w] = *cap;
  Change change;
  change.gone = {t, u};
  change.added = {{a, w, v}, {w, b, v}};
  const double before = std::min(shape.leastAngle(), leastAngleOf(m_triangles[u]));
  if (!isSound(change) || !accepted(change)) return false;
  const int first = apply(change);
  if (worstAngle(change) > before) return true;
  const auto length = [this](int x, int y) {
    return (Point3d(m_points[x]) - Point3d(m_points[y])).length();
  };
  const double across = length(v, w);
  const bool needles = across <= std::min({length(a, v), length(b, v), length(a, w), length(b, w)});
  if ((needles || !needlesOnly) && tryCollapse(v, w)) return true;
  undo(change, first);
  return false;
}

// The corner v of the cap (a, b, v) across its long side moves onto that side, and the cap gives
// way to (b, v, w) and (v, a, w) in the place of (b, a, w) beyond it: v moves by the cap's height
// only, where a flip would leave needles because w too lies near the side.
bool FineFacetRemoval::snapOntoLongest(int t, const Shape& shape) {
  const auto cap = capOf(t, shape);
  if (!cap || !hasClosedFan(cap->v)) return false;
  const auto [t0, u, a, b, v, w] = *cap;
  const Vec3d pa{Point3d(m_points[a])};
  const Vec3d side = Point3d(m_points[b]) - Point3d(m_points[a]);
  const double along = std::clamp(
      dot(Point3d(m_points[v]) - Point3d(m_points[a]), side) / dot(side, side), 0.0, 1.0);
  Change change;
  change.moved = v;
  change.to = Point3f(pa + along * side);
  for (const int s : star(v)) {
    change.gone.push_back(s);
    if (s == t) continue;
    change.added.push_back(m_triangles[s]);
    change.replaces.push_back(s);
  }
  change.gone.push_back(u);
  change.added.push_back({b, v, w});
  change.added.push_back({v, a, w});
  change.replaces.insert(change.replaces.end(), {u, u});
  if (worstAngle(change) <= 0 || !isSound(change) || !accepted(change)) return false;
  apply(change);
  return true;
}

// The corner v, whose triangles are `fan`, moved to `to`, where that leaves none of them fine and
// the surface sound: false, and nothing changed, otherwise.
bool FineFacetRemoval::moveLeavingNoFine(int v, const std::vector<int>& fan, const Point3f& to) {
  Change change;
  change.moved = v;
  change.to = to;
  for (const int s : fan) {
    change.gone.push_back(s);
    change.added.push_back(m_triangles[s]);
    change.replaces.push_back(s);
  }
  const bool fine = std::ranges::any_of(change.added, [&](const Triangle& added) {
    const auto p = cornersOf(added, change);
    return isFineTriangle(Point3f(p[0]), Point3f(p[1]), Point3f(p[2]), m_shortest, m_sineOfLeast);
  });
  if (fine || !isSound(change) || !accepted(change)) return false;
  apply(change);
  return true;
}

// Where the corner v of the cap (a, b, v) can neither flip nor snap onto the long side, as where
// the corner beyond that side is joined to v, a fold of two slivers that share the long side, v
// moves off the side square to the cap, until the cap's corners at a and b are no longer fine:
// on a sliver the surface moves by about a micrometre, and by no more than `kMostLifted`.
bool FineFacetRemoval::liftOffLongest(int t, const Shape& shape) {
  if (shape.shortestSide() < m_shortest) return false;
  const int k = static_cast<int>(std::ranges::max_element(shape.sides) - shape.sides.begin());
  const Triangle c = m_triangles[t];
  const int v = c[(k + 2) % 3];
  if (!hasClosedFan(v) || shape.normal.length() <= 0) return false;
  const Point3d a(m_points[c[k]]), b(m_points[c[(k + 1) % 3]]), at(m_points[v]);
  const Vec3d side = b - a;
  const double along = std::clamp(dot(at - a, side) / dot(side, side), 0.0, 1.0);
  const double height = (at - (a + along * side)).length();
  const double farther = std::max(along, 1 - along) * side.length();
  const Vec3d normal = shape.normal.normalized();
  const std::vector<int> fan = star(v);
  for (const double lift : kLifts) {
    const double high = std::tan(lift * m_leastAngle) * farther;
    if (high <= height) continue;
    const double by = std::sqrt(high * high - height * height);
    if (by > kMostLifted) break;
    for (const double way : {1.0, -1.0}) {
      if (moveLeavingNoFine(v, fan, Point3f(at + way * by * normal))) return true;
    }
  }
  return false;
}

// Where no side collapses and the surface stays manifold, as where the short side crosses a slit
// as fine as itself or the corners round it are joined to each other, one end of it moves away
// from the other, along the side or across the surface there, until the side is no longer
// short, where that leaves no fine triangle round the end. With `sideways` it moves within the
// surface, square to the side, instead: where the side is the rim of a fin that is pinched at
// its root, a third corner joined to both ends, moving an end along the side or off the surface
// crosses the fin's other sheet, and along the fin's edge it crosses nothing.
bool FineFacetRemoval::stretchShortest(int t, const Shape& shape, bool sideways) {
  const int k = static_cast<int>(std::ranges::min_element(shape.sides) - shape.sides.begin());
  const Triangle& c = m_triangles[t];
  for (const auto& [from, end] : {std::pair{c[k], c[(k + 1) % 3]}, {c[(k + 1) % 3], c[k]}}) {
    if (!hasClosedFan(end)) continue;
    const std::vector<int> fan = star(end);
    Vec3d normal;
    for (const int s : fan) normal += normalOf(m_triangles[s]);
    const Vec3d along = Point3d(m_points[end]) - Point3d(m_points[from]);
    std::vector<Vec3d> ways;
    if (sideways) {
      const Vec3d across = cross(normal, along);
      if (across.length() > 0) {
        ways.push_back(across.normalized());
        ways.push_back(-across.normalized());
      }
    } else {
      if (along.length() > 0) ways.push_back(along.normalized());
      if (normal.length() > 0) {
        ways.push_back(normal.normalized());
        ways.push_back(-normal.normalized());
      }
    }
    for (const double reach : kStretches) {
      for (const Vec3d& way : ways) {
        if (moveLeavingNoFine(end, fan,
                              Point3f(Point3d(m_points[from]) + reach * m_shortest * way)))
          return true;
      }
    }
  }
  return false;
}
