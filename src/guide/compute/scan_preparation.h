#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "guide/compute/scan_offset.h"
#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// The gap between the template and the scan, in millimetres.
inline constexpr double kScanClearance = 0.075;

/// Facets under a closed hole are flat; across a wider hole they may lie well inside the
/// tooth or gum that the scan missed there.
inline constexpr double kTrustedGapWidth = 1.0;

/// A hole of the scan wider than `kTrustedGapWidth`, as it was closed.
struct ScanGap {
  std::unique_ptr<CFlatMesh> patch;
  /// Across its rim, in millimetres.
  double width = 0;
};

struct PreparedScan {
  std::unique_ptr<CFlatMesh> mesh;
  /// The same before it moved out: what the clearance is kept from.
  std::unique_ptr<CFlatMesh> surface;
  /// What was changed that the user should know of.
  std::vector<QString> notes;
  /// Where the scan's surface is guessed.
  std::vector<ScanGap> gaps;
  /// Where walls of the scan stand nearer than twice the clearance: the template keeps out.
  std::vector<ScanSlit> slits;
  /// Where the loose fragments lie that were left out: the template is not cut from them.
  std::vector<Box3f> ignored;
};

/// The scan as the template is cut from it: welded; loose fragments of 50 polygons or fewer
/// dropped; holes closed but for the border of each part, so that no hole becomes a shaft that
/// leaves a pin of template in a tooth; where the body reaches over the border, a curtain hangs
/// from it against the working direction; and everything moved out by `clearance`
/// (`offsetKeepingClearance`).
PreparedScan prepareScanForDifference(const CFlatMesh& scan, const CFlatMesh& body,
                                      const std::optional<Vec3d>& workingDirection,
                                      double clearance);

/// What of that needs no body, so that it can be made while the body is built: the welded, turned
/// and closed scan in `mesh`, with its notes and gaps.
PreparedScan cleanScanForDifference(const CFlatMesh& scan,
                                    const std::optional<Vec3d>& workingDirection);
/// The rest, on what `cleanScanForDifference` gave: the curtain and the offset.
PreparedScan finishScanForDifference(PreparedScan cleaned, const CFlatMesh& body,
                                     const std::optional<Vec3d>& workingDirection,
                                     double clearance);

/// Whether the body reaches over the border of the cleaned scan, so that the curtain hangs there.
bool reachesOverTheBorder(const CFlatMesh& cleaned, const CFlatMesh& body,
                          const std::optional<Vec3d>& workingDirection);
/// The offset of the cleaned scan without a curtain, held near the parts that the body will be
/// made of: what `finishScanForDifference` gives where the body does not reach over the border,
/// made before the body is. `surface` is the cleaned scan itself.
PreparedScan offsetCleanedScan(PreparedScan cleaned, std::span<const CFlatMesh* const> bodyParts,
                               double clearance);
/// The same held near where `reach` says the parts are. Where given, `beside(surface)` runs on
/// another thread while the offset is made, and is done when this returns or throws.
PreparedScan offsetCleanedScan(PreparedScan cleaned, const OffsetReach& reach, double clearance,
                               const std::function<void(const CFlatMesh& surface)>& beside = {});
