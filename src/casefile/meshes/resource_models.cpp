/*
 * Reads a resource's bytes into memory and parses them there as a mesh or as a model.
 */
#include "casefile/meshes/resource_models.h"

#include <vtkPolyData.h>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/archive/model.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/resources.h"

vtkSmartPointer<vtkPolyData> readResourceMesh(const QString& name) {
  CFlatMesh mesh;
  // The local mesh may end here because meshToPolyData copies its points and corners.
  return mesh.readPolBytes(readResourceBytes(name).toStdString()) ? meshToPolyData(&mesh) : nullptr;
}

bool readDocumentFromResource(const QString& name, ONX_Model& model) {
  std::istringstream bytes(readResourceBytes(name).toStdString());
  streamArchive archive(bytes);
  return model.Read(archive) && model.IsValid();
}
