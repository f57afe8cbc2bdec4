#include "kernel/boolean/engine/broad_phase.h"

#include <algorithm>
#include <span>

namespace csg {
namespace {

Box3f boundsOf(std::span<const AABB_Tri> boxes) {
  Box3f bounds;
  for (const AABB_Tri& triangle : boxes) bounds.include(triangle.box);
  return bounds;
}

}  // namespace

void restrictToOverlap(std::vector<AABB_Tri>& first, std::vector<AABB_Tri>& second) {
  const auto keepNear = [](std::vector<AABB_Tri>& boxes, const Box3f& bounds) {
    std::erase_if(boxes,
                  [&](const AABB_Tri& triangle) { return !triangle.box.intersects(bounds); });
  };
  keepNear(first, boundsOf(second));
  keepNear(second, boundsOf(first));
}

}  // namespace csg
