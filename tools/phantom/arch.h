#pragma once

#include "tools/phantom/shaping.h"

// The dental arch, a curve in the plane z = 0 along which the whole jaw is laid out.
namespace phantom {

struct ArchPlace {
  double along = 0;    ///< Arc length from the midline, positive on the patient's left.
  double outward = 0;  ///< Distance from the arch, positive towards lip and cheek.
};

struct ArchFrame {
  Vec3 point;
  Vec3 distal;  ///< Along the arch, away from the midline.
  Vec3 outward;
};

ArchFrame archFrame(double along);
Vec3 fromArch(const ArchPlace& place, double z);
ArchPlace toArch(double x, double y);

}  // namespace phantom
