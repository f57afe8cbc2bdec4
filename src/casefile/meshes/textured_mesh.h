#pragma once

#include <vtkSmartPointer.h>

#include <QString>

class ONX_Model;
class vtkFloatArray;
class vtkImageData;
class vtkPolyData;
struct ONX_Model_Object;

struct TexturedMesh {
  /// Null for an object that is no `ON_Mesh`.
  vtkSmartPointer<vtkPolyData> mesh;
  /// A pair a point, or none; they are not attached to the mesh.
  vtkSmartPointer<vtkFloatArray> textureCoordinates;
  /// As the object's material names it.
  QString textureFileName;
  /// The picture and where it was found; both empty if it could not be read.
  vtkSmartPointer<vtkImageData> texture;
  QString texturePath;
};

/// Converts an object of an imported model. A texture that is not where the model says is looked
/// for in `folder`.
TexturedMesh readMeshTexture(const ONX_Model_Object& record, const ONX_Model& model,
                             const QString& folder);
