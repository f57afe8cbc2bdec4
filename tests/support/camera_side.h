#pragma once

#include <vtkCamera.h>

#include <QString>
#include <cmath>

namespace test {

/// The entry of the 3-D view's list of directions that says where `camera` looks from, told by the
/// camera alone: the patient's front lies towards -y, the left towards +x, the top towards +z;
/// "User Mode" where it looks from none of them within 2.5 degrees.
inline QString sideLookedFrom(vtkCamera& camera) {
  double back[3];
  camera.GetViewPlaneNormal(back);
  const double length = std::hypot(back[0], back[1], back[2]);
  constexpr double kStraight = 0.999;
  const struct {
    int axis;
    double sign;
    const char* name;
  } sides[] = {
      {1, -1, "Front"}, {0, 1, "Left"}, {0, -1, "Right"}, {2, 1, "Top"}, {2, -1, "Bottom"}};
  for (const auto& side : sides) {
    if (side.sign * back[side.axis] >= kStraight * length) return side.name;
  }
  return "User Mode";
}

}  // namespace test
