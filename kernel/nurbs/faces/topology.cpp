/*
 * Keeps a group of faces in the order added and finds one by its surface's address.
 */
#include "kernel/nurbs/faces/topology.h"

void CTopology::addFace(std::unique_ptr<CFace> face) {
  if (face) faces.push_back(std::move(face));
}

CFace* CTopology::findFace(const CParametricGeometry* surface) const {
  for (const auto& face : faces) {
    if (face->getNurbsSurface() && face->baseSurface() == surface) return face.get();
  }
  return nullptr;
}
