/*
 * Builds the new polylines in a local list beside their lengths, so that sorting and layer
 * numbering touch the new curves only and leave those already in the caller's list alone.
 */
#include "kernel/modelling/boundary_polylines.h"

#include <algorithm>

#include "kernel/nurbs/facetting/arc_length.h"

bool getBoundaryPolylines(const Mesh::CBaseMesh& mesh, OwnedNurbsList& curves) {
  struct Measured {
    double length;
    std::unique_ptr<iTorv::NurbsSurf> curve;
  };
  std::vector<Measured> found;
  for (const Mesh::EdgeList& loop : mesh.getBoundaryLoops()) {
    const int sides = loop.count();
    if (sides < 2) continue;
    auto curve = std::make_unique<iTorv::NurbsSurf>(knots(sides - 1, 1, 0, 1, knots::CyclicEnd));
    for (int j = 0; j < sides; ++j) curve->setCtrlPt(j, 0, Point3d(mesh.getVertex(loop[j].from)));
    const double length = approximateArcLength(*curve, 100, false);
    found.push_back({length, std::move(curve)});
  }
  // Stable, so loops of equal length keep the order in which the mesh gave them.
  std::ranges::stable_sort(found, std::ranges::greater(), &Measured::length);
  int layer = 0;
  for (Measured& entry : found) {
    entry.curve->setLayer(++layer);
    curves.push_back(std::move(entry.curve));
  }
  return !curves.empty();
}
