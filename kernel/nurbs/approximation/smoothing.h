#pragma once

#include "kernel/nurbs/construction/curve_list.h"

/// The curve of this degree through the points of `curve` at its ends and Greville abscissae, which
/// for a polyline are its corners. Null if there is none.
std::unique_ptr<iTorv::NurbsSurf> interpolateAtGreville(const iTorv::NurbsSurf& curve, int degree);

/// The open polylines between the corners that turn by more than `degrees`, or without such a
/// corner one cubic through all. Empty for anything but a polyline.
OwnedNurbsList splitPolylineAtKinks(const iTorv::NurbsSurf& polyline, double degrees);

/// Replaces a closed curve by a smoother one within `dTol`, whose seam lies at the old start.
/// False, and no change, if there is none.
bool smoothPeriodic(iTorv::NurbsSurf& curve, double dTol);
