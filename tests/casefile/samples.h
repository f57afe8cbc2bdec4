#pragma once

#include <gmock/gmock.h>
#include <vtkCellArray.h>
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace test {

using Cells = std::vector<std::vector<vtkIdType>>;

inline const Cells kTetrahedronFaces{{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};

/// Cells over the corners of a tetrahedron with legs of that length along the axes.
inline vtkSmartPointer<vtkPolyData> tetrahedron(double size = 1,
                                                const Cells& faces = kTetrahedronFaces) {
  vtkNew<vtkPoints> points;
  points->InsertNextPoint(0, 0, 0);
  points->InsertNextPoint(size, 0, 0);
  points->InsertNextPoint(0, size, 0);
  points->InsertNextPoint(0, 0, size);
  vtkNew<vtkCellArray> polygons;
  for (const auto& face : faces) polygons->InsertNextCell(face.size(), face.data());
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->SetPoints(points);
  mesh->SetPolys(polygons);
  return mesh;
}

inline Cells polygonsOf(vtkPolyData* mesh) {
  Cells cells;
  vtkNew<vtkIdList> ids;
  for (vtkIdType i = 0; mesh && i < mesh->GetNumberOfPolys(); ++i) {
    mesh->GetPolys()->GetCellAtId(i, ids);
    cells.emplace_back(ids->begin(), ids->end());
  }
  return cells;
}

/// The size that `tetrahedron` was given; 0 for an object without a mesh.
inline double sizeOf(const oxaPolyData* object) {
  return object && object->getMesh() ? object->GetBBox().m_max.x : 0;
}

inline oxaPolyData* addMesh(oxaDocument& document, std::string_view name,
                            vtkPolyData* mesh = nullptr, const QString& key = {}) {
  auto object = std::make_shared<oxaPolyData>();
  attachOxaUserData(object.get(), name);
  object->setPolyData(mesh, key);
  document.addObject(object);
  return object.get();
}

inline QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path); }

/// Saves the document as the first version of a case whose geometry file is `path`: the side files
/// first, then the geometry file, as the program saves.
inline testing::AssertionResult saveFirstVersion(oxaDocument& document, const QString& path,
                                                 ScriptedPrompts& prompts) {
  document.prepareVersionsForSave(1);
  if (!document.writeSideFiles(path))
    return testing::AssertionFailure() << "no side files beside " << path.toStdString();
  if (!document.writeGeometryFile(path, prompts))
    return testing::AssertionFailure() << "no geometry file: " << prompts.text();
  return testing::AssertionSuccess();
}

inline testing::AssertionResult saveFirstVersion(oxaDocument& document, const QString& path) {
  ScriptedPrompts prompts;
  return saveFirstVersion(document, path, prompts);
}

}  // namespace test
