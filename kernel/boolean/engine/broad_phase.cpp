#include "kernel/boolean/engine/broad_phase.h"

#include <algorithm>
#include <span>

namespace csg {

Box3f boundsOf(std::span<const AABB_Tri> boxes) {
  Box3f bounds;
  for (const AABB_Tri& triangle : boxes) bounds.include(triangle.box);
  return bounds;
}

void keepMeeting(std::vector<AABB_Tri>& boxes, const Box3f& reach) {
  std::erase_if(boxes, [&](const AABB_Tri& triangle) { return !triangle.box.intersects(reach); });
}

void restrictToOverlap(std::vector<AABB_Tri>& first, std::vector<AABB_Tri>& second) {
  keepMeeting(first, boundsOf(second));
  keepMeeting(second, boundsOf(first));
}

}  // namespace csg
