#include "kernel/boolean/engine/scene.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <thread>

#include "kernel/base/twister_numbers.h"

namespace csg {
namespace {

constexpr std::array<Vec3d, Scene::kAttempts> kShifts{{{0, 0, 0},
                                                       {0, 0, 0},
                                                       {7e-6, -3e-6, 5e-6},
                                                       {-1e-5, 3e-5, 2e-5},
                                                       {5e-5, 4e-5, -7e-5},
                                                       {-9e-5, -1.3e-4, 6e-5}}};

// In grid steps; a float's resolution is at least 2^15 of them.
constexpr int kJitter = 1 << 11;

// Faces that follow each other in an operand's runs lie close together, so the boxes of runs of
// them are small, and only the faces of runs that meet one of the other operand need boxes of their
// own.
constexpr int kRun = kFacesInARun;

Point3f floatPlace(const GridPoint& place) { return Point3f(place.data()); }

// For each run of `of`, the runs of the other operand whose boxes meet its box: those of run r are
// `others[starts[r]]` up to `others[starts[r + 1]]`, in the order of the pairs.
struct MetRuns {
  std::vector<int> starts;
  std::vector<int> others;

  MetRuns(const std::vector<std::pair<int, int>>& pairs, int of, std::size_t runCount)
      : starts(runCount + 1), others(pairs.size()) {
    const auto ownOf = [of](const std::pair<int, int>& pair) {
      return of == 0 ? pair.first : pair.second;
    };
    for (const auto& pair : pairs) ++starts[ownOf(pair) + 1];
    for (std::size_t run = 0; run < runCount; ++run) starts[run + 1] += starts[run];
    std::vector<int> next(starts.begin(), starts.end() - 1);
    for (const auto& pair : pairs) others[next[ownOf(pair)]++] = of == 0 ? pair.second : pair.first;
  }

  std::span<const int> of(int run) const {
    return std::span(others).subspan(starts[run], starts[run + 1] - starts[run]);
  }
};

}  // namespace

Scene::Scene(const Operand& a, const Operand& b, bool growB, int attempt) : m_operands{&a, &b} {
  const double range = std::max(coordinateRange(a.mesh), coordinateRange(b.mesh));
  m_scale = gridScale(range);
  // The clearance covers the shift, or flush faces would part and leave a skin.
  m_clearance = 2 * floatResolution(range) + 1.25 * kShifts[attempt].length();
  for (const int which : {kA, kB}) {
    m_firstPoint[which + 1] =
        m_firstPoint[which] + static_cast<int>(operand(which).mesh.points.size());
    m_firstFace[which + 1] =
        m_firstFace[which] + static_cast<int>(operand(which).mesh.triangles.size());
  }
  // The dice are thrown in the order of the points, so that the steps do not depend on the cores;
  // each operand has its own. One thread throws an operand's a few states at a time while the
  // others place its points as far as its dice are thrown; they are tempered as the points are
  // placed, on all cores.
  std::array<UnsetVector<std::uint64_t>, 2> dice;
  std::array<std::atomic<std::size_t>, 2> thrown{};
  for (const int which : {kA, kB}) dice[which].resize(operand(which).mesh.points.size());
  const auto throwerOf = [&](int which) {
    return [&, which] {
      constexpr std::size_t kStep = 32 * TwisterNumbers::kStateNumbers;
      TwisterNumbers numbers(2 * attempt + which);
      for (std::size_t done = 0; done < dice[which].size(); done += kStep) {
        const std::size_t step = std::min(kStep, dice[which].size() - done);
        numbers.fillUntempered(std::span(dice[which]).subspan(done, step));
        thrown[which].store(done + step, std::memory_order_release);
      }
    };
  };
  m_places.resize(pointCount());
  // A grows a little too, so that parts of it that touch each other overlap.
  placeOperand(kA, m_clearance / 8, {}, dice[kA], {&thrown[kA], throwerOf(kA)});
  placeOperand(kB, (growB ? 1.5 : -1.5) * m_clearance, kShifts[attempt], dice[kB],
               {&thrown[kB], throwerOf(kB)});
}

void Scene::placeOperand(int which, double growth, const Vec3d& shift,
                         const UnsetVector<std::uint64_t>& dice, const ThrownBeside& beside) {
  const Operand& added = operand(which);
  const int firstPoint = m_firstPoint[which];
  const int pointCount = static_cast<int>(added.mesh.points.size());
  // The blocks' bounds are joined whole: where they end changes nothing.
  const int grain = itemsPerBlock(pointCount, 4096);
  std::vector<Box3d> blockBounds(pointCount / grain + 1);
  const auto place = [&](int begin, int end) {
    // A few states of dice come in the time that a block's points take: the wait is the first's.
    while (beside.thrown && beside.thrown->load(std::memory_order_acquire) < std::size_t(end))
      std::this_thread::yield();
    auto rim = std::ranges::lower_bound(added.widening, begin, {}, &std::pair<int, Vec3f>::first);
    Box3d bounds;
    for (int point = begin; point < end; ++point) {
      Point3d moved =
          Point3d(added.mesh.points[point]) + shift + growth * Vec3d(added.growth[point]);
      if (rim != added.widening.end() && rim->first == point) {
        moved += 8 * m_clearance * Vec3d((rim++)->second);
      }
      const std::uint64_t bits = TwisterNumbers::tempered(dice[point]);
      const auto onGrid = [&](int axis) {
        const int jitter = static_cast<int>((bits >> 16 * axis) % (2 * kJitter)) - kJitter;
        return static_cast<std::int64_t>(moved[axis] * m_scale) + jitter;
      };
      const GridPoint place{onGrid(0), onGrid(1), onGrid(2)};
      m_places[firstPoint + point] = place;
      bounds.include(Point3d(place[0], place[1], place[2]));
    }
    blockBounds[begin / grain] = bounds;
  };
  if (beside.thrown) {
    parallelForBlocksBeside(beside.job, pointCount, grain, place);
  } else {
    parallelForBlocks(pointCount, grain, place);
  }
  Box3d bounds;
  for (const Box3d& block : blockBounds) bounds.include(block);
  m_bounds[which] = bounds;
}

// Rounding to float keeps the order of coordinates, so boxes that meet still do.
Box3f Scene::reach(int which) const {
  return Box3f(Point3f(m_bounds[which].min), Point3f(m_bounds[which].max));
}

std::vector<AABB_Tri> Scene::faceBoxes(int which, int near) const {
  const Box3f bounds = reach(near);
  const int count = m_firstFace[which + 1] - m_firstFace[which];
  const int grain = itemsPerBlock(count, 16384);  // The blocks' lists are joined in order.
  std::vector<std::vector<AABB_Tri>> blocks(count / grain + 1);
  parallelForBlocks(count, grain, [&](int begin, int end) {
    std::vector<AABB_Tri> block;  // Moved in once: the blocks' own lists share cache lines.
    for (int index = begin; index < end; ++index) {
      AABB_Tri triangle{{}, m_firstFace[which] + index};
      const auto [p, q, r] = cornersOf(triangle.face);
      triangle.setFromTriangle(Point3f(p.data()), Point3f(q.data()), Point3f(r.data()));
      if (triangle.box.intersects(bounds)) block.push_back(triangle);
    }
    blocks[begin / grain] = std::move(block);
  });
  return concatenate(blocks);
}

int Scene::runCount(int which) const {
  return (m_firstFace[which + 1] - m_firstFace[which] + kRun - 1) / kRun;
}

int Scene::faceInRuns(int which, int index) const {
  const std::vector<int>& order = operand(which).runOrder;
  return m_firstFace[which] +
         (order.size() == operand(which).mesh.triangles.size() ? order[index] : index);
}

// Rounding to float keeps the order, so the box is bounded on the grid and rounded once.
Box3f Scene::runBox(int which, int run) const {
  const int first = run * kRun;
  const int last = std::min(first + kRun, m_firstFace[which + 1] - m_firstFace[which]);
  const GridPoint& start = m_places[triangle(faceInRuns(which, first))[0]];
  std::int64_t lowX = start[0], lowY = start[1], lowZ = start[2];
  std::int64_t highX = lowX, highY = lowY, highZ = lowZ;
  for (int index = first; index < last; ++index) {
    for (const int corner : triangle(faceInRuns(which, index))) {
      const auto& [x, y, z] = m_places[corner];
      lowX = std::min(lowX, x), lowY = std::min(lowY, y), lowZ = std::min(lowZ, z);
      highX = std::max(highX, x), highY = std::max(highY, y), highZ = std::max(highZ, z);
    }
  }
  return Box3f(Point3f(lowX, lowY, lowZ), Point3f(highX, highY, highZ));
}

// The runs of the operand with fewer of them go into a search tree, which one thread builds while
// the others measure the runs of the other operand.
NearFaces Scene::nearFaces(int first, int second) const {
  constexpr int kGrain = 256;
  const std::array operands{first, second};
  const int inTree = runCount(second) < runCount(first) ? 1 : 0, measured = 1 - inTree;
  std::array<UnsetVector<Box3f>, 2> runs;
  runs[inTree].resize(runCount(operands[inTree]));
  parallelFor(
      runCount(operands[inTree]),
      [&](int run) { runs[inTree][run] = runBox(operands[inTree], run); }, kGrain);
  runs[measured].resize(runCount(operands[measured]));
  // Listed as they are measured. Those that miss the tree's bounds meet none of its boxes.
  UnsetVector<AABB_Tri> searched(runs[measured].size());
  std::optional<BoxTree> tree;
  const auto buildTree = [&] {
    std::vector<AABB_Tri> boxes(runs[inTree].size());
    for (int run = 0; run < std::ssize(boxes); ++run) boxes[run] = {runs[inTree][run], run};
    keepMeeting(boxes, reach(operands[measured]));
    tree.emplace(std::move(boxes));
  };
  parallelForBlocksBeside(buildTree, runCount(operands[measured]), kGrain, [&](int begin, int end) {
    for (int run = begin; run < end; ++run) {
      runs[measured][run] = runBox(operands[measured], run);
      searched[run] = {runs[measured][run], run};
    }
  });
  const std::vector<std::pair<int, int>> pairs =
      tree->collect(searched, [inTree](int run, int other) {
        return std::optional(inTree == 1 ? std::pair{run, other} : std::pair{other, run});
      });
  return facesOfMetRuns(operands, runs, pairs);
}

// A bit for each face of a run that meets one of the runs it met; counted, the runs' faces go
// straight to their places. Lists of their own would be grown on all cores at once, which then
// wait on each other in the allocator. Both operands' runs are taken in one loop, and the runs
// that meet others often lie together: small blocks share them out.
NearFaces Scene::facesOfMetRuns(const std::array<int, 2>& operands,
                                std::array<UnsetVector<Box3f>, 2>& runs,
                                const std::vector<std::pair<int, int>>& pairs) const {
  static_assert(kRun <= 32);
  constexpr int kFaceGrain = 32;
  std::array<MetRuns, 2> met{MetRuns(pairs, 0, runs[0].size()), MetRuns(pairs, 1, runs[1].size())};
  const int firstCount = static_cast<int>(runs[0].size());
  const int count = firstCount + static_cast<int>(runs[1].size());
  const auto sideOf = [firstCount](int slot) { return slot < firstCount ? 0 : 1; };
  const auto boxOf = [&](int face) {
    AABB_Tri triangle{{}, face};
    const auto [p, q, r] = cornersOf(face);
    triangle.setFromTriangle(floatPlace(p), floatPlace(q), floatPlace(r));
    return triangle;
  };
  NearFaces near;
  near.runStarts[0].resize(firstCount + 1);
  near.runStarts[1].resize(count - firstCount + 1);
  std::vector<std::uint32_t> meeting(count);
  parallelFor(
      count,
      [&](int slot) {
        const int side = sideOf(slot), run = slot - side * firstCount, which = operands[side];
        const std::span<const int> metByRun = met[side].of(run);
        if (metByRun.empty()) return;
        const int begin = run * kRun;
        const int end = std::min(begin + kRun, m_firstFace[which + 1] - m_firstFace[which]);
        std::uint32_t bits = 0;
        for (int index = begin; index < end; ++index) {
          const Box3f box = boxOf(faceInRuns(which, index)).box;
          const auto meets = [&](int other) { return box.intersects(runs[1 - side][other]); };
          if (std::ranges::any_of(metByRun, meets)) bits |= std::uint32_t{1} << (index - begin);
        }
        meeting[slot] = bits;
        near.runStarts[side][run + 1] = std::popcount(bits);
      },
      kFaceGrain);
  for (int side = 0; side < 2; ++side) {
    std::vector<int>& starts = near.runStarts[side];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    near.faces[side].resize(starts.back());
  }
  parallelFor(
      count,
      [&](int slot) {
        const int side = sideOf(slot), run = slot - side * firstCount;
        auto at = near.faces[side].begin() + near.runStarts[side][run];
        for (std::uint32_t bits = meeting[slot]; bits != 0; bits &= bits - 1)
          *at++ = boxOf(faceInRuns(operands[side], run * kRun + std::countr_zero(bits)));
      },
      kFaceGrain);
  near.metStarts = std::move(met[0].starts);
  near.met = std::move(met[0].others);
  near.otherRuns = std::move(runs[1]);
  return near;
}

// Counts the faces on a ray along an axis. That is the winding number of the mesh closed by a
// curtain from its rim the other way, which the ray cannot meet; the curtain's share is then taken
// off. The point lies on its face only up to rounding, so the ray must leave that one steeply.
double Scene::windingNumber(int which, const GridPoint& point, int face) const {
  if (which != operandOf(face) && !m_bounds[which].contains(Point3d(point.data()))) return 0;
  const int axis = steepestAxis(cornersOf(face));
  const PlanePoint ray = seenAlong(axis, point);
  int passes = 0;
  for (int other = m_firstFace[which]; other < m_firstFace[which + 1]; ++other) {
    const auto [p, q, r] = cornersOf(other);
    const PlanePoint a = seenAlong(axis, p), b = seenAlong(axis, q), c = seenAlong(axis, r);
    if (other == face) {
      passes += std::min(orient2d(a, b, c), 0);
    } else if ((a.x < ray.x) != (b.x < ray.x) || (a.x < ray.x) != (c.x < ray.x)) {
      const int facing = orient2d(a, b, c);
      const bool met = orient2d(a, b, ray) == facing && orient2d(b, c, ray) == facing &&
                       orient2d(c, a, ray) == facing && orient3d(p, q, r, point) == -facing;
      if (met) passes += facing;
    }
  }
  return passes + rimWinding(which, point, axis);
}

double Scene::rimWinding(int which, const GridPoint& point, int axis) const {
  const auto towards = [&](int rimPoint) {
    return (Point3d(m_places[m_firstPoint[which] + rimPoint].data()) - Point3d(point.data()))
        .normalized();
  };
  Vec3d back;
  back[axis] = -1;
  double solidAngle = 0;
  for (const auto& [from, to] : operand(which).edges.rim) {
    const Vec3d a = towards(from), b = towards(to);
    solidAngle += 2 * std::atan2(dot(cross(a, b), back), 1 + dot(a, b) + dot(a + b, back));
  }
  return solidAngle / (4 * std::numbers::pi);
}

}  // namespace csg
