/*
 * Cuts a mesh with too many open edges back to its largest connected piece, so that the cleaning
 * at the end runs on that piece alone.
 */
#include "kernel/boolean/repair/largest_part.h"

#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/mesh/flat_mesh.h"

std::unique_ptr<CFlatMesh> keepLargestMeshPart(std::unique_ptr<CFlatMesh> mesh) {
  constexpr int kTolerableOpenEdges = 108;
  if (!mesh || mesh->countBoundaryEdges() <= kTolerableOpenEdges) return mesh;
  mesh->computePolygonEdges();
  peelBoundaryFacets(mesh.get(), 0);
  auto parts = mesh->splitIntoComponents();
  std::unique_ptr<CFlatMesh>* largest = nullptr;
  for (auto& part : parts) {
    if (!largest || part->getNumberOfPolygons() > (*largest)->getNumberOfPolygons()) {
      largest = &part;
    }
  }
  // Without parts the mesh goes back as peeled, and uncleaned.
  if (!largest) return mesh;
  auto kept = std::move(*largest);
  cleanMesh(kept.get());
  return kept;
}
