/*
 * Builds and checks the bodies that exports put into a mesh. The cone and the turned profile take
 * the same path: a NURBS surface is tessellated into a piece of its own, moved by the two optional
 * matrices and only then appended, so the moves leave alone what the target already holds. The
 * union hands its result over only once it is a closed solid after mending. Apart from these, the
 * edge queue feeds a region-growing walk whose states and set belong to the caller and last
 * between calls.
 */
#include "export/stl/export_meshes.h"

#include <QCoreApplication>

#include "guide/compute/guide_checks.h"
#include "kernel/base/log.h"
#include "kernel/base/transformation.h"
#include "kernel/base/vector.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"

bool coneIntoMesh(CFlatMesh& target, double height1, double height2, const double* first,
                  const double* second, double radius1, double radius2, bool capStart,
                  bool capEnd) {
  const std::unique_ptr<iTorv::NurbsSurf> cone =
      coneSurface(radius1, radius2, height1, height2, capStart, capEnd);
  if (!cone) return true;
  CFlatMesh piece;
  meshFromNurbsSurfPerSpan(cone.get(), piece, 5, 2);
  // The order matters. With a lift by 2 along z first and a quarter turn about x second, the point
  // (0, 0, 1) goes to (0, 0, 3) and then to (0, -3, 0); the other way round it would end at (0,
  // -1, 2).
  if (first) transformMesh(piece, C3DTransformation(first));
  if (second) transformMesh(piece, C3DTransformation(second));
  target.appendMesh(piece, false);
  return true;
}

std::unique_ptr<CFlatMesh> uniteIntoOneSolid(const CFlatMesh& a, const CFlatMesh& b,
                                             QString& failure) {
  // As far round each crossing as a mend of the template's elements reaches.
  constexpr int kMendRings = 4;
  std::string reason;
  auto united = meshBoolean(&a, &b, kUnion, nullptr, 1.75, kKeepStrays, &reason);
  // A union without polygons counts as a failure too, and the fixed text stands in where no reason
  // came back.
  if (!united || united->getNumberOfPolygons() == 0) {
    failure = reason.empty() ? QCoreApplication::translate("Export", "their union is empty")
                             : QString::fromStdString(reason);
    return nullptr;
  }
  if (const Mesh::SolidFaults faults = mendSolidFaults(*united, kMendRings);
      !faults.isClosedSolid()) {
    failure = describeSolidFaults(faults);
    return nullptr;
  }
  // Text left in the caller's string by an earlier attempt would otherwise read as a failure of
  // this one.
  failure.clear();
  return united;
}

bool revolveProfileIntoMesh(CFlatMesh& target, const iTorv::NurbsSurf& profile, const double* first,
                            const double* second) {
  const std::unique_ptr<iTorv::NurbsSurf> surface =
      iTorv::revolve(profile, Vector(0, 0, 0), Vector(0, 0, 1));
  if (!surface) return false;
  CFlatMesh piece;
  meshFromNurbsSurfPerSpan(surface.get(), piece, 4, 4);
  // The seam and the poles of the turn come out twice.
  piece.mergeDuplicateVertices(1e-8);
  if (first) transformMesh(piece, C3DTransformation(first));
  if (second) transformMesh(piece, C3DTransformation(second));
  target.appendMesh(piece, false);
  return true;
}

void queuePolygonEdges(int polygon, const CFlatMesh& mesh, std::vector<EdgeWalk>& states,
                       std::set<int>& queued) {
  const int corners = mesh.getPolygonSize(polygon);
  if (corners < 1) return;
  const Mesh::EdgeList& edges = mesh.polygonEdges();
  int previous = mesh.getPolygonVertex(polygon, 0);
  // The last step wraps to corner 0 and so closes the outline: corners 7, 8, 9 give the sides 7-8,
  // 8-9 and 9-7.
  for (int k = 1; k <= corners; ++k) {
    const int current = mesh.getPolygonVertex(polygon, k % corners);
    const int edge = mesh.findEdge(previous, current);
    previous = current;
    if (edge < 0 || edge >= static_cast<int>(states.size())) {
      logfile::diagnostics() << "uups eNum could not be relocated \n";
      continue;
    }
    if (states[edge] == EdgeWalk::Finished || edges[edge].isBoundary()) continue;
    // The insertion decides, so a side shared by two polygons is queued once. Nothing here marks a
    // side Finished: the walk must do that when it takes one out, or a later polygon queues it
    // again.
    if (queued.insert(edge).second) states[edge] = EdgeWalk::Queued;
  }
}
