#pragma once

#include <optional>

#include "kernel/archive/xform.h"

class vtkPolyData;

/// Where an implant that arrives only as a surface mesh stands.
struct ImplantPlacement {
  /// Carries the implant's frame onto the world: its origin at the coronal end on the axis through
  /// the points' centroid, +z from the apex to the coronal end.
  ON_Xform placement = ON_Xform::Identity();
  /// The points' extent along the axis, mm.
  double length = 0;
  /// How far below the coronal end the platform lies, in tenths of a millimetre as found; 0 when
  /// no level has faces looking both along and against the axis.
  double platformDepth = 0;
};

/// The axis is a principal direction of the points: the one nearest to `orientation` where the
/// order gives one, else that of widest spread. An implant as short as it is wide needs the hint.
/// Jaw 0 turns the axis downwards, jaw 1 upwards, so that +z points to the coronal end; another
/// jaw keeps it as the fit gives it. Needs a mesh with points.
ImplantPlacement computeImplantPlacement(vtkPolyData& mesh, int jaw,
                                         std::optional<ON_3dVector> orientation = {});
/// Quadrants 1 and 2 are the upper jaw, every other the lower.
ImplantPlacement computeImplantPlacementForQuadrant(vtkPolyData& mesh, int quadrant,
                                                    std::optional<ON_3dVector> orientation = {});
