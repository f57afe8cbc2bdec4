#pragma once

#include <optional>
#include <string_view>

#include "tools/phantom/phantom.h"

// A lab's plaster cast as its scanner leaves it: the arch on a trimmed plaster base, the base's
// bottom unseen where the cast stood, a few spots the scanner missed, all in the scanner's frame.
namespace phantom {

enum class CastKind {
  lower,   ///< The phantom's own lower jaw, its teeth and gums.
  upper,   ///< The upper jaw of the patient who bites, its crowns and gums.
  crowns,  ///< The lower row of the real crowns (`crowns/LICENSE`) joined on a plinth.
};

std::optional<CastKind> castKindNamed(std::string_view name);

/// Where the scanner leaves each cast: about 200 mm from its origin and turned, each another way.
Pose scannerPlacement(CastKind kind);

struct CastOptions {
  CastKind kind = CastKind::lower;
  int triangles = 100'000;  ///< Met within about a fifth.
  int holes = 6;  ///< Round spots of about 1.2 mm the scanner missed on the arch; at most 12.
};

/// The cast's top, with the teeth, lies towards +z of its own frame and its flat bottom, left open,
/// at `kCastBottom`; the scan is that moved by `scannerPlacement`. Welded, facing outward, one
/// piece; its open edges are the bottom's rim and the holes' rims.
constexpr double kCastBottom = -31.3;
Scan makeCast(const CastOptions& options);

}  // namespace phantom
