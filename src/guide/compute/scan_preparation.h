#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// The gap between the template and the scan, in millimetres.
inline constexpr double kScanClearance = 0.075;

struct PreparedScan {
  std::unique_ptr<CFlatMesh> mesh;
  /// What was changed that the user should know of.
  std::vector<QString> notes;
};

/// The scan as the template is cut from it: welded; loose fragments of 50 polygons or fewer
/// dropped; holes closed but for the border of each part, so that no hole becomes a shaft that
/// leaves a pin of template in a tooth; where the body reaches over the border, a curtain hangs
/// from it against the working direction; and everything moved out by `clearance` along the
/// normals.
PreparedScan prepareScanForDifference(const CFlatMesh& scan, const CFlatMesh& body,
                                      const std::optional<Vec3d>& workingDirection,
                                      double clearance);
