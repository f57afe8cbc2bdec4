#include "anatomy/nerves/canal_bridge.h"

#include <vtkImageData.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

#include "anatomy/nerves/canal_centring.h"
#include "kernel/base/point_fit.h"

namespace {

// How far behind a point of a path its direction there is taken, in mm.
constexpr double kTangentReach = 2.0;
// A section narrower or wider than most by more than this share is none that the canal's walls
// close.
constexpr double kRadiusTolerance = 0.35;
// How far from either end of the path the sections tell the canal's radius, in mm, and how many
// of them must be closed there.
constexpr double kEndReach = 5.0;
constexpr int kLeastNearEnds = 4;
// How far about a section that walls do not close the ones that they do are not trusted, in mm.
constexpr double kRunMargin = 1.0;

// The direction of the least-squares line through the points from `first` to `last`, pointing on
// from the first to the last. Each point of a centred path lies a little off the canal's axis; a
// line through all of them within reach is steadier than one through two.
Vec3d directionOfRun(const std::vector<Point3d>& path, std::size_t first, std::size_t last) {
  const Vec3d along = path[last] - path[first];
  if (along.length() == 0) return Vec3d(0, 0, 0);
  const auto [low, high] = std::minmax(first, last);
  const Vec3d axis =
      principalAxesOfPoints(std::span(path).subspan(low, high - low + 1)).direction();
  return dot(axis, along) < 0 ? -axis : axis;
}

// The direction in which a path runs at `index`, going on towards `sense`, from the points within
// about `kTangentReach` behind it.
Vec3d directionAt(const std::vector<Point3d>& path, std::size_t index, int sense) {
  std::size_t behind = index;
  while (distanceBetween(path[behind], path[index]) < kTangentReach) {
    if ((sense > 0 && behind == 0) || (sense < 0 && behind + 1 == path.size())) break;
    behind = sense > 0 ? behind - 1 : behind + 1;
  }
  return directionOfRun(path, behind, index);
}

// From the end of one part to the end of the other, each running on as it does there.
std::vector<Point3d> smoothCourse(const Point3d& a, const Vec3d& leaving, const Point3d& b,
                                  const Vec3d& arriving, double step) {
  const double length = distanceBetween(a, b);
  const int count = std::max(2, static_cast<int>(std::ceil(length / step)));
  std::vector<Point3d> course;
  for (int i = 0; i <= count; ++i) {
    const double t = static_cast<double>(i) / count, t2 = t * t, t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2,
                 h11 = t3 - t2;
    course.push_back(Point3d(0, 0, 0) + (a - Point3d(0, 0, 0)) * h00 + leaving * (length * h10) +
                     (b - Point3d(0, 0, 0)) * h01 + arriving * (length * h11));
  }
  return course;
}

double lengthOf(const std::vector<Point3d>& course) {
  double along = 0;
  for (std::size_t k = 0; k + 1 < course.size(); ++k)
    along += distanceBetween(course[k], course[k + 1]);
  return along;
}

double medianOf(std::vector<double> values) {
  std::ranges::nth_element(values, values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2));
  return values[values.size() / 2];
}

// Over more than half of the path the sections may be those of marrow as grey as the lumen, which
// its trabeculae close wider than the canal's walls do, each unlike the next.
std::optional<double> radiusOfCanal(const std::vector<Point3d>& path,
                                    const std::vector<std::optional<double>>& radii) {
  std::vector<double> nearStart, nearEnd, known;
  double along = 0;
  std::vector<double> fromStart(path.size(), 0);
  for (std::size_t i = 1; i < path.size(); ++i)
    fromStart[i] = along += distanceBetween(path[i - 1], path[i]);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!radii[i]) continue;
    known.push_back(*radii[i]);
    if (fromStart[i] < kEndReach)
      nearStart.push_back(*radii[i]);
    else if (along - fromStart[i] < kEndReach)
      nearEnd.push_back(*radii[i]);
  }
  if (known.empty()) return std::nullopt;
  const double most = medianOf(known);
  std::vector<double> nearEnds = nearStart;
  nearEnds.insert(nearEnds.end(), nearEnd.begin(), nearEnd.end());
  if (std::ssize(nearEnds) < kLeastNearEnds) return most;
  const double ends = medianOf(nearEnds);
  if (std::abs(most - ends) <= kRadiusTolerance * ends) return most;
  // Where the canal runs through marrow as grey as its lumen over more than half of the path, most
  // sections are the marrow's; the walls near both clicks, set in the canal, still agree on its
  // radius. Where they do not, the sections near an end may be the marrow's too, as where a click
  // lies at a foramen.
  if (std::ssize(nearStart) >= kLeastNearEnds && std::ssize(nearEnd) >= kLeastNearEnds) {
    const double first = medianOf(nearStart), last = medianOf(nearEnd);
    if (std::abs(first - last) <= kRadiusTolerance * std::min(first, last) / 2) return ends;
  }
  return std::nullopt;
}

double distanceToCourse(const Point3d& point, const std::vector<Point3d>& course) {
  double nearest = std::numeric_limits<double>::max();
  for (std::size_t k = 0; k + 1 < course.size(); ++k) {
    const Vec3d leg = course[k + 1] - course[k];
    const double squared = dot(leg, leg);
    const double s = squared > 0 ? std::clamp(dot(point - course[k], leg) / squared, 0.0, 1.0) : 0;
    nearest = std::min(nearest, distanceBetween(point, course[k] + s * leg));
  }
  return nearest;
}

// The runs of points that walls close, first and last of each.
std::vector<std::pair<std::size_t, std::size_t>> closedRuns(const std::vector<bool>& kept) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i]) continue;
    std::size_t last = i;
    while (last + 1 < kept.size() && kept[last + 1]) ++last;
    runs.emplace_back(i, last);
    i = last;
  }
  return runs;
}

double angleBetween(const Vec3d& a, const Vec3d& b) {
  const double lengths = a.length() * b.length();
  return lengths > 0 ? std::acos(std::clamp(dot(a, b) / lengths, -1.0, 1.0)) : std::numbers::pi;
}

// How far the way across a stretch from `from` to `to`, which go on in those directions, jogs
// aside: the line between them turns from both directions by as much as they turn from each other
// where it bends as the canal does, and by more where it steps aside, as it must to reach a piece
// that lies beside the canal's line.
double jogAcross(const Point3d& from, const Vec3d& leaving, const Point3d& to,
                 const Vec3d& arriving) {
  const Vec3d chord = to - from;
  return angleBetween(leaving, chord) + angleBetween(chord, arriving) -
         angleBetween(leaving, arriving);
}

// How far a canal's way across a gap of its wall may jog aside, or turn, in radians: a bend of the
// canal turns its course gently, and the directions at a gap's sides are steady to a few degrees.
constexpr double kLeastJog = 15 * std::numbers::pi / 180;
constexpr double kLeastTurn = 45 * std::numbers::pi / 180;

// Whether the part of a path that ends at `from` goes on smoothly across the stretch that walls do
// not close into the part that begins at `to`.
bool joinsSmoothly(const std::vector<Point3d>& path, std::size_t from, std::size_t to) {
  const Vec3d leaving = directionAt(path, from, 1), arriving = -directionAt(path, to, -1);
  return jogAcross(path[from], leaving, path[to], arriving) <= kLeastJog &&
         angleBetween(leaving, arriving) <= kLeastTurn;
}

// A canal runs smoothly: a piece that walls close between two stretches that they do not, lying
// off the smooth course that joins the parts beyond both, is no canal but marrow that looks like
// one, such as a space between the trabeculae as grey as the lumen. The courses across the two
// stretches would bend to it, millimetres off the canal, and nothing on them would be named. Where
// the canal bends, its own pieces between gaps lie off that course too; they go on from the parts
// beyond both gaps as the canal does, with neither a step aside nor a sharp turn across either.
void distrustPiecesOffTheCourse(const std::vector<Point3d>& path, std::vector<bool>& kept,
                                double tolerance, double step) {
  for (bool changed = true; changed;) {
    changed = false;
    const auto runs = closedRuns(kept);
    for (std::size_t r = 1; r + 1 < runs.size() && !changed; ++r) {
      const std::size_t from = runs[r - 1].second, to = runs[r + 1].first;
      if (joinsSmoothly(path, from, runs[r].first) && joinsSmoothly(path, runs[r].second, to))
        continue;
      const auto course = smoothCourse(path[from], directionAt(path, from, 1), path[to],
                                       -directionAt(path, to, -1), step);
      for (std::size_t i = runs[r].first; i <= runs[r].second && !changed; ++i) {
        if (distanceToCourse(path[i], course) <= tolerance) continue;
        std::fill(kept.begin() + static_cast<std::ptrdiff_t>(runs[r].first),
                  kept.begin() + static_cast<std::ptrdiff_t>(runs[r].second) + 1, false);
        changed = true;
      }
    }
  }
}

// A path's points with the stretches that could not be told replaced, built from its start.
struct Smoothing {
  const std::vector<Point3d>& path;
  double step;
  std::vector<Point3d> smoothed = {};
  std::vector<StretchOnPath> replaced = {};

  // An end of the path may leave the canal, out of a foramen or towards a click beside it; it
  // stays as found. Within the widest canal's radius of its end that is the way to the point the
  // user set, but an end that wanders farther from it through what no walls close is no canal:
  // it takes the smooth course from the canal's last part to the point, and is named.
  bool wanders(std::size_t first, std::size_t last, const Point3d& end) const {
    return std::any_of(
        path.begin() + static_cast<std::ptrdiff_t>(first),
        path.begin() + static_cast<std::ptrdiff_t>(last) + 1,
        [&end](const Point3d& at) { return distanceBetween(at, end) > kMaxCanalRadius; });
  }

  // From the closed section at `from` on to the end, leaving it as the canal runs there.
  std::vector<Point3d> courseToEnd(std::size_t from, int sense, const Point3d& end) const {
    const Vec3d straight = (end - path[from]).normalized();
    return smoothCourse(path[from], directionAt(path, from, sense), end, straight, step);
  }

  // The points before the first closed section.
  void leaveStart(std::size_t firstClosed) {
    if (firstClosed > 0 && wanders(0, firstClosed, path.front())) {
      std::vector<Point3d> course = courseToEnd(firstClosed, -1, path.front());
      std::ranges::reverse(course);
      smoothed.assign(course.begin(), course.end() - 1);
      // The closed section's point comes next.
      replaced.push_back({{path.front(), path[firstClosed], lengthOf(course)}, 0, smoothed.size()});
    } else {
      smoothed.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(firstClosed));
    }
  }

  // The points after the last closed section, at `last`.
  void reachEnd(std::size_t last) {
    if (wanders(last, path.size() - 1, path.back())) {
      const std::vector<Point3d> course = courseToEnd(last, 1, path.back());
      const std::size_t from = smoothed.size() - 1;
      smoothed.insert(smoothed.end(), course.begin() + 1, course.end());
      replaced.push_back({{path[last], path.back(), lengthOf(course)}, from, smoothed.size() - 1});
    } else {
      smoothed.insert(smoothed.end(), path.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                      path.end());
    }
  }

  // What is guessed is the way across, not the way the path wandered through the marrow: over a
  // long stretch the course is a guess too, but one that keeps to the canal's own line, where the
  // search may have found its way round the marrow through the bone, millimetres off. The point at
  // `from` is the last one kept, and the one at `to` comes next.
  void bridge(std::size_t from, std::size_t to) {
    const auto course = smoothCourse(path[from], directionAt(path, from, 1), path[to],
                                     -directionAt(path, to, -1), step);
    const std::size_t start = smoothed.size() - 1;
    smoothed.insert(smoothed.end(), course.begin() + 1, course.end() - 1);
    if (distanceBetween(path[from], path[to]) >= 1.0)
      replaced.push_back({{path[from], path[to], lengthOf(course)}, start, smoothed.size()});
  }
};

}  // namespace

std::optional<double> canalRadius(vtkImageData* image, const std::vector<Point3d>& path,
                                  const Interval& lumen) {
  return radiusOfCanal(path, sectionRadii(image, path, lumen));
}

// On the way into a stretch where the lumen fades into the marrow, the sections are closed but
// lopsided, and within it the marrow's darker spots close some that are too narrow or too wide.
std::vector<bool> reliableSections(vtkImageData* image, const std::vector<Point3d>& path,
                                   const Interval& lumen) {
  const auto radii = sectionRadii(image, path, lumen);
  std::vector<bool> reliable(path.size(), false);
  const auto usual = radiusOfCanal(path, radii);
  if (!usual) return reliable;
  for (std::size_t i = 0; i < path.size(); ++i)
    reliable[i] = radii[i] && std::abs(*radii[i] - *usual) <= kRadiusTolerance * *usual;
  const double* spacing = image->GetSpacing();
  const double voxel = std::max({spacing[0], spacing[1], spacing[2]});
  // In coarse voxels the lumen fades into the marrow over two voxels, and those sections are
  // lopsided too.
  const double margin = std::max(kRunMargin, 2 * voxel);
  std::vector<bool> kept = reliable;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (reliable[i]) continue;
    for (std::size_t k = 0; k < path.size(); ++k) {
      if (distanceBetween(path[k], path[i]) < margin) kept[k] = false;
    }
  }
  // Nor a short stretch between two that they do not close: a voxel or two of it may be closed by
  // chance, and a piece of the bone between two gaps of the wall looks walled, its sections as wide
  // as the canal's. The courses across the gaps would bend to it, millimetres off the canal. A
  // piece with told parts beyond both of its sides is judged by the course that joins those too
  // (`distrustPiecesOffTheCourse`), and by the length that walls close, margins and all, if it
  // keeps three voxels of it: in coarse voxels the lopsided sections about a gap span a millimetre
  // and more, and the canal's own piece between two gaps 6 mm apart kept less than 3 mm of its
  // length. It was dropped, the guesses across the gaps and it made more than half of the path,
  // and the whole path was named.
  const double shortest = std::max(kMaxCanalRadius, 3 * voxel);
  const std::vector<bool> marked = kept;
  const auto toldOnBothSides = [&marked](std::size_t first, std::size_t last) {
    const auto at = [&marked](std::size_t i) {
      return marked.begin() + static_cast<std::ptrdiff_t>(i);
    };
    return std::find(marked.begin(), at(first), true) != at(first) &&
           std::find(at(last + 1), marked.end(), true) != marked.end();
  };
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (!kept[i] || kept[i - 1]) continue;
    std::size_t end = i;
    while (end + 1 < path.size() && kept[end + 1]) ++end;
    std::size_t first = i, last = end;
    if (end + 1 < path.size() && toldOnBothSides(i, end)) {
      while (first > 0 && reliable[first - 1]) --first;
      while (last + 1 < path.size() && reliable[last + 1]) ++last;
    }
    if (end + 1 < path.size() && (distanceBetween(path[i], path[end]) < 3 * voxel ||
                                  distanceBetween(path[first], path[last]) < shortest))
      std::fill(kept.begin() + static_cast<std::ptrdiff_t>(i),
                kept.begin() + static_cast<std::ptrdiff_t>(end) + 1, false);
    i = end;
  }
  distrustPiecesOffTheCourse(path, kept, std::max(*usual, 2 * voxel),
                             std::min({spacing[0], spacing[1], spacing[2]}));
  return kept;
}

std::vector<StretchOnPath> smoothOverOpenStretches(vtkImageData* image, std::vector<Point3d>& path,
                                                   const Interval& lumen) {
  const std::vector<bool> closed = reliableSections(image, path, lumen);
  if (path.size() < 3 || std::ranges::count(closed, true) < 2) return {};
  const double* spacing = image->GetSpacing();
  Smoothing smoothing{path, std::min({spacing[0], spacing[1], spacing[2]})};
  const auto firstClosed =
      static_cast<std::size_t>(std::ranges::find(closed, true) - closed.begin());
  smoothing.leaveStart(firstClosed);
  std::size_t i = firstClosed;
  while (i < path.size()) {
    smoothing.smoothed.push_back(path[i]);
    // A run of open sections after a closed one, and the closed one after it.
    std::size_t next = i + 1;
    if (!closed[i] || next >= path.size() || closed[next]) {
      ++i;
      continue;
    }
    while (next < path.size() && !closed[next]) ++next;
    if (next == path.size()) {
      smoothing.reachEnd(i);
      break;
    }
    smoothing.bridge(i, next);
    i = next;
  }
  path = std::move(smoothing.smoothed);
  return std::move(smoothing.replaced);
}

std::vector<UncertainStretch> stretchesBetween(const std::vector<Point3d>& path, std::size_t first,
                                               std::size_t last, const Point3d& head,
                                               const Point3d& tail,
                                               const std::vector<StretchOnPath>& named) {
  const std::size_t size = path.size();
  std::vector<UncertainStretch> kept;
  if (first > last || last >= size) {
    for (const StretchOnPath& placed : named) kept.push_back(placed.stretch);
    return kept;
  }
  // The path as cut: its point at each cut is the user's.
  const auto at = [&](std::size_t i) -> const Point3d& {
    return i == first ? head : i == last ? tail : path[i];
  };
  for (const auto& [stretch, a, b] : named) {
    // One placed off the path is named as it stands: a warning is never dropped on a guess.
    if ((a >= first && b <= last && a != first && b != last) || a >= b || b >= size) {
      kept.push_back(stretch);
      continue;
    }
    const std::size_t begin = std::max(a, first), end = std::min(b, last);
    if (begin >= end) continue;
    UncertainStretch cut{at(begin), at(end), 0.0};
    for (std::size_t i = begin; i < end; ++i) cut.length += distanceBetween(at(i), at(i + 1));
    if (cut.length >= 1.0 || (a >= first && b <= last)) kept.push_back(cut);
  }
  return kept;
}
