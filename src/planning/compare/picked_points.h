#pragma once

// The picked points as the point dialog's users take them.

#include <vector>

#include "kernel/base/vertex.h"

class CPointOnMesh;
class oxaPolyData;
class vtkActor;

/// Where the picks lie, with the motion of the surface they were picked on; a pick without one
/// where it was picked.
std::vector<Point3d> worldPointsOf(const std::vector<CPointOnMesh>& picks);
/// The actor that shows the object in the 3-D view; null where it has none.
vtkActor* viewActorOf(const oxaPolyData* object);
