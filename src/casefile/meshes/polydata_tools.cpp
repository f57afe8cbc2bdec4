/*
 * Measures and edits VTK meshes in place. Both editing functions write into the mesh's own
 * vtkPoints, so another mesh that shares those points changes too.
 */
#include "casefile/meshes/polydata_tools.h"

#include <vtkCellArray.h>
#include <vtkPolyData.h>

#include <numbers>

ON_BoundingBox computeTransformedRanges(vtkPolyData* mesh, const ON_Xform& transform) {
  ON_BoundingBox box;
  for (vtkIdType i = 0; mesh && i < mesh->GetNumberOfPoints(); ++i) {
    double point[3];
    mesh->GetPoint(i, point);
    box.Include(transform * ON_3dPoint(point));
  }
  return box;
}

bool shiftPointsAlongZ(vtkPolyData* mesh, double distance) {
  if (!mesh) return false;
  vtkPoints* points = mesh->GetPoints();
  if (!points) return true;
  for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
    const ON_3dPoint point(points->GetPoint(i));
    points->SetPoint(i, point.x, point.y, point.z + distance);
  }
  // SetPoint does not mark the points as changed; without this, cached bounds and rendering would
  // keep the old positions.
  points->Modified();
  return true;
}

bool addFlatRing(vtkPolyData* mesh) {
  if (!mesh) return false;
  const ON_BoundingBox box = computeTransformedRanges(mesh, ON_Xform::Identity());
  if (!box.IsValid() || box.m_max.z <= 0.05) return false;
  // The ring is centred on the z axis, not on the box. A model 4 by 4 wide gives an inner radius
  // of (2 + 0.2) * 0.5 = 1.1 and an outer one of 2.42.
  const double inner = (std::max(box.Diagonal().x, box.Diagonal().y) * 0.5 + 0.2) * 0.5;

  constexpr int kSegments = 27;
  vtkPoints* points = mesh->GetPoints();
  const vtkIdType first = points->GetNumberOfPoints();
  // A mesh without polygons answers with an empty array that all such meshes share.
  vtkNew<vtkCellArray> polygons;
  polygons->DeepCopy(mesh->GetPolys());
  for (int k = 0; k < kSegments; ++k) {
    const double angle = 2 * std::numbers::pi * k / kSegments;
    for (const double radius : {inner, 2.2 * inner}) {
      points->InsertNextPoint(radius * std::cos(angle), radius * std::sin(angle), 0);
    }
    // Points go in as pairs, inner then outer, so pair k starts at first + 2k. The modulo closes
    // the ring: segment 26 joins back to pair 0.
    const vtkIdType here = first + 2 * k, next = first + 2 * ((k + 1) % kSegments);
    polygons->InsertNextCell({here, here + 1, next + 1, next});
  }
  points->Modified();
  mesh->SetPolys(polygons);
  // Discards the cell lookup built for the old polygons; VTK builds it again when it is needed.
  mesh->DeleteCells();
  return true;
}
