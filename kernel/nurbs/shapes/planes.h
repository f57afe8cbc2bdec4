#pragma once

#include "kernel/nurbs/construction/curve_list.h"

/// The bilinear patch over [0, 1]² with the corners `centre` ± `halfU` ± `halfV`.
std::unique_ptr<iTorv::NurbsSurf> parallelogramSurface(const Vector& centre, const Vector& halfU,
                                                       const Vector& halfV);

/// A square that faces along `normal`, with u along `orthogonalVector` of that.
std::unique_ptr<iTorv::NurbsSurf> planeSurface(const Vector& centre, const Vector& normal,
                                               double halfSize);

/// A rectangle `offset` from the origin that faces away from it: along +z, -z, -y, +y, +x and -x
/// for the faces 0 to 5. Any other counts as 0.
std::unique_ptr<iTorv::NurbsSurf> rectFace(double width, double height, int face, double offset);

/// These six faces of the box about the origin.
OwnedNurbsList rectSurfaces(double sizeX, double sizeY, double sizeZ);
