#include "kernel/mesh/geometry/exact_predicates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Mesh {
namespace {

// Expansion arithmetic: a value is kept as the exact sum of doubles that do not overlap, in order
// of growing magnitude, so that its sign is the sign of the last one. Only the cases that the
// filters in doubles leave open come here: facets in one plane, tens of thousands of them in the
// check of a template, so the components are kept in place rather than on the heap.
class Expansion {
 public:
  // The triple product of differences, the longest that the predicates build, has at most 334.
  static constexpr int kCapacity = 336;

  Expansion() = default;
  Expansion(std::initializer_list<double> values) {
    for (const double value : values) push_back(value);
  }
  Expansion(const Expansion& other) : m_size(other.m_size) {
    std::copy(other.begin(), other.end(), m_values.begin());
  }
  Expansion& operator=(const Expansion& other) {
    m_size = other.m_size;
    std::copy(other.begin(), other.end(), m_values.begin());
    return *this;
  }

  void push_back(double value) { m_values[m_size++] = value; }
  bool empty() const { return m_size == 0; }
  int size() const { return m_size; }
  double back() const { return m_values[m_size - 1]; }
  const double* begin() const { return m_values.data(); }
  const double* end() const { return m_values.data() + m_size; }
  double* begin() { return m_values.data(); }
  double* end() { return m_values.data() + m_size; }

 private:
  int m_size = 0;
  std::array<double, kCapacity> m_values;
};

void twoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  error = (a - aVirtual) + (b - bVirtual);
}

bool isExactDifference(double a, double b) {
  double sum, error;
  twoSum(a, -b, sum, error);
  return error == 0;
}

Expansion grow(const Expansion& e, double b) {
  Expansion h;
  double q = b;
  for (const double component : e) {
    double sum, error;
    twoSum(q, component, sum, error);
    if (error != 0) h.push_back(error);
    q = sum;
  }
  if (q != 0 || h.empty()) h.push_back(q);
  return h;
}

Expansion add(Expansion e, const Expansion& f) {
  for (const double component : f) e = grow(e, component);
  return e;
}

Expansion negated(Expansion e) {
  for (double& component : e) component = -component;
  return e;
}

Expansion scale(const Expansion& e, double b) {
  Expansion h{0.0};
  for (const double component : e) {
    const double product = component * b;
    h = grow(grow(h, std::fma(component, b, -product)), product);
  }
  return h;
}

Expansion multiply(const Expansion& e, const Expansion& f) {
  Expansion h{0.0};
  for (const double component : f) h = add(h, scale(e, component));
  return h;
}

Expansion difference(double a, double b) {
  double sum, error;
  twoSum(a, -b, sum, error);
  return grow(Expansion{error}, sum);
}

int signOf(const Expansion& e) {
  const double last = e.back();
  return (last > 0) - (last < 0);
}

// u × v · w, exactly.
int exactTripleProduct(const Expansion (&u)[3], const Expansion (&v)[3], const Expansion (&w)[3]) {
  Expansion total{0.0};
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const Expansion minor = add(multiply(v[j], w[k]), negated(multiply(v[k], w[j])));
    total = add(total, multiply(u[i], minor));
  }
  return signOf(total);
}

// An exact sum of a few doubles, grown one at a time and kept in place: the components do not
// overlap, grow in magnitude and none is zero, so the sign is the last one's, and none for none.
class ShortSum {
 public:
  static constexpr int kCapacity = 24;

  void grow(double b) {
    double q = b;
    int kept = 0;
    for (int i = 0; i < m_size; ++i) {
      double sum, error;
      twoSum(q, m_values[i], sum, error);
      if (error != 0) m_values[kept++] = error;
      q = sum;
    }
    m_size = kept;
    if (q != 0) m_values[m_size++] = q;
  }
  int sign() const {
    if (m_size == 0) return 0;
    return m_values[m_size - 1] > 0 ? 1 : -1;
  }

 private:
  int m_size = 0;
  double m_values[kCapacity];
};

// The sign of u · (v × w), the doubles taken as they are: each of its six products of three is the
// exact sum of four doubles, two products and their rounding errors found by fused multiply-adds,
// and those 24 are summed exactly. For differences that were exact, the most usual case of all
// where the filter cannot decide: points in one plane.
int exactVolumeSign(const double (&u)[3], const double (&v)[3], const double (&w)[3]) {
  ShortSum total;
  const auto add = [&total](double a, double b, double c) {
    const double ab = a * b, abError = std::fma(a, b, -ab);
    const double high = ab * c, low = abError * c;
    total.grow(std::fma(abError, c, -low));
    total.grow(low);
    total.grow(std::fma(ab, c, -high));
    total.grow(high);
  };
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    add(u[i], v[j], w[k]);
    add(-u[i], v[k], w[j]);
  }
  return total.sign();
}

}  // namespace

int orient3d(const Point3d& a, const Point3d& b, const Point3d& c, const Point3d& d) {
  double u[3], v[3], w[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = b[i] - a[i];
    v[i] = c[i] - a[i];
    w[i] = d[i] - a[i];
  }
  double volume = 0, permanent = 0;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double plus = v[j] * w[k], minus = v[k] * w[j];
    volume += u[i] * (plus - minus);
    permanent += std::abs(u[i]) * (std::abs(plus) + std::abs(minus));
  }
  // Rounding the differences and the products errs by less than 8 ulps of the permanent; far
  // under the smallest normal double the products may have lost digits.
  if (permanent > 1e-250 && std::abs(volume) > 1e-14 * permanent) return volume > 0 ? 1 : -1;
  // Far from a unit's size the products of three differences and their rounding errors leave the
  // range of doubles; scaled by a power of two, the points keep their orientation exactly.
  double largest = 0;
  for (const Point3d* p : {&a, &b, &c, &d}) {
    for (int i = 0; i < 3; ++i) largest = std::max(largest, std::abs((*p)[i]));
  }
  if (std::isfinite(largest) && (largest > 0x1p300 || (largest > 0 && largest < 0x1p-300))) {
    const int power = -std::ilogb(largest);
    std::array<Point3d, 4> scaled{a, b, c, d};
    bool kept = true;
    for (Point3d& p : scaled) {
      for (int i = 0; i < 3; ++i) {
        const double value = std::ldexp(p[i], power);
        kept = kept && std::ldexp(value, -power) == p[i];
        p[i] = value;
      }
    }
    if (kept) return orient3d(scaled[0], scaled[1], scaled[2], scaled[3]);
  }
  // Where each difference is exact, as it is for floats that lie near each other, the products of
  // the differences decide; else their rounding errors take part too.
  bool exact = true;
  for (int i = 0; i < 3; ++i) {
    exact = exact && isExactDifference(b[i], a[i]) && isExactDifference(c[i], a[i]) &&
            isExactDifference(d[i], a[i]);
  }
  if (exact) return exactVolumeSign(u, v, w);
  Expansion eu[3], ev[3], ew[3];
  for (int i = 0; i < 3; ++i) {
    eu[i] = difference(b[i], a[i]);
    ev[i] = difference(c[i], a[i]);
    ew[i] = difference(d[i], a[i]);
  }
  return exactTripleProduct(eu, ev, ew);
}

int orient2d(const Point3d& a, const Point3d& b, const Point3d& c, int axis) {
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  const double left = (b[i] - a[i]) * (c[j] - a[j]);
  const double right = (b[j] - a[j]) * (c[i] - a[i]);
  const double area = left - right;
  if (std::abs(area) > 1e-15 * (std::abs(left) + std::abs(right))) return area > 0 ? 1 : -1;
  const Expansion exact = add(multiply(difference(b[i], a[i]), difference(c[j], a[j])),
                              negated(multiply(difference(b[j], a[j]), difference(c[i], a[i]))));
  return signOf(exact);
}

bool areCollinear(const Point3d& a, const Point3d& b, const Point3d& c) {
  return orient2d(a, b, c, 0) == 0 && orient2d(a, b, c, 1) == 0 && orient2d(a, b, c, 2) == 0;
}

namespace {

// The axis along which the triangle is seen as a triangle, or -1 for one on a line.
int viewingAxis(const Point3d& a, const Point3d& b, const Point3d& c) {
  for (int axis = 0; axis < 3; ++axis) {
    if (orient2d(a, b, c, axis) != 0) return axis;
  }
  return -1;
}

// For points on one line in the plane seen along `axis`: whether `p` lies between `a` and `b`.
bool withinSpan(const Point3d& p, const Point3d& a, const Point3d& b, int axis) {
  for (const int i : {(axis + 1) % 3, (axis + 2) % 3}) {
    if (p[i] < std::min(a[i], b[i]) || p[i] > std::max(a[i], b[i])) return false;
  }
  return true;
}

// Closed segments in the plane seen along `axis`.
bool segmentsMeet2d(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b,
                    int axis) {
  const int pqa = orient2d(p, q, a, axis), pqb = orient2d(p, q, b, axis);
  const int abp = orient2d(a, b, p, axis), abq = orient2d(a, b, q, axis);
  if (pqa * pqb < 0 && abp * abq < 0) return true;
  return (pqa == 0 && withinSpan(a, p, q, axis)) || (pqb == 0 && withinSpan(b, p, q, axis)) ||
         (abp == 0 && withinSpan(p, a, b, axis)) || (abq == 0 && withinSpan(q, a, b, axis));
}

bool insideTriangle2d(const Point3d& p, const Point3d& a, const Point3d& b, const Point3d& c,
                      int axis) {
  const int ab = orient2d(a, b, p, axis), bc = orient2d(b, c, p, axis),
            ca = orient2d(c, a, p, axis);
  return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

}  // namespace

bool segmentMeetsTriangle(const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b,
                          const Point3d& c) {
  const int sideP = orient3d(a, b, c, p), sideQ = orient3d(a, b, c, q);
  if (sideP == sideQ && sideP != 0) return false;
  if (sideP == 0 && sideQ == 0) {
    const int axis = viewingAxis(a, b, c);
    if (axis < 0) return false;
    return insideTriangle2d(p, a, b, c, axis) || insideTriangle2d(q, a, b, c, axis) ||
           segmentsMeet2d(p, q, a, b, axis) || segmentsMeet2d(p, q, b, c, axis) ||
           segmentsMeet2d(p, q, c, a, axis);
  }
  // The segment passes through the plane: the point where it does lies in the triangle if the line
  // passes each side the same way round.
  const int ab = orient3d(p, q, a, b), bc = orient3d(p, q, b, c), ca = orient3d(p, q, c, a);
  return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

namespace {

// The side of points against the plane through a triangle, as `orient3d` of its three corners and
// the point: a point's side costs a dot product where the filter in doubles decides and the full
// predicate where it does not.
class PlaneSides {
 public:
  PlaneSides(const std::array<Point3d, 3>& corners) : m_corners(corners), m_filter(corners) {}

  int of(const Point3d& d) const {
    const int side = m_filter.sideOf(d);
    return side != 0 ? side : orient3d(m_corners[0], m_corners[1], m_corners[2], d);
  }

 private:
  const std::array<Point3d, 3>& m_corners;
  PlaneFilter m_filter;
};

// Two triangles whose orientations are each found once however often the tests below ask: the
// side of each corner against the other's plane, and of each pair of their sides.
class TrianglePair {
 public:
  TrianglePair(const std::array<Point3d, 3>& a, const std::array<Point3d, 3>& b) : m_a(a), m_b(b) {}

  /// `orient3d` of the first's corners and corner k of the second.
  int sideOfSecond(int k) {
    if (!m_planeA) m_planeA.emplace(m_a);
    return cached(m_sidesOfB[k], [&] { return m_planeA->of(m_b[k]); });
  }
  /// `orient3d` of the second's corners and corner k of the first.
  int sideOfFirst(int k) {
    if (!m_planeB) m_planeB.emplace(m_b);
    return cached(m_sidesOfA[k], [&] { return m_planeB->of(m_a[k]); });
  }
  /// `orient3d` of the first's side from corner k to k + 1 and the second's from m to m + 1; the
  /// same as of the second's side and the first's, the pairs swapped.
  int sides(int k, int m) {
    return cached(m_crossed[k][m],
                  [&] { return orient3d(m_a[k], m_a[(k + 1) % 3], m_b[m], m_b[(m + 1) % 3]); });
  }

  /// Whether the first's side from corner k to k + 1, closed, meets the second, closed.
  bool sideOfFirstMeetsSecond(int k) {
    const int next = (k + 1) % 3;
    const int sideP = sideOfFirst(k), sideQ = sideOfFirst(next);
    if (sideP == sideQ && sideP != 0) return false;
    if (sideP == 0 && sideQ == 0) return coplanarSegmentMeets(m_a[k], m_a[next], m_b);
    const int ab = sides(k, 0), bc = sides(k, 1), ca = sides(k, 2);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
  }
  /// Whether the second's side from corner m to m + 1, closed, meets the first, closed.
  bool sideOfSecondMeetsFirst(int m) {
    const int next = (m + 1) % 3;
    const int sideP = sideOfSecond(m), sideQ = sideOfSecond(next);
    if (sideP == sideQ && sideP != 0) return false;
    if (sideP == 0 && sideQ == 0) return coplanarSegmentMeets(m_b[m], m_b[next], m_a);
    const int ab = sides(0, m), bc = sides(1, m), ca = sides(2, m);
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
  }

 private:
  template <class Find>
  static int cached(signed char& slot, Find find) {
    if (slot == kUnknown) slot = static_cast<signed char>(find());
    return slot;
  }
  // A segment in the plane of the triangle.
  static bool coplanarSegmentMeets(const Point3d& p, const Point3d& q,
                                   const std::array<Point3d, 3>& t) {
    const int axis = viewingAxis(t[0], t[1], t[2]);
    if (axis < 0) return false;
    return insideTriangle2d(p, t[0], t[1], t[2], axis) ||
           insideTriangle2d(q, t[0], t[1], t[2], axis) || segmentsMeet2d(p, q, t[0], t[1], axis) ||
           segmentsMeet2d(p, q, t[1], t[2], axis) || segmentsMeet2d(p, q, t[2], t[0], axis);
  }

  static constexpr signed char kUnknown = 2;
  const std::array<Point3d, 3>& m_a;
  const std::array<Point3d, 3>& m_b;
  std::optional<PlaneSides> m_planeA, m_planeB;
  signed char m_sidesOfA[3]{kUnknown, kUnknown, kUnknown};
  signed char m_sidesOfB[3]{kUnknown, kUnknown, kUnknown};
  signed char m_crossed[3][3]{{kUnknown, kUnknown, kUnknown},
                              {kUnknown, kUnknown, kUnknown},
                              {kUnknown, kUnknown, kUnknown}};
};

}  // namespace

bool trianglesMeet(const std::array<Point3d, 3>& first, const std::array<Point3d, 3>& second) {
  TrianglePair pair(first, second);
  const auto allOnOneSide = [](auto sideOf) {
    const int side = sideOf(0);
    return side != 0 && side == sideOf(1) && side == sideOf(2);
  };
  if (allOnOneSide([&](int k) { return pair.sideOfSecond(k); }) ||
      allOnOneSide([&](int k) { return pair.sideOfFirst(k); })) {
    return false;
  }
  // Where two triangles meet, each end of what they share lies on a side of one of them.
  for (int k = 0; k < 3; ++k) {
    if (pair.sideOfFirstMeetsSecond(k) || pair.sideOfSecondMeetsFirst(k)) return true;
  }
  return false;
}

bool trianglesMeetBeyond(const std::array<Point3d, 3>& a, const std::array<Point3d, 3>& b,
                         const std::array<int, 3>& sharedIn) {
  const int shared =
      static_cast<int>(std::ranges::count_if(sharedIn, [](int s) { return s >= 0; }));
  if (shared == 0) return trianglesMeet(a, b);
  if (shared == 3) return true;
  if (shared == 1) {
    // What they share beyond the corner reaches the side across from it in one of them.
    const int k = static_cast<int>(std::ranges::find_if(sharedIn, [](int s) { return s >= 0; }) -
                                   sharedIn.begin());
    const int j = sharedIn[k];
    TrianglePair pair(a, b);
    return pair.sideOfFirstMeetsSecond((k + 1) % 3) || pair.sideOfSecondMeetsFirst((j + 1) % 3);
  }
  // Two triangles on a side overlap only if they lie in one plane, folded onto each other.
  const int own = static_cast<int>(std::ranges::find(sharedIn, -1) - sharedIn.begin());
  const int other = 3 - sharedIn[(own + 1) % 3] - sharedIn[(own + 2) % 3];
  const Point3d& p = a[(own + 1) % 3];
  const Point3d& q = a[(own + 2) % 3];
  if (orient3d(p, q, a[own], b[other]) != 0) return false;
  for (int axis = 0; axis < 3; ++axis) {
    const int side = orient2d(p, q, a[own], axis);
    if (side != 0) return orient2d(p, q, b[other], axis) == side;
  }
  return false;
}

}  // namespace Mesh
