#include "implants/scanbodies/scan_body.h"

#include <QString>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/resources.h"

namespace {

std::unique_ptr<CFlatMesh> parsePol(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  if (!mesh->readPolBytes(bytes) || mesh->getNumberOfPolygons() == 0) return nullptr;
  return mesh;
}

QString resourcePath(const std::string& meshName, const std::string& folder) {
  const QString name = QString::fromStdString(meshName);
  if (name.startsWith(':')) return name;
  QString path = QString::fromStdString(folder);
  while (path.startsWith('/')) path.remove(0, 1);
  while (path.endsWith('/')) path.chop(1);
  return ":/" + (path.isEmpty() ? name : path + "/" + name);
}

}  // namespace

oxaScanBodyModel::oxaScanBodyModel() : m_polyData(vtkSmartPointer<vtkPolyData>::New()) {}

oxaScanBodyModel::~oxaScanBodyModel() { wait(); }

void oxaScanBodyModel::wait() {
  if (m_pending.valid()) m_mesh = m_pending.get();
}

bool oxaScanBodyModel::loadFromResource(const std::string& meshName, const std::string& folder) {
  wait();
  const QString path = resourcePath(meshName, folder);
  m_pending = std::async(std::launch::async, [path, meshName] {
    const QByteArray bytes = readResourceBytes(path);
    auto mesh = parsePol(bytes.toStdString());
    if (mesh) mesh->setName(meshName.substr(0, 128));
    return mesh;
  });
  return true;
}

bool oxaScanBodyModel::loadFromPolData(std::string bytes) {
  wait();
  m_pending =
      std::async(std::launch::async, [bytes = std::move(bytes)] { return parsePol(bytes); });
  return true;
}

const CFlatMesh* oxaScanBodyModel::getMesh() {
  wait();
  return m_mesh.get();
}

vtkPolyData* oxaScanBodyModel::getPolyData() {
  if (m_polyData->GetNumberOfPolys() > 0) return m_polyData;
  wait();
  if (!m_mesh) return nullptr;
  m_polyData = meshToPolyData(m_mesh.get());
  return m_polyData;
}

bool oxaScanBodyModel::hasMesh() {
  wait();
  return m_mesh != nullptr;
}

oxaScanBody::oxaScanBody(std::string name)
    : m_model(std::make_unique<oxaScanBodyModel>()), m_name(std::move(name)) {}

oxaScanBody::~oxaScanBody() = default;
