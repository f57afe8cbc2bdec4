/*
 * Gathers what is needed to show an imported mesh with its picture: geometry, texture coordinates,
 * file name and image. The parts are filled in that order, and an early return leaves the later
 * ones empty, so a caller can use the geometry without a texture.
 */
#include "casefile/meshes/textured_mesh.h"

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>

#include <QDir>

#include "casefile/images/image_files.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

vtkSmartPointer<vtkFloatArray> textureCoordinatesOf(const ON_Mesh& mesh) {
  auto coordinates = vtkSmartPointer<vtkFloatArray>::New();
  coordinates->SetName("TextureCoordinates");
  coordinates->SetNumberOfComponents(2);
  for (const ON_2fPoint& pair : mesh.m_T) coordinates->InsertNextTuple2(pair.x, pair.y);
  return coordinates;
}

QString textureFileNameOf(const ONX_Model_Object& record, const ONX_Model& model) {
  const int material = record.m_attributes.m_material_index;
  // An object may have no material or an index outside the table; both give an empty name, which
  // ends the search for a texture.
  if (material < 0 || material >= std::ssize(model.m_material_table)) return {};
  const std::vector<ON_Texture>& textures = model.m_material_table[material].m_textures;
  return textures.empty() ? QString() : toQString(textures.front().m_filename);
}

// The name is most often a path on the machine that made the model, with backslashes.
QString locate(QString name, const QString& folder) {
  if (QFileInfo(name).isFile()) return name;
  // Slashes are unified before the last section is taken: "maps\skin.png" with the folder "/case"
  // becomes "/case/skin.png".
  return QDir(folder).filePath(name.replace('\\', '/').section('/', -1));
}

}  // namespace

TexturedMesh readMeshTexture(const ONX_Model_Object& record, const ONX_Model& model,
                             const QString& folder) {
  TexturedMesh result;
  const ON_Mesh* mesh = ON_Mesh::Cast(record.m_object.get());
  if (!mesh) return result;
  // An invalid mesh is reported in the log and converted all the same.
  if (ON_ErrorLog log; !mesh->IsValid(&log))
    logfile::diagnostics() << "m is invalid:" << log.text();

  result.mesh = onMeshToPolyData(mesh);
  result.textureCoordinates = textureCoordinatesOf(*mesh);
  if (logfile::isLogging()) {
    polyDataToFlatMesh(result.mesh)->writePolFile(logfile::debugPath("uvMesh.pol"));
  }

  // Without texture coordinates a picture could not be laid on the mesh, so the material is not
  // even asked.
  if (mesh->HasTextureCoordinates()) result.textureFileName = textureFileNameOf(record, model);
  if (result.textureFileName.isEmpty()) return result;
  const QString path = locate(result.textureFileName, folder);
  result.texture = readImageFile(path);
  // The path is set only with a picture, while textureFileName stays set on failure, so a caller
  // can tell which file was not read.
  if (result.texture) result.texturePath = path;
  return result;
}
