#pragma once

#include "kernel/nurbs/construction/curve_list.h"

class CFlatMesh;

/// A simple patch that reaches 6 × `margin` beyond a loop of four curves. Null unless opposite
/// sides are about equally long, and the two longest opposite. The curves stay as they are.
///
/// `bridgesGap` tells whether both shorter sides pass `meshPathExceedsCurve`.
std::unique_ptr<iTorv::NurbsSurf> patchFromFourCurves(ConstNurbsSpan curves, double margin,
                                                      const CFlatMesh* mesh = nullptr,
                                                      bool* bridgesGap = nullptr);

/// Whether the way over the mesh between the curve's ends has more than three vertices for each of
/// its control points. False for null. Holds the mesh's lock.
bool meshPathExceedsCurve(const CFlatMesh* mesh, const iTorv::NurbsSurf* curve);
