#include "export/stl/template_files.h"

#include <vtkPolyData.h>

#include <cmath>
#include <limits>

#include "casefile/meshes/mesh_conversions.h"
#include "export/stl/transformed_stl.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

ON_Xform exportTransform(const ON_Xform& placement, const std::optional<ON_Xform>& modelPlacement) {
  if (!modelPlacement) return placement;
  return modelPlacement->Inverse() * placement;
}

QString radiologicalGuidePath(const QString& stentPath) {
  return QString(stentPath).replace(QStringLiteral(".stl"), QStringLiteral("-rguide.stl"));
}

double openEdgeLength(vtkPolyData* mesh) {
  const std::unique_ptr<CFlatMesh> flat = polyDataToFlatMesh(mesh);
  if (!flat) return std::numeric_limits<double>::quiet_NaN();
  flat->computePolygonEdges();
  return boundaryLength(flat.get());
}

bool isClosedBody(double openEdgeLength) { return openEdgeLength < 5.0; }

WrittenFiles writeTemplateFiles(const TemplateFiles& files, const QString& path) {
  WrittenFiles written;
  const auto write = [&](const PlacedSurface& surface, const QString& name) {
    const ON_Xform transform = exportTransform(surface.placement, files.modelPlacement);
    if (!writePolyDataStl(surface.mesh, name, transform, &written.error)) return false;
    written.paths << name;
    return true;
  };
  if (write(files.stent, path) && files.radiologicalGuide)
    write(*files.radiologicalGuide, radiologicalGuidePath(path));
  return written;
}
