#include "kernel/boolean/engine/operand.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <future>
#include <map>
#include <numeric>
#include <optional>
#include <span>

#include "kernel/base/beside.h"
#include "kernel/base/box.h"
#include "kernel/base/parallel.h"
#include "kernel/boolean/engine/linked_levels.h"
#include "kernel/boolean/engine/over_shared_edges.h"

namespace csg {
namespace {

// The step of a point on a knife edge is cut short at this length.
constexpr float kLongestGrowth = 4;

std::vector<int> pointsOf(const std::vector<Edge>& rim) {
  std::vector<int> points;
  for (const Edge& edge : rim) points.push_back(edge.first);
  std::ranges::sort(points);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// Only the rim is welded: in a closed mesh, points that lie close are meant to be apart.
bool weldSeams(TriangleMesh& mesh, const std::vector<Edge>& rim) {
  if (rim.empty()) return false;
  const double width = std::max(kSeamWidth, 2 * floatResolution(coordinateRange(mesh)));
  const std::vector<int> seam = pointsOf(rim), welded = weldPoints(mesh.points, seam, width);
  if (std::ranges::all_of(seam, [&](int point) { return welded[point] == point; })) return false;
  for (Triangle& triangle : mesh.triangles) {
    for (int& corner : triangle) corner = welded[corner];
  }
  std::erase_if(mesh.triangles, repeatsCorner);
  return true;
}

// Of the triangles on the same corners, opposite ones cancel and one of the rest stays.
void removeDuplicates(TriangleMesh& mesh) {
  std::vector<std::pair<Triangle, int>> turns;
  for (Triangle triangle : mesh.triangles) {
    std::ranges::rotate(triangle, std::ranges::min_element(triangle));
    const int turn = triangle[1] < triangle[2] ? 1 : -1;
    if (turn < 0) std::swap(triangle[1], triangle[2]);
    turns.emplace_back(triangle, turn);
  }
  std::ranges::sort(turns);
  mesh.triangles.clear();
  for (auto entry = turns.begin(); entry != turns.end();) {
    const Triangle corners = entry->first;
    int balance = 0;
    for (; entry != turns.end() && entry->first == corners; ++entry) balance += entry->second;
    if (balance > 0) mesh.triangles.push_back(corners);
    if (balance < 0) mesh.triangles.push_back({corners[0], corners[2], corners[1]});
  }
}

int countParts(const TriangleMesh& mesh) {
  LinkedLevels parts(mesh.points.size());
  for (const Triangle& triangle : mesh.triangles) {
    parts.link(triangle[0], triangle[1]);
    parts.link(triangle[0], triangle[2]);
  }
  int count = 0;
  for (int point = 0; point < std::ssize(mesh.points); ++point) count += parts.root(point) == point;
  return count;
}

// A face's term in six times the volume that the mesh encloses.
double volumeTerm(const TriangleMesh& mesh, int face) {
  const Triangle& triangle = mesh.triangles[face];
  return dot(mesh.areaNormal(triangle),
             Point3d(mesh.points[triangle[0]]) - Point3d(mesh.points[0]));
}

// The terms are summed in the triangles' order.
bool enclosesNegativeVolume(const std::vector<double>& terms) {
  double volume = 0;
  for (const double term : terms) volume += term;
  return volume < 0;
}

// Zero for a triangle so thin that rounding decides its normal.
Vec3f trustedNormal(const TriangleMesh& mesh, int face, double leastHeight) {
  const Triangle& triangle = mesh.triangles[face];
  Vec3d normal = mesh.areaNormal(triangle);
  const double base = std::max(mesh.edgeLength(triangle[0], triangle[1]),
                               mesh.edgeLength(triangle[0], triangle[2]));
  return normal.normalize() > leastHeight * base ? Vec3f(normal) : Vec3f();
}

// The corners of the faces at each point, in the order of the faces, each as 3 * face + corner:
// what is summed or changed at a point face by face is done point by point on all cores, in the
// same order at each point.
struct CornersAtPoints {
  explicit CornersAtPoints(const TriangleMesh& mesh) : first(mesh.points.size() + 1, 0) {
    for (const Triangle& triangle : mesh.triangles) {
      for (const int corner : triangle) ++first[corner + 1];
    }
    std::partial_sum(first.begin(), first.end(), first.begin());
    corners.resize(first.back());
    std::vector<int> next(first.begin(), first.end() - 1);
    for (int face = 0; face < std::ssize(mesh.triangles); ++face) {
      for (int k = 0; k < 3; ++k) corners[next[mesh.triangles[face][k]]++] = 3 * face + k;
    }
  }

  std::span<const int> at(int point) const {
    return std::span(corners).subspan(first[point], first[point + 1] - first[point]);
  }

  std::vector<int> first;
  std::vector<int> corners;
};

constexpr int kPointGrain = 16384;

// A face's terms in the normals at its corners: its normal weighted by the chord of the corner's
// angle, which makes their sum nearly independent of how a flat face is divided, so that it halves
// the angle of a sharp edge.
std::array<Vec3f, 3> cornerTerms(const TriangleMesh& mesh, int face, const Vec3f& normal) {
  const Triangle& triangle = mesh.triangles[face];
  std::array<Vec3f, 3> sides, terms;
  for (int k = 0; k < 3; ++k) {
    sides[k] = (mesh.points[triangle[(k + 1) % 3]] - mesh.points[triangle[k]]).normalized();
  }
  for (int k = 0; k < 3; ++k) terms[k] = normal * (sides[k] + sides[(k + 2) % 3]).length();
  return terms;
}

// Each point's step starts as its normal, the terms of the faces at it summed in their order.
// The step is then lengthened, or where that will not do turned, for the faces that it moves too
// little. Turning for one face can undo another's, hence several rounds. A step changes with the
// faces at its point alone, in their order: the first round follows the sums on the same core.
std::vector<Vec3f> growthSteps(const TriangleMesh& mesh, const CornersAtPoints& around,
                               const std::vector<Vec3f>& faceNormals,
                               const std::vector<std::array<Vec3f, 3>>& cornerWeights) {
  const int pointCount = static_cast<int>(mesh.points.size());
  std::vector<Vec3f> steps(pointCount);
  const auto sum = [&](int begin, int end) {
    for (int point = begin; point < end; ++point) {
      for (const int corner : around.at(point))
        steps[point] += cornerWeights[corner / 3][corner % 3];
      steps[point].normalize();
    }
  };
  const auto adjust = [&](int begin, int end) {
    bool turned = false;
    for (int point = begin; point < end; ++point) {
      Vec3f& step = steps[point];
      for (const int corner : around.at(point)) {
        const Vec3f& normal = faceNormals[corner / 3];
        if (normal == Vec3f()) continue;
        const float advance = dot(step, normal);
        if (advance > 0.9f) continue;
        if (advance > 0.05f * step.length()) {
          step /= advance;
        } else {
          step += (1 - advance) * normal;
          turned = true;
        }
      }
    }
    return turned;
  };
  const int grain = itemsPerBlock(pointCount, kPointGrain);  // Any block's turn is a turn.
  std::vector<char> turnedAt(pointCount / grain + 1);
  bool turned = true;
  for (int round = 0; turned && round < 4; ++round) {
    std::ranges::fill(turnedAt, 0);
    parallelForBlocks(pointCount, grain, [&](int begin, int end) {
      if (round == 0) sum(begin, end);
      turnedAt[begin / grain] = adjust(begin, end);
    });
    turned = std::ranges::any_of(turnedAt, [](char t) { return t != 0; });
  }
  const auto shorten = [&](int point) {
    steps[point] /= std::max(1.0f, steps[point].length() / kLongestGrowth);
  };
  parallelFor(static_cast<int>(steps.size()), shorten, 16384);
  return steps;
}

std::vector<std::pair<int, Vec3f>> wideningSteps(const Operand& operand) {
  std::map<int, Vec3f> sums;
  for (const auto& [from, to] : operand.edges.rim) {
    const Vec3f along = operand.mesh.points[to] - operand.mesh.points[from];
    for (const int point : {from, to})
      sums[point] += cross(along, operand.growth[point]).normalized();
  }
  for (auto& [point, sum] : sums) sum.normalize();
  return {sums.begin(), sums.end()};
}

// The bits of a cell's coordinate, spread to every third place of a Z-curve's code.
std::uint32_t spreadBits(std::uint32_t bits) {
  bits = (bits | bits << 16) & 0x030000ffu;
  bits = (bits | bits << 8) & 0x0300f00fu;
  bits = (bits | bits << 4) & 0x030c30c3u;
  return (bits | bits << 2) & 0x09249249u;
}

float extentOf(const Box3f& box) {
  return (box.max[0] - box.min[0]) + (box.max[1] - box.min[1]) + (box.max[2] - box.min[2]);
}

// Whether the boxes of runs of faces that follow each other reach farther than their faces' boxes
// laid end to end: then the faces of a run do not lie together, as where contouring or a scanner
// has left them by rows across the mesh. Runs along a strip of the surface reach about a quarter as
// far. One run in eight tells.
bool runsSpreadOut(const TriangleMesh& mesh) {
  constexpr int kEveryRun = 8;
  double runs = 0, faces = 0;
  const auto count = static_cast<int>(mesh.triangles.size());
  for (int first = 0; first < count; first += kEveryRun * kFacesInARun) {
    Box3f run;
    for (int face = first; face < std::min(first + kFacesInARun, count); ++face) {
      const auto& [p, q, r] = mesh.triangles[face];
      Box3f box(mesh.points[p], mesh.points[q]);
      box.include(mesh.points[r]);
      faces += extentOf(box);
      if (face == first) {
        run = box;
      } else {
        run.include(box);
      }
    }
    runs += extentOf(run);
  }
  return runs > faces;
}

// The faces by the cells of a grid of 1024 steps a side over the mesh, along a Z-curve, and within
// a cell in their order: two passes of a counting sort, which keeps that order.
std::vector<int> faceOrderInCells(const TriangleMesh& mesh) {
  constexpr int kBits = 10;
  constexpr float kLastCell = (1 << kBits) - 1;
  constexpr int kDigit = 15;  // Of the code's 30 bits, sorted in two passes.
  const int count = static_cast<int>(mesh.triangles.size());
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  if (count < 2) return order;
  Box3f bounds(mesh.points.front(), mesh.points.front());
  for (const Point3f& point : mesh.points) bounds.include(point);
  std::array<float, 3> scale{};
  for (int axis = 0; axis < 3; ++axis) {
    const float extent = bounds.max[axis] - bounds.min[axis];
    scale[axis] = extent > 0 ? kLastCell / (3 * extent) : 0;
  }
  std::vector<std::uint32_t> codes(count);
  for (int face = 0; face < count; ++face) {
    std::uint32_t code = 0;
    for (int axis = 0; axis < 3; ++axis) {
      float sum = -3 * bounds.min[axis];
      for (const int corner : mesh.triangles[face]) sum += mesh.points[corner][axis];
      const auto cell = static_cast<std::uint32_t>(std::clamp(sum * scale[axis], 0.0f, kLastCell));
      code |= spreadBits(cell) << axis;
    }
    codes[face] = code;
  }
  std::vector<int> sorted(count);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> first((1 << kDigit) + 1, 0);
    const auto digit = [&](int face) {
      return (codes[face] >> kDigit * pass) & ((1 << kDigit) - 1);
    };
    for (const int face : order) ++first[digit(face) + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    for (const int face : order) sorted[first[digit(face)]++] = face;
    order.swap(sorted);
  }
  return order;
}

}  // namespace

Operand prepareMeshForIntersection(TriangleMesh mesh) {
  std::erase_if(mesh.triangles, repeatsCorner);
  removeUnusedPoints(mesh);
  Operand operand;
  if (!std::ranges::all_of(mesh.points, &Point3f::isFinite)) {
    operand.flaw = "a mesh has coordinates that are not numbers";
    return operand;
  }
  EdgeCensus edges = countEdges(mesh);
  const auto recount = [&] {
    removeUnusedPoints(mesh);
    edges = countEdges(mesh);
  };
  if (weldSeams(mesh, edges.rim)) recount();
  if (edges.hasDuplicates) {
    removeDuplicates(mesh);
    recount();
  }

  if (!edges.manifold) {
    splitOverSharedEdges(mesh);
    recount();
  }

  if (mesh.triangles.empty()) operand.flaw = "a mesh is empty";
  const auto orderRuns = [&] {
    if (runsSpreadOut(mesh)) operand.runOrder = faceOrderInCells(mesh);
  };
  // The parts are counted, the corners at the points laid out and the runs ordered, each on one
  // thread, while the others take the faces' normals, their terms at the corners and in the
  // volume: a small mesh would otherwise leave them idle for as long. A large one's parts are
  // counted and its runs ordered on a thread of their own, beside the normals and the steps: each
  // takes milliseconds.
  constexpr int kFacesAside = 100'000;
  const int faceCount = static_cast<int>(mesh.triangles.size());
  std::future<void> aside;
  if (faceCount >= kFacesAside) {
    // Where no thread can start, they are taken here after the normals.
    aside = startBeside([&] {
      operand.partCount = countParts(mesh);
      orderRuns();
    });
  }
  constexpr int kFaceGrain = 4096;  // The corner terms take some 50 ns a face.
  const int grain = itemsPerBlock(faceCount, kFaceGrain);
  const int jobs = aside.valid() ? 1 : 3;
  const double leastHeight = 4 * floatResolution(coordinateRange(mesh));
  std::optional<CornersAtPoints> around;
  std::vector<Vec3f> faceNormals(faceCount);
  std::vector<std::array<Vec3f, 3>> cornerWeights(faceCount);
  const bool closed = edges.rim.empty();  // Only a closed mesh encloses a volume.
  std::vector<double> volumeTerms(closed ? faceCount : 0);
  parallelForBlocks(jobs * grain + faceCount, grain, [&](int begin, int end) {
    if (begin == 0) {
      around.emplace(mesh);
    } else if (begin == grain && jobs > 1) {
      operand.partCount = countParts(mesh);
    } else if (begin == 2 * grain && jobs > 2) {
      orderRuns();
    } else {
      for (int face = begin - jobs * grain; face < end - jobs * grain; ++face) {
        faceNormals[face] = trustedNormal(mesh, face, leastHeight);
        cornerWeights[face] = cornerTerms(mesh, face, faceNormals[face]);
        if (closed) volumeTerms[face] = volumeTerm(mesh, face);
      }
    }
  });
  operand.inverted = closed && enclosesNegativeVolume(volumeTerms);
  operand.growth = growthSteps(mesh, *around, faceNormals, cornerWeights);
  if (aside.valid()) aside.get();
  operand.mesh = std::move(mesh);
  operand.edges = std::move(edges);
  operand.widening = wideningSteps(operand);
  return operand;
}

Operand joinOperands(std::vector<Operand> operands) {
  if (operands.size() == 1) {
    operands.front().partsUncrossed = false;
    return std::move(operands.front());
  }
  Operand joined;
  std::size_t points = 0, triangles = 0;
  for (const Operand& operand : operands) {
    points += operand.mesh.points.size();
    triangles += operand.mesh.triangles.size();
  }
  joined.mesh.points.reserve(points);
  joined.mesh.triangles.reserve(triangles);
  joined.growth.reserve(points);
  // Where any part's runs take an order of their own, the others' runs follow their faces.
  const bool ordered = std::ranges::any_of(
      operands, [](const Operand& operand) { return !operand.runOrder.empty(); });
  if (ordered) joined.runOrder.reserve(triangles);
  for (const Operand& operand : operands) {
    const int first = static_cast<int>(joined.mesh.points.size());
    const auto& [ownPoints, ownTriangles] = operand.mesh;
    joined.mesh.points.insert(joined.mesh.points.end(), ownPoints.begin(), ownPoints.end());
    const int firstFace = static_cast<int>(joined.mesh.triangles.size());
    for (const Triangle& triangle : ownTriangles) {
      joined.mesh.triangles.push_back(
          {first + triangle[0], first + triangle[1], first + triangle[2]});
    }
    if (ordered) {
      const int own = static_cast<int>(ownTriangles.size());
      for (int k = 0; k < own; ++k)
        joined.runOrder.push_back(firstFace + (operand.runOrder.empty() ? k : operand.runOrder[k]));
    }
    for (const auto& [from, to] : operand.edges.rim)
      joined.edges.rim.emplace_back(first + from, first + to);
    joined.edges.manifold = joined.edges.manifold && operand.edges.manifold;
    joined.edges.hasDuplicates = joined.edges.hasDuplicates || operand.edges.hasDuplicates;
    joined.partCount += operand.partCount;
    joined.growth.insert(joined.growth.end(), operand.growth.begin(), operand.growth.end());
    for (const auto& [point, step] : operand.widening)
      joined.widening.emplace_back(first + point, step);
  }
  return joined;
}

}  // namespace csg
