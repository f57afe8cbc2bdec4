#pragma once

#include <vtkType.h>

#include <array>
#include <functional>
#include <vector>

#include "anatomy/nerves/nerve_tracking.h"
#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

class vtkImageData;

/// The two voxels between which one band's search runs, and the grey values about which its band
/// lies.
struct Seeds {
  vtkIdType start = -1;
  vtkIdType goal = -1;
  std::array<double, 2> greys{};  ///< Theirs, about which the search's band lies.
};

/// One search between two seeds, its path centred in the canal of the grey values it followed.
struct CanalSearch {
  std::vector<Point3d> centred;
  int voxelCount = 0;
  /// Of the centred path's points, those where the canal's course cannot be told
  /// (`reliableSections`).
  int untold = 0;
  bool holdsMiddles = false;  ///< Whether the band followed holds the canal's middle at both ends.
  /// Whether the band lies below the grey of the canal's middle at both ends.
  bool belowMiddles = false;
  Interval lumen;  ///< The grey values of the canal that the search followed.
};

/// The canal is what the search may walk through without cost, and as much again beside it.
Interval lumenAbout(const Interval& band);

/// The searches of the bands about `seeds`, in their order, each judged by `enough` once it has
/// ended, until one is: the first such, or the last. `steps` counts the steps of all searches, of
/// which there are at most `kMaxNerveTrackSteps`, and `progress` is told of each on this thread.
///
/// Where cores are free the later searches run beside the first on threads of their own, as the
/// bands' searches do not depend on each other: each is judged as if it had run after those before
/// it, within the steps they left it, and `progress` is told of the steps of the one whose turn it
/// is. The paths, the steps counted and the calls of `progress` are the same as in turn. False
/// where `progress` cancelled the run.
bool searchBands(vtkImageData* image, const std::vector<Seeds>& seeds, const Interval& range,
                 int& steps, const std::array<double, 2>& middles,
                 const NerveTrackProgress& progress,
                 const std::function<bool(CanalSearch&&)>& enough);
