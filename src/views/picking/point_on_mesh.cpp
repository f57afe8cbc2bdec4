/*
 * Keeps a picked point and normal in a prop's local coordinates and moves them back to world
 * coordinates on request. The constructor undoes the prop's user transform;
 * `getWorldPointAndNormal` applies the body mesh's placement or, without such a mesh, the prop's
 * transform as it is at that call.
 */
#include "views/picking/point_on_mesh.h"

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkProp3D.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>

#include "casefile/objects/case_object.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "widgets/objects/mesh_display.h"

namespace {

vtkActor* actorOf(const oxaPolyData* mesh) {
  const MeshDisplay* display = MeshDisplay::of(mesh);
  return display ? display->viewActor() : nullptr;
}

vtkTransform* userTransformOf(vtkProp3D* prop) {
  // A user transform of another class than `vtkTransform` counts as none.
  return prop ? vtkTransform::SafeDownCast(prop->GetUserTransform()) : nullptr;
}

}  // namespace

CPointOnMesh::CPointOnMesh(const Vec* point, const Vec* normal, vtkProp3D* prop, ON_Object* object)
    : m_prop(prop) {
  // Comes first so that the mesh of the prop passed in replaces the object's own in `m_polydata`.
  setObject(object);
  if (point) m_point = *point;
  if (normal) m_normal = *normal;
  if (auto* actor = vtkActor::SafeDownCast(prop); actor && actor->GetMapper())
    if (auto* input = vtkPolyData::SafeDownCast(actor->GetMapper()->GetInputAsDataSet()))
      m_polydata = input;
  if (vtkTransform* transform = userTransformOf(prop)) {
    // Inverts a copy, as the prop goes on using its own transform. With a prop moved by 10 along
    // x, the world point (12, 0, 0) is kept as (2, 0, 0).
    auto inverse = vtkSmartPointer<vtkTransform>::New();
    inverse->DeepCopy(transform);
    inverse->Inverse();
    inverse->TransformPoint(m_point.data(), m_point.data());
    inverse->TransformNormal(m_normal.data(), m_normal.data());
  }
}

oxaImplant* CPointOnMesh::setObject(ON_Object* object) {
  // Null clears the object alone; prop and mesh keep their values.
  m_object = object;
  if (auto* mesh = dynamic_cast<oxaPolyData*>(object)) {
    if (vtkActor* actor = actorOf(mesh)) m_prop = actor;
    m_polydata = mesh->getMesh();
  }
  return dynamic_cast<oxaImplant*>(object);
}

bool CPointOnMesh::getPointAndNormal(Vec& point, Vec& normal) const {
  point = m_point;
  normal = m_normal;
  return true;
}

oxaPolyData* CPointOnMesh::getPolyDataObject() const {
  return dynamic_cast<oxaPolyData*>(m_object);
}

vtkProp3D* CPointOnMesh::getProp() const {
  if (m_prop) return m_prop;
  return actorOf(bodyMeshOf(m_object));
}

vtkTransform* CPointOnMesh::getPropTransform() const { return userTransformOf(getProp()); }

void CPointOnMesh::place(const ON_Xform& placement, Vec& point, Vec& normal) {
  const ON_3dPoint moved = placement * ON_3dPoint(point[0], point[1], point[2]);
  // A vector ignores translation but not scale: moving by 5 leaves (0, 0, 1) as it is, scaling by
  // 2 gives (0, 0, 2).
  const ON_3dVector turned = placement * ON_3dVector(normal[0], normal[1], normal[2]);
  point = {moved.x, moved.y, moved.z};
  normal = {turned.x, turned.y, turned.z};
}

bool CPointOnMesh::getWorldPointAndNormal(Vec& point, Vec& normal) const {
  // Written before the tests, so on false the caller holds the local values.
  point = m_point;
  normal = m_normal;
  if (const oxaPolyData* mesh = bodyMeshOf(m_object)) {
    place(getObjectUserDataXform(mesh), point, normal);
    return true;
  }
  if (!m_prop) return false;
  // Without a user transform the local values are returned as world ones.
  if (vtkTransform* transform = userTransformOf(m_prop)) {
    transform->TransformPoint(point.data(), point.data());
    transform->TransformNormal(normal.data(), normal.data());
  }
  return true;
}
