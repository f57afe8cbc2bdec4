#pragma once

#include <memory>

#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/construction/curve_list.h"

class CProgress;

struct PatchFitOptions {
  /// Control points along the longer pair of opposite curves; the other pair gets its share.
  int controlPoints = 0;
  /// Chooses the count from sections of the mesh where it is below 2, and at the end refits the
  /// patch until it lies within the tolerance.
  bool autoCount = false;
  double tolerance = 0.05;
  /// Of the rebuilt boundary curves, at most.
  int degree = 3;
  /// Leaves the boundary on the curves, and pulls the patch tangent to them, rather than laying
  /// the boundary onto the mesh.
  bool keepBoundary = false;
  CProgress* progress = nullptr;
  /// Receives the deviation of that refit.
  double* deviation = nullptr;
};

/// The patch within a loop of four curves on the mesh, opposite ones running against each other:
/// the Coons patch of the curves rebuilt by arc length (and laid onto the mesh along the normal of
/// their plane), facing as the mesh does, then fitted to the mesh in up to four rounds with finer
/// knots. Null for any other count of curves and where the curves make no patch. A cancel ends it
/// after the first round.
std::unique_ptr<iTorv::NurbsSurf> fitPatchToMesh(const Mesh::CBaseMesh& mesh, NurbsSpan curves,
                                                 const PatchFitOptions& options);

/// 2.5 × the mean number of chords within tol / 2 of the mesh's sections across the patch between
/// opposite curves, seven for each pair; the least count where no section meets the mesh. 0 on a
/// cancel.
int chooseControlPointCount(NurbsSpan curves, const Mesh::CBaseMesh& mesh, double tol,
                            const Vector& normal, CProgress* progress);

/// Turns the surface round, by reversing u, where most of the mesh's hits at its control points
/// face against it. False without a mesh.
bool orientToMesh(iTorv::NurbsSurf& surface, const Mesh::CBaseMesh* mesh);
