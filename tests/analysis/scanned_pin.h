#pragma once

#include <vtkCylinderSource.h>
#include <vtkNew.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkTriangleFilter.h>

#include <memory>

#include "analysis/pin_check.h"
#include "casefile/meshes/mesh_conversions.h"

namespace test {

// A capped cylinder of VTK's, the scanned pin, standing on the implant's axis as `placement` puts
// it: its top at `model.top` above the implant's origin.
inline std::unique_ptr<CFlatMesh> scannedPin(const CheckPinModel& model,
                                             const ON_Xform& placement) {
  vtkNew<vtkCylinderSource> cylinder;
  cylinder->SetRadius(model.radius);
  cylinder->SetHeight(model.length);
  cylinder->SetResolution(96);
  cylinder->CappingOn();
  vtkNew<vtkTransform> upright;
  upright->Translate(0, 0, model.top - model.length / 2);
  upright->RotateX(90);
  vtkNew<vtkTransformPolyDataFilter> moved;
  moved->SetInputConnection(cylinder->GetOutputPort());
  moved->SetTransform(upright);
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputConnection(moved->GetOutputPort());
  triangles->Update();
  auto mesh = polyDataToFlatMesh(triangles->GetOutput(), placement);
  mesh->buildDerivedData();
  return mesh;
}

}  // namespace test
