#pragma once

#include <vector>

#include "anatomy/nerves/canal_bridge.h"
#include "kernel/base/vertex.h"

/// One edit of a nerve canal. The nerve widget fills it, carries it out, keeps it in an undo step
/// and sends it to a remote partner, who carries it out alike.
struct RCNerveCommand {
  enum Kind { kInsert = 0, kDelete = 1, kMove = 2, kActivate = 3, kTrack = 4 };
  /// As the insert index: the marker list chooses the place.
  static constexpr int kListChooses = -100;

  int viewType = 0;  ///< Of the view whose widget made it.
  /// The marker moved or deleted; negative: the one within 0.001 of `position`. A click on an
  /// empty nerve sets 0, any later click `kListChooses`, and that is what undoing the insertion
  /// deletes.
  int markerIndex = 0;
  int side = 0;
  /// Insert: where; move: to where; delete and activation: where the marker is.
  Point3d position;
  /// Move: from where.
  Point3d previousPosition;
  bool force = false;  ///< Insert without the distance limit.
  int kind = kInsert;
  /// Insert: the list position, or `kListChooses`.
  int insertIndex = kListChooses;
  std::vector<Point3d> path;  ///< Tracking: the canal's path.
  double tolerance = 0.1;     ///< Tracking: of the fit to the path.
  bool exactFit = false;      ///< Tracking: through every point of the path.
  /// Tracking: where the canal could not be told from the bone.
  std::vector<UncertainStretch> uncertain;
};
