/*
 * Hands placements to VTK transforms after an exact comparison, so even a tiny difference gets
 * through.
 */
#include "widgets/objects/placements.h"

#include <vtkMatrix4x4.h>
#include <vtkTransform.h>

void setMatrix(vtkTransform& transform, const ON_Xform& matrix) {
  if (ON_Xform(transform.GetMatrix()->GetData()) != matrix) transform.SetMatrix(matrix.data());
}
