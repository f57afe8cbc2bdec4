#pragma once

#include "kernel/archive/xform.h"

class vtkPolyData;

/// The box around the transformed points; not valid if there are none.
ON_BoundingBox computeTransformedRanges(vtkPolyData* mesh, const ON_Xform& transform);

// For an implant's model, fresh from the catalogue: its axis is z and its base lies at z = 0.

/// False for null.
bool shiftPointsAlongZ(vtkPolyData* mesh, double distance);
/// Adds a washer around the base. False for null and for a mesh that ends at z = 0.05 or below.
/// Expects no point data.
bool addFlatRing(vtkPolyData* mesh);
