#pragma once

#include "kernel/base/transformation.h"

class CSPlatform;

/// Poses the device's platform so that an axis of the model lies on the drill axis: the points at
/// `h1` and `h1` + 250 along the z axis of `axisFrame`, taken from `modelFrame`'s coordinates,
/// meet the drill axis at `h2` and `h2` + 250 above the drill point. Starts from `input` turned to
/// the Euler angles `startAngles`. On success `result` is the pose and the device's leg lengths are
/// computed for it; otherwise neither is touched.
bool runFindOOH(const C3DTransformation& modelFrame, const C3DTransformation& axisFrame, double h1,
                double h2, C3DTransformation& result, const C3DTransformation& input,
                const Vec3d& startAngles, CSPlatform& device);
