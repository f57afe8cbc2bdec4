#pragma once

class CFlatMesh;

/// Appends the frustum about the local z axis from radius 1 at height 1 to radius 2 at height 2,
/// moved by `first` and then by `second` (each the first three rows of a 4 x 4 matrix, row by row).
/// A cap closes its end. A surface that cannot be built adds nothing. Always true.
bool coneIntoMesh(CFlatMesh& target, double height1, double height2, const double* first,
                  const double* second, double radius1, double radius2, bool capStart, bool capEnd);
