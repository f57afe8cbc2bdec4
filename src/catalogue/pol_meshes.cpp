#include "catalogue/pol_meshes.h"

#include <vtkPolyData.h>

// TODO(readPolStream): the readers that give a `CFlatMesh`.

vtkSmartPointer<vtkPolyData> readPolMeshFromBlob(const QByteArray& /*bytes*/) {
  // TODO(meshToPolyData): read the mesh and convert it.
  return nullptr;
}
