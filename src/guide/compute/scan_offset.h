#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// One key for the side between two vertices, whichever way it runs.
inline std::uint64_t sideKey(int a, int b) {
  return (static_cast<std::uint64_t>(std::min(a, b)) << 32) |
         static_cast<std::uint32_t>(std::max(a, b));
}

/// A place where two walls of the scan face each other nearer than twice the clearance, so that the
/// offset of each comes nearer than the clearance to the other: the offset closes over it there.
struct ScanSlit {
  Point3d at;    ///< On the scan.
  double width;  ///< To the wall across, in millimetres.
};

struct ScanOffset {
  std::vector<ScanSlit> slits;
};

/// Moves the scan, oriented and welded, out by `clearance`, so that its vertices and facets lie at
/// least that far from the scan's facets: along the normals where the scan is smooth, and onto the
/// round of the clearance at sharp edges and cusps, whose facets are split until they follow it.
/// Where walls face each other across less than twice the clearance, the offsets of both cross
/// and the slit lies behind them; those places are returned. Keeps the mesh welded and its
/// border where it was, less the clearance.
///
/// With `bodies`, only the vertices within 1.5 mm of their facets' boxes are held and split:
/// elsewhere the offset cannot meet them, and it moves along the normals alone. The parts of a
/// body serve as well as the body: its facets lie on theirs.
///
/// With `surface`, a copy of `mesh` as it is that `prepareOffsetSurface` has prepared since its
/// last edit, the clearance is measured from that copy, and what was built on it stays for whoever
/// measures from it next.
ScanOffset offsetKeepingClearance(CFlatMesh& mesh, double clearance,
                                  std::span<const CFlatMesh* const> bodies = {},
                                  const CFlatMesh* surface = nullptr);

/// Where an offset held near bodies can meet them: the cells of a coarse grid within 1.5 mm of
/// their facets' boxes. Laid out apart from the offset, so that it can be while the scan is still
/// being cleaned; the bodies may go once it is made.
class OffsetReach {
 public:
  explicit OffsetReach(std::span<const CFlatMesh* const> bodies);
  bool contains(const Point3f& point) const;

 private:
  std::array<int, 3> cellOf(const Point3f& point) const;
  std::size_t indexOf(const std::array<int, 3>& cell) const;

  Box3f m_box;
  std::array<int, 3> m_count{};
  std::vector<char> m_marked;
};

/// The same held near the bodies of `reach`, or everywhere without it.
ScanOffset offsetKeepingClearance(CFlatMesh& mesh, double clearance, const OffsetReach* reach,
                                  const CFlatMesh* surface = nullptr);

/// Builds on the scan what its offset is measured by: its normals, adjacency and search structure.
/// They stay until the scan is edited, so that this can be done while a body is still being made.
void prepareOffsetSurface(CFlatMesh& surface);
