/*
 * Loads a scan body's POL mesh in the background and hands it out once it is parsed. Both load
 * calls first collect any earlier load, then start `parsePol` through `startBeside` and keep the
 * future. `wait()` moves the finished result into the members, so the task itself touches none of
 * them.
 */
#include "implants/scanbodies/scan_body.h"

#include <QString>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/base/beside.h"
#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/resources.h"

namespace {

/// The mesh, and how many of its polygons named no vertex and were left out.
ParsedPol parsePol(const std::string& bytes) {
  if (bytes.empty()) return {};
  auto mesh = std::make_unique<CFlatMesh>();
  int invalid = 0;
  if (!Mesh::readPolBytesCountingInvalid(*mesh, bytes, invalid) ||
      mesh->getNumberOfPolygons() == 0) {
    return {};
  }
  return {std::move(mesh), invalid};
}

// Slashes around the folder are dropped so that the parts join with one: folder "/ABUTMENTS/" and
// name "a" give ":/ABUTMENTS/a", and an empty folder gives ":/a".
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
  if (!m_pending.valid()) return;
  // `get()` blocks until the result is there and leaves the future invalid, so a second call
  // returns at once. A failed load arrives as a null mesh and replaces the one held before.
  ParsedPol parsed = m_pending.get();
  m_mesh = std::move(parsed.mesh);
  m_leftOutPolygons = parsed.leftOutPolygons;
}

bool oxaScanBodyModel::loadFromResource(const std::string& meshName, const std::string& folder) {
  wait();
  const QString path = resourcePath(meshName, folder);
  // Path and name are captured by value, as the task can outlive this call.
  m_pending = startBeside([path, meshName] {
    const QByteArray bytes = readResourceBytes(path);
    ParsedPol parsed = parsePol(bytes.toStdString());
    if (parsed.mesh) parsed.mesh->setName(meshName.substr(0, 128));
    return parsed;
  });
  return true;
}

bool oxaScanBodyModel::loadFromPolData(std::string bytes) {
  wait();
  m_pending = startBeside([bytes = std::move(bytes)] { return parsePol(bytes); });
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

int oxaScanBodyModel::leftOutPolygons() {
  wait();
  return m_mesh ? m_leftOutPolygons : 0;
}

oxaScanBody::oxaScanBody(std::string name)
    : m_model(std::make_unique<oxaScanBodyModel>()), m_name(std::move(name)) {}

oxaScanBody::~oxaScanBody() = default;
