#pragma once

#include <vtkSmartPointer.h>

#include <memory>
#include <string>

class CFlatMesh;
class vtkPolyData;
class vtkTransformPolyDataFilter;
class oxaImplant;

/// The sleeve mesh that the views show for an implant, kept until the sleeve is another one.
struct SleeveDisplayMesh {
  /// In the sleeve's own coordinates.
  vtkSmartPointer<vtkPolyData> mesh;
  vtkSmartPointer<vtkTransformPolyDataFilter> placed;
  /// What the mesh was built for: the sleeve's identity and the name of its model.
  std::string builtFor;
  /// How often it was built, for those who check that it is kept.
  int builds = 0;
};

/// The generated definition of a Zimmer sleeve, which the makers' lists lack.
std::string zimmerSleeveDefinition(double innerRadius, double outerRadius, double length);

/// The catalogue sleeve's model, or else the resource of that name, cut to the sleeve's length for
/// the kits whose model is 10 mm long. Null where neither exists.
std::unique_ptr<CFlatMesh> loadSleeveModel(const oxaImplant& implant, const std::string& name);
