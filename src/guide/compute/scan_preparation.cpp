#include "guide/compute/scan_preparation.h"

#include <QCoreApplication>

#include <algorithm>

#include "kernel/boolean/curtain.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("StentConstruction", text); }

constexpr int kFragmentPolygons = 50;
/// A hole of this many edges or more is taken for a part's border.
constexpr int kBorderEdges = 100;

// The part keeps its longest loop open, which is its border; all others are holes.
void closePartHoles(CFlatMesh& part) {
  int longest = 0;
  for (const auto& loop : part.getBoundaryLoops()) longest = std::max(longest, loop.count());
  closeHoles(part, std::min(longest, kBorderEdges));
}

}  // namespace

PreparedScan prepareScanForDifference(const CFlatMesh& scan, const CFlatMesh& body,
                                      const std::optional<Vec3d>& workingDirection,
                                      double clearance) {
  PreparedScan prepared;
  CFlatMesh welded(scan);
  welded.mergeDuplicateVertices(1e-5);

  auto copy = std::make_unique<CFlatMesh>();
  int dropped = 0;
  auto parts = welded.splitIntoComponents();
  if (parts.empty()) parts.push_back(std::make_unique<CFlatMesh>(std::move(welded)));
  for (auto& part : parts) {
    if (part->getNumberOfPolygons() <= kFragmentPolygons) {
      ++dropped;
      continue;
    }
    closePartHoles(*part);
    copy->appendMesh(*part);
  }
  copy->mergeDuplicateVertices(1e-8);
  if (dropped > 0) {
    prepared.notes.push_back(tr("%1 loose fragments of the model scan were ignored.").arg(dropped));
  }

  if (workingDirection && boundaryStripIntersects(&body, copy.get())) {
    setOuterAngleOnBoundaries(*copy, 0.75);
    addCurtainToBoundary(*copy, -*workingDirection, 0.3);
  }
  copy->displaceAlongNormals(clearance);
  prepared.mesh = std::move(copy);
  return prepared;
}
