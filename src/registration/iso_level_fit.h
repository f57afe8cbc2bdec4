#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "kernel/archive/xform.h"
#include "kernel/base/height_field.h"
#include "registration/point_normals.h"

class GreyValueField;

/// Moves a surface rigidly until it lies on one grey level of the volume, such as the one at which
/// enamel shows. A scan is found from as far as a rough match leaves it, 8 mm and 15 degrees; a
/// turned body must start within a millimetre or two. Everything here may run on any thread.
namespace doFitMesh {

/// In a CT of both jaws, where the rows of teeth meet, in the volume's coordinates; the normal
/// points into the other jaw. Where the rows interlock, the surface between them, along the
/// volume's z, in place of the plane through `origin`; the normal then is z or its opposite.
struct OtherJaw {
  Point3d origin;
  Vec3d normal;
  std::optional<HeightField> surface = {};

  /// How far a point lies beyond the split into the other jaw, along z for a surface.
  double beyond(const Point3d& point) const {
    if (!surface) return dot(point - origin, normal);
    return normal[2] * (point[2] - surface->at(point[0], point[1]));
  }
};

struct Task {
  /// From the object's coordinates into the volume's.
  ON_Xform placement = ON_Xform::Identity();
  /// The level to fit to; with `searchLevel`, the one to use if the search finds none.
  std::optional<double> level = {};
  bool searchLevel = false;
  /// In the object's coordinates. If there are any, only the facets around them count.
  std::vector<Point3d> pickedPoints = {};
  /// The passes end when one moves the surface less than this, in millimetres rms.
  double threshold = 0.025;
  /// For turned bodies, which would go on sliding: after six passes their points are held.
  bool holdFootPoints = false;
  /// The surface closes a body that the CT shows whole and alone, as the reference brick standing
  /// in air: its edges are looked for several millimetres from where it starts, the fit counts
  /// only where nearly all of its surface came to lie on the level, and its rest is held against
  /// the body turned half about each of its axes (`kLeastShareAhead`).
  bool wholeBody = false;
  /// Of a scan in a CT of both jaws: while it is brought near from afar, the CT beyond that plane
  /// counts as the grey about the teeth. Blurred, the two rows of teeth run together, and the
  /// other one would pull the scan onto itself. Its fine fit sees the whole CT.
  std::optional<OtherJaw> otherJaw = {};
};

/// Any of these may be missing. They are called on the fitting thread.
struct Observer {
  std::function<bool()> isCancelled = {};
  std::function<void(int level)> levelKnown = {};
  std::function<void(const ON_Xform& placement, double maxMovement)> passDone = {};
};

/// Why a fit did not count.
enum class Failure {
  None,
  NoLevel,        ///< No level was given and the search found none.
  Stopped,        ///< The observer cancelled it.
  Lost,           ///< Too few places met the level to go on.
  Unsettled,      ///< The passes did not come to rest.
  OffTheLevel,    ///< It came to rest, but its places miss the level by more than the CT's noise.
  PartlyOnLevel,  ///< It came to rest with too little of its surface on the level.
  /// A whole body lies on its image as well turned half about one of its own axes: which of the
  /// two it is cannot be told.
  Ambiguous,
  TooFar  ///< It would move or turn farther than any rough match leaves a scan.
};

struct Result {
  bool fitOK = false;
  Failure failure = Failure::None;
  /// That of the task unless `fitOK`.
  ON_Xform placement;
  /// Missing if the task had none and none was found.
  std::optional<double> level;
  /// Of the places that lie on the level, and how many they are.
  double rms = 0;
  int pointCount = 0;
  /// For a surface that came to rest: the share of its places that lie on the level.
  double shareOnLevel = 0;
  /// For a scan's fit: the same over the whole scan's part about its teeth, also where only the
  /// places about picked points were fitted; for one that failed on the level, where its passes
  /// ended. Missing for a run that was stopped, found no level or would move too far.
  std::optional<double> surfaceShareOnLevel = {};
  /// How many passes the run took, over all of its stages.
  int passes = 0;
};

/// Of a whole body's surface, at least this share must lie on the level for its fit to count.
inline constexpr double kLeastShareOnLevel = 0.8;
/// A whole body is also fitted turned half about each of its axes, and the rest with the largest
/// share on the level is taken; where another rest comes within this share of it, the body's pose
/// cannot be told and the fit does not count.
inline constexpr double kLeastShareAhead = 0.05;
/// And of a scan's, whose gums lie off the enamel's level. A scan on its teeth has a third or more
/// there, one that came to rest on some other edges of the CT a few hundredths.
inline constexpr double kLeastScanShareOnLevel = 0.12;
/// A scan fitted about picked points may rest well there and miss the CT elsewhere, as a scan of
/// the other jaw or of another patient does. Of its part about its teeth, without a cast's base
/// and the gums farther off, half lies on the level with its crowns on their image, a tenth or
/// less with its crowns beside it. Below this share it is said not to fit, though it is left
/// where it came to rest.
inline constexpr double kLeastSurfaceShareOnLevel = 0.2;
/// Farther than this a scan's middle is not moved, in mm, nor is it turned by more than
/// `kMaxScanTurn` degrees: a rough match leaves it 8 mm and 15 degrees off at most. Its far places
/// may move by more, the more the wider the scan.
inline constexpr double kMaxScanShift = 12;
inline constexpr double kMaxScanTurn = 25;

Result fitting(const Mesh::CBaseMesh& mesh, const GreyValueField& volume, const Task& task,
               const Observer& observer = {});
Result fittingNurbs(const CParametricGeometry& surface, const GreyValueField& volume,
                    const Task& task, const Observer& observer = {});

}  // namespace doFitMesh
