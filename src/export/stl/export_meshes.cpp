#include "export/stl/export_meshes.h"

#include "kernel/base/transformation.h"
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
  if (first) transformMesh(piece, C3DTransformation(first));
  if (second) transformMesh(piece, C3DTransformation(second));
  target.appendMesh(piece, false);
  return true;
}
