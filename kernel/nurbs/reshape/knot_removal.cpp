#include "kernel/nurbs/reshape/knot_removal.h"

#include <optional>

namespace iTorv {
namespace {

// Removing one copy of the knot whose last index is r replaces the control points first ... last by
// one fewer. Inserting it again would give P[i] = alpha(i) Q[i] + (1 - alpha(i)) Q[i-1]: one
// equation too many, which is the test.
class CopyRemoval {
 public:
  CopyRemoval(const NurbsSurf& surface, int dir, int r)
      : m_surface(surface),
        m_knots(surface.knotsOf(dir)),
        m_dir(dir),
        m_value(m_knots[r]),
        m_first(r - m_knots.degree()),
        m_last(r - m_knots.getMultiplicity(r)) {}

  // Q[first-1] ... Q[last] of one row, unless that moves it by more than the tolerance.
  std::optional<std::vector<HomPoint>> solve(int line, double tolerance) const {
    const auto p = [&](int i) { return m_surface.ctrlPtAlong(m_dir, i, line); };
    std::vector<HomPoint> points(m_last - m_first + 2);
    const auto q = [&](int i) -> HomPoint& { return points[i - m_first + 1]; };
    const auto fromLeft = [&](int i) { return q(i - 1) + (p(i) - q(i - 1)) / alpha(i); };
    q(m_first - 1) = p(m_first - 1);
    q(m_last) = p(m_last + 1);

    // From both ends, since each recurrence grows its error towards the other.
    const int middle = floorDiv(m_first + m_last, 2);
    for (int i = m_first; i < middle; ++i) q(i) = fromLeft(i);
    for (int j = m_last; j > middle; --j) q(j - 1) = q(j) + (p(j) - q(j)) / (1 - alpha(j));

    const bool meetInAPoint = (m_last - m_first) % 2 == 1;
    const double miss =
        meetInAPoint
            ? distanceBetween(fromLeft(middle), q(middle))
            : distanceBetween(p(middle), interpolatePoint(alpha(middle), q(middle - 1), q(middle)));
    if (!(miss <= tolerance)) return std::nullopt;
    return points;
  }

  // Control point i of the row afterwards, when there are `count`.
  HomPoint pointAfter(int i, int count, int line, const std::vector<HomPoint>& solved) const {
    if (m_knots.isCyclic()) i = m_first + wrapIndex(i - m_first, count);
    if (i >= m_first && i < m_last) return solved[i - m_first + 1];
    return m_surface.ctrlPtAlong(m_dir, i < m_first ? i : i + 1, line);
  }

 private:
  double alpha(int i) const {
    return (m_value - m_knots[i]) / (m_knots[i + m_knots.degree() + 1] - m_knots[i]);
  }

  const NurbsSurf& m_surface;
  const knots& m_knots;
  int m_dir;
  double m_value;
  int m_first;
  int m_last;
};

// The last index of the copies that `knots::removeKnot` takes from: for a seam, those at the start
// of the period while there are several.
int indexToRemove(const knots& k, double x) {
  if (k.isCyclic() && (x == k.start() || x == k.end())) {
    x = k[k.degree() + 1] == k.start() ? k.start() : k.end();
  }
  return k.lastIndexOfKnot(k.nearestKnotIndex(x));
}

enum class Outcome { Removed, Needed, RowsDisagree };

Outcome removeOneCopy(NurbsSurf& surface, int dir, double x, double tolerance) {
  const knots& present = surface.knotsOf(dir);
  // In a shorter period the points that change would overlap their own repetition.
  if (present.isCyclic() && present.getNumCtrlPts() < present.degree() + 2) return Outcome::Needed;

  const CopyRemoval removal(surface, dir, indexToRemove(present, x));
  std::vector<std::vector<HomPoint>> rows;
  for (int line = 0; line < surface.lineCount(dir); ++line) {
    if (auto row = removal.solve(line, tolerance)) rows.push_back(std::move(*row));
  }
  if (rows.empty()) return Outcome::Needed;
  if (std::ssize(rows) < surface.lineCount(dir)) return Outcome::RowsDisagree;

  knots coarser = present;
  if (coarser.removeKnot(coarser.findKnot(x), 1) == 0 || !coarser.healthy()) return Outcome::Needed;
  const int count = coarser.getNumCtrlPts();
  surface.rebuild(dir, std::move(coarser),
                  [&](int i, int line) { return removal.pointAfter(i, count, line, rows[line]); });
  return Outcome::Removed;
}

int removeCopies(NurbsSurf& surface, int dir, double x, int count, double tolerance) {
  const knots& k = surface.knotsOf(dir);
  if (!k.isCyclic() && !(x > k.start() && x < k.end())) return 0;
  count = std::min(count, k.getMultiplicityOf(x));
  if (count <= 0) return 0;

  std::optional<NurbsSurf> before;
  if (count > 1 && surface.lineCount(dir) > 1) before.emplace(surface);
  for (int removed = 0; removed < count; ++removed) {
    const Outcome outcome = removeOneCopy(surface, dir, x, tolerance);
    if (outcome == Outcome::Needed) return removed;
    if (outcome == Outcome::RowsDisagree) {
      if (removed > 0) surface.setNet(before->uKnots(), before->vKnots(), before->ctrlNet());
      return 0;
    }
  }
  return count;
}

int simplifyDirection(NurbsSurf& surface, int dir, double tolerance, CProgress* progress) {
  const knots& k = surface.knotsOf(dir);
  if (!surface.healthy() || k.degree() == 0) return 0;
  const CProgressFeature reporter{progress};
  const Vector values = k.getDistinctKnots();
  int removed = 0;
  for (int i = 1; i < values.size() - (k.isCyclic() ? 0 : 1) && reporter.stepProgress(); ++i) {
    removed += removeCopies(surface, dir, values[i], k.degree(), tolerance);
  }
  return removed;
}

}  // namespace

int removeKnotAtIndex(NurbsSurf& surface, int index, int count, double tolerance, int dir) {
  const knots& k = surface.knotsOf(dir);
  if (!surface.healthy() || index <= k.degree() || index > k.lastIndex()) return 0;
  return removeCopies(surface, dir, k[index], count, tolerance);
}

int simplifyU(NurbsSurf& surface, double tolerance, CProgress* progress) {
  return simplifyDirection(surface, kDirU, tolerance, progress);
}

int simplify(NurbsSurf& surface, double tolerance, CProgress* progress) {
  if (progress) {
    progress->setText("simplify");
    progress->setRange(1, surface.getNumCtrlPtsU() + surface.getNumCtrlPtsV() -
                              surface.getDegreeU() - surface.getDegreeV());
  }
  const int removedInU = simplifyDirection(surface, kDirU, tolerance, progress);
  return removedInU + simplifyDirection(surface, kDirV, tolerance, progress);
}

}  // namespace iTorv
