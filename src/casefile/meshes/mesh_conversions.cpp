/*
 * Two helpers walk a VTK mesh, forEachPoint first and forEachPolygon after it, so that a corner
 * can be checked against vertices already added. The way into VTK is makePolyData, which takes a
 * vertex container and a function that gives the corners of polygon n. Results own copies of their
 * data and do not depend on the source staying alive. What goes into a model passes through
 * flatMeshToOnMesh and therefore arrives as triangles.
 */
#include "casefile/meshes/mesh_conversions.h"

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>

#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

void forEachPoint(vtkPolyData& mesh, auto visit) {
  for (vtkIdType i = 0; i < mesh.GetNumberOfPoints(); ++i) {
    // GetPoint fills this local array. The overload that returns a pointer uses a buffer inside
    // the mesh, which threads reading the same mesh would share.
    double point[3];
    mesh.GetPoint(i, point);
    visit(ON_3dPoint(point));
  }
}

// Not by cell id, which counts vertices and lines first.
void forEachPolygon(vtkPolyData& mesh, auto visit) {
  // An iterator of its own leaves the traversal position stored in the cell array alone, so
  // several threads can walk one mesh.
  const auto cells = vtk::TakeSmartPointer(mesh.GetPolys()->NewIterator());
  std::vector<int> corners;
  for (cells->GoToFirstCell(); !cells->IsDoneWithTraversal(); cells->GoToNextCell()) {
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    cells->GetCurrentCell(count, ids);
    // The ids are copied and narrowed from vtkIdType to int, and the vector is reused, so a
    // visitor must copy the corners if it wants to keep them.
    corners.assign(ids, ids + count);
    visit(corners);
  }
}

vtkSmartPointer<vtkPolyData> makePolyData(const auto& vertices, int polygonCount, auto cornersOf) {
  vtkNew<vtkPoints> points;
  points->SetNumberOfPoints(vertices.size());
  // The points are copied as raw bytes into vtkPoints, which holds floats by default. A vertex
  // type of another size would overrun or misplace them, so it must not compile.
  static_assert(sizeof(vertices[0]) == 3 * sizeof(float));
  std::ranges::copy(std::as_bytes(std::span(vertices)),
                    static_cast<std::byte*>(points->GetVoidPointer(0)));

  vtkNew<vtkCellArray> polygons;
  // The estimate of three corners a polygon only reserves memory; larger polygons still fit.
  polygons->AllocateEstimate(polygonCount, 3);
  std::vector<vtkIdType> ids;
  for (int polygon = 0; polygon < polygonCount; ++polygon) {
    const std::span<const int> corners = cornersOf(polygon);
    ids.assign(corners.begin(), corners.end());
    polygons->InsertNextCell(ids.size(), ids.data());
  }

  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->SetPoints(points);
  mesh->SetPolys(polygons);
  return mesh;
}

}  // namespace

std::unique_ptr<CFlatMesh> polyDataToFlatMesh(vtkPolyData* mesh, const ON_Xform& placement) {
  if (!mesh) return nullptr;
  auto flat = std::make_unique<CFlatMesh>();
  forEachPoint(*mesh, [&](const ON_3dPoint& point) {
    const ON_3dPoint placed = placement * point;
    flat->addVertex({placed.x, placed.y, placed.z});
  });
  // The range test comes first because a VTK cell may name a point that does not exist, and
  // getVertex must not be asked for that one.
  const auto isUsable = [&](int vertex) {
    return flat->isVertex(vertex) && flat->getVertex(vertex).isFinite();
  };
  forEachPolygon(*mesh, [&](const std::vector<int>& corners) {
    // The polygon is dropped but its vertices stay, since removing one would shift the indices of
    // those after it.
    if (!corners.empty() && std::ranges::all_of(corners, isUsable)) flat->addPolygon(corners);
  });
  return flat;
}

std::unique_ptr<CFlatMesh> polyDataToFlatMesh(vtkPolyData* mesh, vtkTransform* transform) {
  return polyDataToFlatMesh(
      mesh, transform ? ON_Xform(transform->GetMatrix()->GetData()) : ON_Xform::Identity());
}

vtkSmartPointer<vtkPolyData> meshToPolyData(const Mesh::CBaseMesh* mesh) {
  if (!mesh) return nullptr;
  return makePolyData(mesh->vertices(), mesh->getNumberOfPolygons(),
                      [&](int polygon) { return mesh->getPolygonVertices(polygon); });
}

std::unique_ptr<ON_Mesh> polyDataToOnMesh(vtkPolyData* mesh) {
  if (!mesh || mesh->GetNumberOfPolys() == 0) return nullptr;
  auto converted = std::make_unique<ON_Mesh>();
  forEachPoint(*mesh, [&](const ON_3dPoint& point) { converted->m_V.emplace_back(point); });
  forEachPolygon(*mesh, [&](const std::vector<int>& at) {
    // A triangle is stored as a face whose last corner is repeated: corners 5, 6, 7 become 5, 6,
    // 7, 7, while a quad's back() is its fourth corner.
    if (at.size() == 3 || at.size() == 4)
      converted->m_F.emplace_back(at[0], at[1], at[2], at.back());
  });
  return converted;
}

vtkSmartPointer<vtkPolyData> onMeshToPolyData(const ON_Mesh* mesh) {
  if (!mesh) return nullptr;
  return makePolyData(mesh->m_V, mesh->FaceCount(), [&](int index) {
    const ON_MeshFace& face = mesh->m_F[index];
    // CornerCount leaves out the repeated corner, so a triangle comes back with three corners and
    // not four.
    return std::span(face.vi.data(), face.CornerCount());
  });
}

std::unique_ptr<CFlatMesh> onMeshToFlatMesh(const ON_Mesh* mesh) {
  if (!mesh) return nullptr;
  auto flat = std::make_unique<CFlatMesh>();
  for (const ON_3fPoint& point : mesh->m_V) flat->addVertex({point.x, point.y, point.z});
  for (const ON_MeshFace& face : mesh->m_F) {
    flat->addPolygon(std::span(face.vi.data(), face.CornerCount()));
  }
  return flat;
}

std::unique_ptr<ON_Mesh> flatMeshToOnMesh(const Mesh::CBaseMesh* mesh) {
  if (!mesh) return nullptr;
  auto converted = std::make_unique<ON_Mesh>();
  for (const Point3f& p : mesh->vertices()) converted->m_V.emplace_back(p.x(), p.y(), p.z());
  for (int polygon = 0; polygon < mesh->getNumberOfPolygons(); ++polygon) {
    const std::span<const int> at = mesh->getPolygonVertices(polygon);
    // Each round cuts off every other corner, which makes fewer slivers than a fan.
    for (std::size_t stride = 1; 2 * stride < at.size(); stride *= 2) {
      for (std::size_t i = 0; i + stride < at.size(); i += 2 * stride) {
        // Past the end the triangle closes at corner 0. A quad gives (0,1,2) and (2,3,0); a
        // pentagon gives (0,1,2) and (2,3,4) at stride 1, then (0,2,4) at stride 2.
        const std::size_t last = i + 2 * stride < at.size() ? i + 2 * stride : 0;
        converted->m_F.emplace_back(at[i], at[i + stride], at[last]);
      }
    }
  }
  return converted->m_F.empty() ? nullptr : std::move(converted);
}

bool addFlatMeshToModel(ONX_Model& model, const Mesh::CBaseMesh* mesh, std::u16string name) {
  std::unique_ptr<ON_Mesh> converted = flatMeshToOnMesh(mesh);
  if (!converted) return false;
  model.AddObject(std::move(converted), 0, std::move(name));
  return true;
}
