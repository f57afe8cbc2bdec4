#pragma once

#include <optional>

#include "kernel/base/vertex.h"

class vtkPolyData;

/// Which way a scan of a dental arch faces, in its own coordinates, read from its shape: a scan's
/// file may hold it in any frame, but its teeth point to one side and its arch opens to the back.
struct JawFrame {
  Point3d centre;
  Vec3d occlusal;  ///< Out of the arch's plane, to the side its teeth point to.
  Vec3d back;      ///< In the arch's plane, from the front teeth to the open end of the arch.
};

/// Nothing for a mesh that shows no side of its own: one that is closed, such as a model with its
/// base, or one that is no arch.
std::optional<JawFrame> jawFrameOf(vtkPolyData& mesh);
