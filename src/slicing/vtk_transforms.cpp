/*
 * Carries 4x4 matrices between VTK and the kernel; both hold them in row order, so nothing is
 * transposed.
 */
#include "slicing/vtk_transforms.h"

#include <vtkMatrix4x4.h>
#include <vtkTransform.h>

ON_Xform matrixFromVtkTransform(vtkTransform* transform) {
  return transform ? ON_Xform(transform->GetMatrix()->GetData()) : ON_Xform();
}

vtkSmartPointer<vtkTransform> vtkTransformFromMatrix(const double* elements) {
  auto transform = vtkSmartPointer<vtkTransform>::New();
  if (elements) transform->SetMatrix(elements);
  return transform;
}
