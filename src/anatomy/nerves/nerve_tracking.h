#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "anatomy/nerves/canal_bridge.h"
#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

class vtkImageData;

struct NerveTrack {
  /// The canal from the end to the start: the path in the order the search gives it, each voxel
  /// moved to the middle of the canal's cross-section there, cut where it passes nearest to the
  /// two points and ending at them; or the straight line from start to end when no path was found.
  std::vector<Point3d> points;
  int voxelCount = 0;  ///< Of the path found; 0 when there is none.
  bool cancelled = false;
  std::vector<UncertainStretch> uncertain;
  /// The point whose canal's middle lies in the marrow beside the canal, in no lumen, where no
  /// search was made.
  std::optional<Point3d> inTheMarrow;
};

/// Told of the search's progress after each step of it, with the number of steps so far. False
/// cancels the search.
using NerveTrackProgress = std::function<bool(int steps)>;

inline constexpr int kMaxNerveTrackSteps = 500'000;

/// Tracks the canal between two points of the volume with an A* search over its voxels. Each
/// point first gives way to the darkest voxel near it (`canalMiddlesNear`), the canal's middle that
/// a click beside it meant. The search starts and ends at the voxels beside those whose grey value
/// lies nearest to a quarter of the way from the darkest to the brightest voxel around both, and
/// follows voxels of their grey value that bone closes in (`LumenEnclosure`): farther than
/// `kMaxCanalRadius` from its ends, never the soft tissue of the same grey out of a foramen. Where
/// that grey leaves out the canal's middle at either end, or the course of the path found cannot be
/// told at a quarter of its points and more
/// (`reliableSections`), the search is run again at a grey nearer to the darkest, and the path
/// told at most of its points taken.
/// The canal found ends at the two points themselves, which the user set. `range` is the volume's
/// significant grey range; the band's width, the steps' costs and the noise that calls for
/// smoothing are shares of it and of the jaw's grey range about the points together
/// (`canalGreyScale`), so that a CT cropped about the jaw gives the same canal. Gives up after
/// `kMaxNerveTrackSteps` steps of all the searches together, which `progress` counts. Where cores
/// are free, the later bands' searches run beside a first that goes on long; the canal, the steps
/// and the calls of `progress`, all on the calling thread, are those of the searches in turn. The
/// path found is centred in the canal (`centreInCanal`), as the search alone keeps to the inside of
/// its bends. Where the path's sections are open inside the canal, as where its lumen is as grey as
/// the marrow, it takes the smooth course between the parts on either side
/// (`smoothOverOpenStretches`), which `NerveTrack::uncertain` names; so it does the way from the
/// canal to a point that lies beside it by more than its radius. In a fine image whose noise in the
/// canal's lumen about the points is wider than a sixty-fourth of that scale
/// (`tracksInASmoothedBlock`), all this is done in the block about them smoothed
/// (`smoothedBlockAbout`), where the search keeps
/// within `kCanalBlockMargin` of their box; where no path is found there, or the path meets a face
/// of the block, in a block of twice that margin, and then in the image as it is.
NerveTrack trackNerveCanal(vtkImageData* image, const Point3d& start, const Point3d& end,
                           const Interval& range, const NerveTrackProgress& progress = {});

/// The canal's middles near two points, where the search between them starts: the darkest core
/// near each (`darkestCoreNear`), judged in the grey range of the jaw about both
/// (`greyRangeAbout`), which `jawRange` is, away from the air of the volume's `range`.
std::array<Point3d, 2> canalMiddlesNear(vtkImageData* image, const Point3d& start,
                                        const Point3d& end, const Interval& range,
                                        const Interval& jawRange);

/// Whether `trackNerveCanal` tracks the canal between the two points in the smoothed block about
/// them: where the voxels are 0.4 mm or finer and the noise of the lumen about the canal's middles
/// near them (`lumenNoise`) passes a sixty-fourth of the grey scale of `range` and the jaw's about
/// them (`canalGreyScale`).
bool tracksInASmoothedBlock(vtkImageData* image, const Point3d& start, const Point3d& end,
                            const Interval& range);
