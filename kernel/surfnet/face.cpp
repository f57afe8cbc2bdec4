/*
 * Turns the edges of a loop into points, by cutting the stretch between two nodes out of a point
 * list, and reads and writes the state of a face as a word.
 */
#include "kernel/surfnet/face.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/text/tokens.h"
#include "kernel/surfnet/point_list.h"

namespace Qsn {
namespace {

// In the order of `FaceState`, because reading and writing convert between word and state by
// position; a new state needs its word at the same place.
constexpr std::string_view kStateWords[] = {"Naked",         "Initial", "Draft",   "SimpleApprox",
                                            "ComplexApprox", "Frozen",  "Refresh", "Blending",
                                            "Trimmed",       "Ribbon",  "Imprint", "Planar"};

}  // namespace

MK::List<GridPointPtr> LoopEdge::points() const {
  const int from = polyline->indexOf(origin.get());
  const int to = polyline->indexOf(target.get());
  if (from < 0 || to < 0) {
    logfile::diagnostics() << to << ' ' << from << " loop is referencing a deleted Vertex.\n";
    return {};
  }
  const auto first = polyline->points().begin();
  // The end is exclusive, hence the + 1. From 5 to 2 copies the points 2, 3, 4, 5 and then turns
  // them round.
  MK::List<GridPointPtr> result(first + std::min(from, to), first + std::max(from, to) + 1);
  if (from > to) std::ranges::reverse(result);
  return result;
}

MK::List<GridPointPtr> Loop::getNodePoints() const {
  MK::List<GridPointPtr> nodes;
  for (const LoopEdge& edge : halfEdges) nodes.Add(edge.target);
  return nodes;
}

MK::List<GridPointPtr> Loop::collectBoundaryPoints() const {
  MK::List<GridPointPtr> boundary;
  for (const LoopEdge& edge : halfEdges) {
    const MK::List<GridPointPtr> points = edge.points();
    // Neighbouring edges both bring the node they share, so it occurs twice in the result.
    boundary.insert(boundary.end(), points.rbegin(), points.rend());
  }
  return boundary;
}

std::optional<FaceState> readFaceState(std::istream& in) {
  const std::string word = readWord(in);
  if (word == "Unknown") return FaceState::Naked;
  const auto found = std::ranges::find(kStateWords, word);
  if (found == std::end(kStateWords)) return std::nullopt;
  return static_cast<FaceState>(found - kStateWords);
}

void writeFaceState(std::ostream& out, FaceState state) {
  // Unsigned, so that a negative state becomes huge and one comparison catches both ends.
  const auto index = static_cast<std::size_t>(state);
  out << (index < std::size(kStateWords) ? kStateWords[index] : "Unknown") << '\n';
}

}  // namespace Qsn
