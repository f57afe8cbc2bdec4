/*
 * Reads POL meshes from streams, byte arrays, models and resources, which all end in one helper
 * that parses the bytes and then builds the derived data. The reader for display goes its own way:
 * it parses into a local mesh and converts that to VTK data without building the derived data.
 */
#include "catalogue/pol_meshes.h"

#include <vtkPolyData.h>

#include <istream>
#include <iterator>
#include <span>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/resources.h"

namespace {

std::unique_ptr<CFlatMesh> readWithNormals(std::span<const char> bytes) {
  auto mesh = std::make_unique<CFlatMesh>();
  // A failed read drops the half-filled mesh, so callers never see one without its derived data.
  if (!mesh->readPolBytes({bytes.data(), bytes.size()})) return nullptr;
  mesh->buildDerivedData();
  return mesh;
}

}  // namespace

std::unique_ptr<CFlatMesh> readPolMeshFromStream(std::istream& stream) {
  // Seeking clears a mere end-of-file state, so a stream already read to its end can be read
  // again; one that has failed gives null.
  if (!stream.seekg(0)) return nullptr;
  // The helper only views the bytes; the temporary string lives until the call has returned, which
  // is long enough.
  return readWithNormals(std::string(std::istreambuf_iterator<char>(stream), {}));
}

std::unique_ptr<CFlatMesh> readPolMeshFromByteArray(const QByteArray& bytes) {
  return readWithNormals({bytes.begin(), bytes.end()});
}

std::unique_ptr<CFlatMesh> readPolMeshFromModel(const zarn::IModel3D* model) {
  return model ? readWithNormals(model->getData()) : nullptr;
}

std::unique_ptr<CFlatMesh> loadPolMeshFromResource(const QString& name, const QString& folder) {
  return readPolMeshFromByteArray(readResourceBytes(name, folder));
}

vtkSmartPointer<vtkPolyData> readPolMeshFromBlob(const QByteArray& bytes) {
  CFlatMesh mesh;
  if (!mesh.readPolBytes({bytes.begin(), bytes.end()}) || mesh.getNumberOfPolygons() == 0) {
    return nullptr;
  }
  return meshToPolyData(&mesh);
}
