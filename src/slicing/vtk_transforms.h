#pragma once

#include <vtkSmartPointer.h>

#include "kernel/archive/xform.h"

class vtkTransform;

/// For null the default `ON_Xform`, which is NOT the identity.
ON_Xform matrixFromVtkTransform(vtkTransform* transform);

/// From 16 numbers in row order, such as `ON_Xform::data`; the identity for null.
vtkSmartPointer<vtkTransform> vtkTransformFromMatrix(const double* elements);
