#pragma once

#include <vtkSmartPointer.h>

#include <memory>
#include <string>

class CFlatMesh;
class ON_Mesh;
class ONX_Model;
class vtkPolyData;
class vtkTransform;
struct ON_Xform;
namespace Mesh {
class CBaseMesh;
}

// Between the meshes of VTK, the kernel and the archive. Points keep their indices, only polygons
// are converted, and null gives null.

/// Leaves out polygons with a corner that is not finite. It only reads `mesh`, so worker threads
/// may convert one that is shared.
std::unique_ptr<CFlatMesh> polyDataToFlatMesh(vtkPolyData* mesh, const ON_Xform& placement);
std::unique_ptr<CFlatMesh> polyDataToFlatMesh(vtkPolyData* mesh, vtkTransform* transform = nullptr);

vtkSmartPointer<vtkPolyData> meshToPolyData(const Mesh::CBaseMesh* mesh);

/// Triangles and quads alone. Null also for a mesh without polygons.
std::unique_ptr<ON_Mesh> polyDataToOnMesh(vtkPolyData* mesh);
vtkSmartPointer<vtkPolyData> onMeshToPolyData(const ON_Mesh* mesh);

std::unique_ptr<CFlatMesh> onMeshToFlatMesh(const ON_Mesh* mesh);
/// In triangles, for which it expects convex polygons. Null also for a mesh without any.
std::unique_ptr<ON_Mesh> flatMeshToOnMesh(const Mesh::CBaseMesh* mesh);

/// Adds that mesh on layer 0. False, and no change, if there is none.
bool addFlatMeshToModel(ONX_Model& model, const Mesh::CBaseMesh* mesh,
                        std::u16string name = u"converted FlatMesh");
