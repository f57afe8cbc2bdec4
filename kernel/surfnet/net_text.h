#pragma once

#include <optional>

#include "kernel/surfnet/face.h"
#include "kernel/surfnet/surface_net.h"

// The text form behind `CSurfaceNet::read` and `write`: nodes, polylines of node numbers and, from
// version 3 on, the patch settings and the faces.

namespace Qsn {

/// A face as the text has it, to be matched with one that the search for loops finds.
struct SavedFace {
  FaceState state = FaceState::Naked;
  FaceState builtState = FaceState::Naked;
  int nu = -1;
  int nv = -1;
  std::unique_ptr<iTorv::NurbsSurf> surface;
  std::unique_ptr<CFace> trimmedFace;
  std::vector<MK::List<GridPointPtr>> loops;  ///< Null for a number that names no node.
};

struct SavedNet {
  int version = 0;
  std::vector<std::unique_ptr<COffset_PointList>> lists;
  PatchSettings patches;
  std::vector<SavedFace> faces;

  bool hasTopology() const { return version >= 3; }
};

/// The lists are made for `grid`, which does not change; settings that the text lacks are its own.
std::optional<SavedNet> readNetText(std::istream& in, COffset_Grid& grid);

/// Clears the points' `modified`.
bool writeNetText(std::ostream& out, const CSurfaceNet& net);

}  // namespace Qsn
