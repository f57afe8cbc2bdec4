#include "kernel/boolean/engine/arrangement.h"

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <tuple>

#include "kernel/base/parallel.h"

namespace csg {
namespace {

long double ratio(Wide part, Wide whole) {
  return static_cast<long double>(part) / static_cast<long double>(whole);
}

// A fraction in the units of a face's plane, kept off both ends.
std::int64_t innerSteps(long double fraction, std::int64_t most = kFaceSize - 1) {
  return std::max<std::int64_t>(1,
                                std::min<std::int64_t>(std::llround(fraction * kFaceSize), most));
}

GridPoint placeBetween(const GridPoint& from, const GridPoint& to, long double t) {
  GridPoint place;
  for (int axis = 0; axis < 3; ++axis) {
    place[axis] = from[axis] + std::llround(t * (to[axis] - from[axis]));
  }
  return place;
}

Point3f pointBetween(const Point3f& from, const Point3f& to, double t) {
  return Point3f(Point3d(from) + t * (Point3d(to) - Point3d(from)));
}

// Sorts some ten thousand items, fewer than the pool's sort gives to more than one thread: by
// pieces on all cores, which are then merged. The pieces do not depend on the cores, so
// equivalent items, if any, come in an order that repeats.
template <class Items, class Less = std::less<>>
void sortByPieces(Items& items, Less less = {}) {
  constexpr int kPieces = 8;
  const auto count = static_cast<std::ptrdiff_t>(items.size());
  const auto bound = [&](int piece) {
    return items.begin() + count * std::min(piece, kPieces) / kPieces;
  };
  parallelFor(
      kPieces, [&](int piece) { std::sort(bound(piece), bound(piece + 1), less); }, 1);
  for (int width = 1; width < kPieces; width *= 2) {
    for (int piece = 0; piece + width < kPieces; piece += 2 * width)
      std::inplace_merge(bound(piece), bound(piece + width), bound(piece + 2 * width), less);
  }
}

struct CrossedFace {
  int face;
  std::span<FaceSegment> segments;
  std::vector<Knot> knots;
  std::span<const Triangle> pieces;
  std::span<const CutEdge> cuts;  ///< Their pieces index `pieces`.
};

// The pieces of a block of crossed faces, one face's after the other's.
struct BlockPieces {
  std::vector<Triangle> triangles;
  std::vector<CutEdge> cuts;
};

class Cutter {
 public:
  explicit Cutter(const Scene& scene) : m_scene(scene) {}

  // The scene's faces are copied on all cores but one, which meanwhile lists the piercings and
  // counts the segments of each crossed face.
  Arrangement run(std::span<const Crossing> crossings) && {
    makeRoom(crossings.size());
    UnsetVector<int> slots(m_scene.faceCount());  // Of each face in `m_crossed`, or -1.
    parallelFill(slots, -1);
    std::vector<std::array<int, 2>> ranks;  // Of each crossing's segments in their faces.
    const auto list = [&] {
      listPiercings(crossings);
      ranks = countSegments(crossings, slots);
    };
    parallelForBlocksBeside(list, m_scene.faceCount(), 16384, [this](int begin, int end) {
      for (int face = begin; face < end; ++face) m_result.triangles[face] = m_scene.triangle(face);
    });
    addPiercings();
    placeSegments(crossings, slots, ranks);
    forEachCrossedFace([](CrossedFace& crossed) { crossed.knots = findKnots(crossed.segments); });
    addKnots();
    cutCrossedFaces();
    replaceFacesByPieces();
    return std::move(m_result);
  }

 private:
  // A piercing in the planes of the faces at its edge, and in that of the face it pierces.
  struct Position {
    std::int64_t alongEdge;
    PlanePoint inFace;
  };

  static constexpr int kCrossedBlock = 128;

  template <class Body>
  void forEachCrossedFace(Body body) {
    parallelFor(
        static_cast<int>(m_crossed.size()), [&](int index) { body(m_crossed[index]); },
        kCrossedBlock);
  }

  void cutCrossedFaces() {
    // Each face's pieces are its own, wherever its block ends.
    const int count = static_cast<int>(m_crossed.size());
    const int grain = itemsPerBlock(count, kCrossedBlock);
    m_pieces.resize((count + grain - 1) / grain);
    parallelForBlocks(count, grain, [this, grain](int begin, int end) {
      // A cutter keeps its storage from block to block as from face to face, and the block's lists
      // are made about as long as they will be: growing them on all cores at once, the threads
      // would wait on each other in the allocator.
      thread_local PolygonCutter cutter;
      BlockPieces& block = m_pieces[begin / grain];
      std::size_t segments = 0;
      for (int index = begin; index < end; ++index) segments += m_crossed[index].segments.size();
      block.triangles.reserve(2 * segments + (end - begin));
      block.cuts.reserve(segments);
      std::vector<std::array<std::size_t, 2>> ends;  // Of each face's pieces and cuts.
      ends.reserve(end - begin);
      for (int index = begin; index < end; ++index) {
        const CrossedFace& crossed = m_crossed[index];
        cutter.cut(crossed.face, m_scene.triangle(crossed.face), m_scene.cornersOf(crossed.face),
                   crossed.segments, crossed.knots, block.triangles, block.cuts);
        ends.push_back({block.triangles.size(), block.cuts.size()});
      }
      std::array<std::size_t, 2> from{0, 0};
      for (int index = begin; index < end; ++index) {
        const auto& to = ends[index - begin];
        m_crossed[index].pieces = std::span(block.triangles).subspan(from[0], to[0] - from[0]);
        m_crossed[index].cuts = std::span(block.cuts).subspan(from[1], to[1] - from[1]);
        from = to;
      }
    });
  }

  // With room for what the crossings add, as growing would copy it all again. The scene's points
  // stay where they are.
  void makeRoom(std::size_t crossingCount) {
    m_result.scene = &m_scene;
    m_result.addedPlaces.reserve(2 * crossingCount);
    m_result.addedPoints.reserve(2 * crossingCount);
    m_result.triangles.reserve(m_scene.faceCount() + 8 * crossingCount);
    m_result.faces.reserve(m_result.triangles.capacity());
    m_result.triangles.resize(m_scene.faceCount());
  }

  int firstPiercing() const { return m_scene.pointCount(); }

  void listPiercings(std::span<const Crossing> crossings) {
    for (const Crossing& crossing : crossings) {
      for (const Piercing& end : crossing.ends) {
        if (!end.isCorner()) m_piercings.push_back(end);
      }
    }
  }

  void addPiercings() {
    sortByPieces(m_piercings);
    m_piercings.erase(std::unique(m_piercings.begin(), m_piercings.end()), m_piercings.end());
    const std::size_t count = m_piercings.size();
    m_positions.resize(count);
    m_result.addedPlaces.resize(count);
    m_result.addedPoints.resize(count);
    parallelFor(
        static_cast<int>(count), [this](int rank) { addPiercing(rank); }, 256);
  }

  void addPiercing(int rank) {
    const Piercing& piercing = m_piercings[rank];
    const GridPoint &p = m_scene.place(piercing.low), &q = m_scene.place(piercing.high);
    const auto [a, b, c] = m_scene.cornersOf(piercing.face);
    const Wide height = volume6(a, b, c, p);
    const long double t = ratio(height, height - volume6(a, b, c, q));
    const std::array weights{volume6(p, q, b, c), volume6(p, q, c, a), volume6(p, q, a, b)};
    const Wide total = weights[0] + weights[1] + weights[2];
    const std::int64_t x = innerSteps(ratio(weights[1], total), kFaceSize - 2);
    const std::int64_t y = innerSteps(ratio(weights[2], total), kFaceSize - 1 - x);
    m_positions[rank] = {innerSteps(t), {x, y}};
    m_result.addedPlaces[rank] = placeBetween(p, q, t);
    m_result.addedPoints[rank] = unmovedPoint(piercing, static_cast<double>(t));
  }

  // Where the unmoved edge meets the unmoved face, so that what coincides by design coincides in
  // the result. If they are too nearly parallel to say, the point of the edge at `t`.
  Point3f unmovedPoint(const Piercing& piercing, double t) const {
    const Point3f &from = m_scene.point(piercing.low), &to = m_scene.point(piercing.high);
    const Vec3d normal = m_scene.areaNormal(piercing.face);
    const Vec3d along = Point3d(to) - Point3d(from);
    if (const double slope = dot(normal, along); slope != 0) {
      const Point3d corner(m_scene.point(m_scene.triangle(piercing.face)[0]));
      const double unmoved = dot(normal, corner - Point3d(from)) / slope;
      if (std::abs(unmoved - t) * along.length() < 32 * m_scene.clearance()) t = unmoved;
    }
    return pointBetween(from, to, std::clamp(t, 0.0, 1.0));
  }

  FacePoint pointIn(int face, const Piercing& piercing) const {
    const Triangle corners = m_scene.triangle(face);
    const auto cornerAt = [&](int point) {
      return kFaceCorners[std::ranges::find(corners, point) - corners.begin()];
    };
    if (piercing.isCorner()) return {piercing.low, cornerAt(piercing.low)};
    const auto rank = std::ranges::lower_bound(m_piercings, piercing) - m_piercings.begin();
    const int index = firstPiercing() + static_cast<int>(rank);
    const auto [steps, inFace] = m_positions[rank];
    if (piercing.face == face) return {index, inFace};
    const PlanePoint from = cornerAt(piercing.low), to = cornerAt(piercing.high);
    return {index,
            {from.x + (to.x - from.x) / kFaceSize * steps,
             from.y + (to.y - from.y) / kFaceSize * steps}};
  }

  // Each face's segments come in the order of the crossings, and the faces' one after the
  // other's in `m_segments`. Where they go is counted first, with the crossed faces in the order
  // in which they come; returns each crossing's ranks in its faces.
  std::vector<std::array<int, 2>> countSegments(std::span<const Crossing> crossings,
                                                UnsetVector<int>& slots) {
    std::vector<std::array<int, 2>> ranks(crossings.size());
    std::vector<int> firstSegment;  // Of each crossed face, counted up from 0 at first.
    for (std::size_t index = 0; index < crossings.size(); ++index) {
      for (int own = 0; own < 2; ++own) {
        const int face = crossings[index].faces[own];
        if (slots[face] < 0) {
          slots[face] = static_cast<int>(m_crossed.size());
          m_crossed.emplace_back().face = face;
          firstSegment.push_back(0);
        }
        ranks[index][own] = firstSegment[slots[face]]++;
      }
    }
    m_segments.resize(2 * crossings.size());
    for (int slot = 0, first = 0; slot < std::ssize(m_crossed); ++slot) {
      const int count = std::exchange(firstSegment[slot], first);
      m_crossed[slot].segments = std::span(m_segments).subspan(first, count);
      first += count;
    }
    return ranks;
  }

  // The segments' points are found on all cores.
  void placeSegments(std::span<const Crossing> crossings, const UnsetVector<int>& slots,
                     const std::vector<std::array<int, 2>>& ranks) {
    const auto place = [&](int index) {
      const auto& [faces, ends] = crossings[index];
      for (int own = 0; own < 2; ++own) {
        const int face = faces[own];
        m_crossed[slots[face]].segments[ranks[index][own]] = {
            faces[1 - own], pointIn(face, ends[own]), pointIn(face, ends[1 - own])};
      }
    };
    parallelFor(static_cast<int>(crossings.size()), place, 1024);
  }

  // A knot is known by its three faces, each of which finds it on its own.
  void addKnots() {
    std::map<Triangle, int> indices;
    for (CrossedFace& crossed : m_crossed) {
      for (Knot& knot : crossed.knots) {
        const FaceSegment& segment = crossed.segments[knot.segments[0]];
        Triangle faces{crossed.face, segment.crossedBy,
                       crossed.segments[knot.segments[1]].crossedBy};
        std::ranges::sort(faces);
        const auto [entry, isNew] = indices.emplace(faces, m_result.pointCount());
        knot.point.index = entry->second;
        if (!isNew) continue;
        m_result.knotted[m_scene.operandOf(faces[1])] = true;
        const int from = segment.start.index, to = segment.end.index;
        const Point3f point = pointBetween(m_result.point(from), m_result.point(to),
                                           static_cast<double>(knot.along[0]));
        const GridPoint place =
            placeBetween(m_result.place(from), m_result.place(to), knot.along[0]);
        m_result.addedPoints.push_back(point);
        m_result.addedPlaces.push_back(place);
      }
    }
  }

  // A face's first piece takes its place; the others go to the end, in the order of the faces.
  void replaceFacesByPieces() {
    UnsetVector<Triangle>& triangles = m_result.triangles;
    const int faceCount = static_cast<int>(triangles.size());
    // Where each face's further pieces and its cuts begin.
    std::vector<int> firstPiece(m_crossed.size() + 1, faceCount), firstCut(m_crossed.size() + 1);
    for (std::size_t index = 0; index < m_crossed.size(); ++index) {
      const CrossedFace& crossed = m_crossed[index];
      firstPiece[index + 1] = firstPiece[index] + static_cast<int>(crossed.pieces.size()) - 1;
      firstCut[index + 1] = firstCut[index] + static_cast<int>(crossed.cuts.size());
    }
    triangles.resize(firstPiece.back());
    m_result.faces.resize(triangles.size());
    m_result.cuts.resize(firstCut.back());
    parallelFor(
        faceCount, [this](int face) { m_result.faces[face] = face; }, kCheapGrain);
    const auto place = [&](int index) {
      const CrossedFace& crossed = m_crossed[index];
      const int offset = firstPiece[index] - 1;
      const auto indexOf = [&](int piece) { return piece == 0 ? crossed.face : offset + piece; };
      const std::span<const Triangle> pieces = crossed.pieces;
      triangles[crossed.face] = pieces.front();
      for (int piece = 1; piece < std::ssize(pieces); ++piece) {
        triangles[offset + piece] = pieces[piece];
        m_result.faces[offset + piece] = crossed.face;
      }
      auto cut = m_result.cuts.begin() + firstCut[index];
      for (const CutEdge& own : crossed.cuts) {
        *cut++ = {own.edge, own.face, own.crossedBy, indexOf(own.front), indexOf(own.behind)};
      }
    };
    parallelFor(static_cast<int>(m_crossed.size()), place, 256);
    sortByPieces(m_result.cuts, [](const CutEdge& a, const CutEdge& b) {
      return std::tie(a.edge, a.face) < std::tie(b.edge, b.face);
    });
  }

  const Scene& m_scene;
  std::vector<Piercing> m_piercings;
  std::vector<Position> m_positions;
  std::vector<CrossedFace> m_crossed;
  std::vector<FaceSegment> m_segments;
  std::vector<BlockPieces> m_pieces;  ///< By blocks of `m_crossed`.
  Arrangement m_result;
};

}  // namespace

Arrangement cutAlongCrossings(const Scene& scene, std::span<const Crossing> crossings) {
  return Cutter(scene).run(crossings);
}

}  // namespace csg
