#pragma once

#include <QString>

#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "guide/compute/guide_snapshot.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class GuideObserver;

/// The closed cubic through a mucosal support's picked points, in their order; null for fewer
/// than three.
std::unique_ptr<iTorv::NurbsSurf> buildMucosaBoundaryCurve(const GuideElementSnapshot& element);

struct MucosaSupportResult {
  /// That of its element, "MucosaSupport-1".
  std::string element;
  /// A closed plate that rests on the scan at the clearance; null when none could be made.
  std::unique_ptr<CFlatMesh> solid;
  /// Why not, for the user.
  QString message;
  /// For the user, about a plate that was made: where it comes nearer to the scan than its
  /// clearance.
  QString warning;
  /// What went wrong inside, for the log.
  std::string reason;
};

/// The clearance between the scan and the plate that rests on it, in millimetres.
inline constexpr double kMucosaClearance = 0.055;

/// The plate of a mucosal support: the piece of the scan inside the curve, made `height` thick
/// with a rounded rim, minus the scan lifted by the clearance. Where the plate meets the scan's
/// border, a curtain against the working direction keeps it from reaching round the border.
///
/// Warns where the plate comes nearer to the scan than nine tenths of the clearance. Gives no
/// solid, and the reason, when the curve cannot be cut out of the scan or any step leaves
/// the plate open or untrimmed.
MucosaSupportResult computeMucosaSupport(const CFlatMesh& scan, const iTorv::NurbsSurf& curve,
                                         double height,
                                         const std::optional<Vec3d>& workingDirection);

/// The mucosal supports of a design, each computed on a thread of its own while the rest of the
/// template is built. They read only their own copies and the shared scan.
class MucosaSupportJobs {
 public:
  /// Starts one job for each mucosal support whose points give a curve.
  explicit MucosaSupportJobs(const GuideSnapshot& snapshot);
  /// Waits for any job still running.
  ~MucosaSupportJobs();
  MucosaSupportJobs(const MucosaSupportJobs&) = delete;
  MucosaSupportJobs& operator=(const MucosaSupportJobs&) = delete;

  int count() const { return static_cast<int>(m_jobs.size()); }
  /// Waits for all, handing each plate to the observer as it comes; the results in the design's
  /// order. Nothing
  /// when the user cancels meanwhile.
  std::optional<std::vector<MucosaSupportResult>> collect(GuideObserver& observer);

 private:
  std::vector<std::future<MucosaSupportResult>> m_jobs;
};
