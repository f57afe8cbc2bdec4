/*
 * Sorts the template part's pieces by whether some pin's point lies within them, and moves the
 * others into a mesh of their own. The test counts crossings along a line, so it needs closed
 * pieces.
 */
#include "guide/split/unheld_pieces.h"

#include <algorithm>

#include "kernel/mesh/geometry/solid_faults.h"

namespace {

// Whether the point lies within the closed piece: a line from it leaves the piece once more than
// it enters it.
bool liesWithin(const CFlatMesh& piece, const Point3d& at) {
  // The hits may lie on both sides of the point, so those behind it are left out. Three ahead mean
  // within, two mean outside.
  const Mesh::HitList hits = piece.findLineHits(Point3f(at), Vec3f(0.37f, 0.55f, 0.75f));
  const auto ahead =
      std::ranges::count_if(hits, [](const Mesh::CBaseHitInfo& hit) { return hit.signedT > 0; });
  return ahead % 2 == 1;
}

}  // namespace

UnheldPieces takeOutUnheldPieces(CFlatMesh& templatePart, const std::vector<Point3d>& pinsAt) {
  // Pieces are told apart by shared sides, so corners at the same place must first be one vertex.
  templatePart.mergeIdenticalVertices();
  const std::vector<std::vector<int>> pieces = Mesh::partsBySharedSides(templatePart);
  UnheldPieces unheld;
  unheld.pieces = static_cast<int>(pieces.size());
  if (pieces.size() < 2 || pinsAt.empty()) return unheld;
  std::vector<int> doomed;
  for (const std::vector<int>& piece : pieces) {
    CFlatMesh polygons;
    templatePart.copyPolygonsTo(piece, polygons);
    if (std::ranges::any_of(pinsAt, [&](const Point3d& at) { return liesWithin(polygons, at); })) {
      ++unheld.held;
      continue;
    }
    doomed.insert(doomed.end(), piece.begin(), piece.end());
    const Box3f box = polygons.getBoundingBox();
    unheld.middles.push_back(Point3d(0.5 * (Vec3d(Point3d(box.min)) + Vec3d(Point3d(box.max)))));
  }
  if (unheld.middles.size() == pieces.size()) {
    unheld.middles.clear();
    return unheld;
  }
  // Copied before the deletion, while the polygon numbers still apply.
  templatePart.copyPolygonsTo(doomed, unheld.taken);
  templatePart.deletePolygons(doomed);
  templatePart.removeUnusedVertices();
  return unheld;
}
