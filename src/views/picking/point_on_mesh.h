#pragma once

#include <QString>
#include <array>

class ON_Object;
struct ON_Xform;
class oxaImplant;
class oxaPolyData;
class vtkPolyData;
class vtkProp3D;
class vtkTransform;

/// One picked point: what was hit, where and with which normal, in the picked prop's own
/// coordinates. A plain value; none of its pointers owns.
class CPointOnMesh {
 public:
  using Vec = std::array<double, 3>;

  /// `point` and `normal` are in world coordinates; they are kept in those of `prop`.
  CPointOnMesh(const Vec* point, const Vec* normal, vtkProp3D* prop, ON_Object* object);
  CPointOnMesh(const Vec* point, vtkProp3D* prop) : CPointOnMesh(point, nullptr, prop, nullptr) {}

  /// A surface brings its 3-D actor and mesh along. Returns the object as an implant, or null.
  oxaImplant* setObject(ON_Object* object);
  void setPoint(double x, double y, double z) { m_point = {x, y, z}; }
  void setNormal(double x, double y, double z) { m_normal = {x, y, z}; }

  const Vec& getPoint() const { return m_point; }
  bool getPointAndNormal(Vec& point, Vec& normal) const;
  ON_Object* getObject() const { return m_object; }
  oxaPolyData* getPolyDataObject() const;
  vtkPolyData* getPolyData() const { return m_polydata; }
  /// The stored prop, else the object's actor.
  vtkProp3D* getProp() const;
  vtkTransform* getPropTransform() const;
  /// Point and normal moved by the object's placement, or else by the prop's user transform.
  /// False for a point with neither object nor prop.
  bool getWorldPointAndNormal(Vec& point, Vec& normal) const;
  /// Moves the point and turns the normal, unnormalised, by a placement.
  static void place(const ON_Xform& placement, Vec& point, Vec& normal);

  QString name;

 private:
  vtkPolyData* m_polydata = nullptr;
  vtkProp3D* m_prop = nullptr;
  ON_Object* m_object = nullptr;
  Vec m_point{0, 0, 0};
  Vec m_normal{0, 0, 0};
};
