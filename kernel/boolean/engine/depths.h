#pragma once

#include "kernel/boolean/engine/patches.h"

namespace csg {

/// Sets `depth` on all patches. It rises by one across each cut line, towards the back of the
/// crossing face. Where that starts from is counted along a ray if the other operand is closed;
/// if it is open, the space in front of it has depth 0.
void measureDepths(const Scene& scene, const Arrangement& arrangement, Patches& patches);

/// Sets `ownDepth` on the patches of an operand whose crossings with itself have been cut.
/// Needs `depth`.
void measureOwnDepths(const Scene& scene, const Arrangement& arrangement, int operand,
                      Patches& patches);

}  // namespace csg
