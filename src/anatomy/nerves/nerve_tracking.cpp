#include "anatomy/nerves/nerve_tracking.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <ranges>
#include <tuple>

#include "anatomy/nerves/band_searches.h"
#include "anatomy/nerves/canal_block.h"
#include "anatomy/nerves/canal_bridge.h"
#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/canal_click.h"
#include "anatomy/nerves/jaw_shell.h"
#include "anatomy/nerves/voxel_path_map.h"
#include "kernel/base/log.h"

namespace {

// The grey value of the canal's middle, and of the seeds beside it, as the searches judge them: in
// an image whose single voxels are noisier than a band is wide (`kNoisyLumen`) and fine enough
// (`kJudgedVoxel`), the mean of the voxel and its six neighbours, whose noise is under half of the
// voxel's own. The middle is the voxel of the darkest core near a click, and a single noisy voxel
// there lies a deviation and more below the lumen's grey: no band held it, and the search was taken
// by the darkest band, which followed the darker marrow beside the canal.
double middleGrey(vtkImageData* image, vtkIdType id, bool mean) {
  const auto* voxels =
      static_cast<const short*>(image->GetPointData()->GetScalars()->GetVoidPointer(0));
  if (!mean) return voxels[id];
  int size[3];
  image->GetDimensions(size);
  const vtkIdType slice = static_cast<vtkIdType>(size[0]) * size[1];
  const vtkIdType at[3] = {id % size[0], id % slice / size[0], id / slice};
  const vtkIdType strides[3] = {1, size[0], slice};
  double sum = voxels[id];
  int count = 1;
  for (int axis = 0; axis < 3; ++axis) {
    if (at[axis] > 0) sum += voxels[id - strides[axis]], ++count;
    if (at[axis] + 1 < size[axis]) sum += voxels[id + strides[axis]], ++count;
  }
  return sum / count;
}

// How far from the darkest to the brightest voxel around the two points the grey value lies that
// the search follows, first and then nearer to the darkest. In a fine image the voxels beside a
// canal's middle lie in the canal, and a quarter of the way up keeps clear of the noise of its
// darkest voxels. In a coarse one, where the canal is two or three voxels across, they lie in its
// lining and the bone: a quarter of the way up is the grey of the spongy bone, through which the
// search then runs, several millimetres off the canal.
constexpr double kSeedShares[] = {0.25, 0.1, 0.0};
constexpr double kLumenVoxels = 5;
// The coarsest voxels, in mm, in which a canal spans enough of them for the noise of its lumen to
// be smoothed out and for its shape to be told.
constexpr double kSmoothedVoxel = 0.4;

// The pair of voxels around the two points that lies nearest to the grey value `share` of the way
// from the darkest to the brightest voxel around both. By their means with their neighbours'
// (`middleGrey`), from the darkest to the brighter of the two points: the brightest mean about a
// middle in coarse voxels is the wall's, and a quarter of the way up to it lies above the lumen.
// By single voxels the band lay a deviation of the noise below the lumen's grey and took in the
// fatty marrow beside the canal, through which the search left it at gaps in its lining.
Seeds chooseSeeds(vtkImageData* image, vtkIdType start, vtkIdType end, double share,
                  bool mean = false) {
  std::vector<vtkIdType> around[2];
  collectNeighbourVoxels(start, image, around[0], 1);
  collectNeighbourVoxels(end, image, around[1], 1);
  std::vector<double> greys[2];
  const double own[2] = {middleGrey(image, start, mean), middleGrey(image, end, mean)};
  double low = std::min(own[0], own[1]), high = std::max(own[0], own[1]);
  for (int side = 0; side < 2; ++side) {
    for (const vtkIdType id : around[side]) {
      greys[side].push_back(middleGrey(image, id, mean));
      low = std::min(low, greys[side].back());
      if (!mean) high = std::max(high, greys[side].back());
    }
  }
  const double target = share * high + (1 - share) * low;
  Seeds best;
  double bestScore = std::numeric_limits<float>::max();
  for (std::size_t a = 0; a < around[0].size(); ++a) {
    for (std::size_t b = 0; b < around[1].size(); ++b) {
      const double score = std::abs(greys[0][a] - target) + std::abs(greys[1][b] - target);
      if (score < bestScore)
        bestScore = score, best = {around[0][a], around[1][b], {greys[0][a], greys[1][b]}};
    }
  }
  return best;
}

// The search runs between voxels beside the two points, which can lie a voxel and more along the
// canal from them, short of a point or past it; the canal is to end where the user set its ends.
// At each end the path point nearest to the user's point gives way to it, and what lies beyond
// is cut. Bending the path over a stretch towards the point keeps the curve through it no nearer
// to the canal's middle. These are the two points' places on the path, the first in its first
// half and the last in its second.
std::array<std::size_t, 2> cutsAt(const std::vector<Point3d>& path, const Point3d& first,
                                  const Point3d& last) {
  const auto nearest = [&path](std::size_t from, std::size_t to, const Point3d& point) {
    std::size_t found = from;
    for (std::size_t i = from + 1; i < to; ++i) {
      if (distanceBetween(path[i], point) < distanceBetween(path[found], point)) found = i;
    }
    return found;
  };
  const std::size_t half = path.size() / 2;
  return {nearest(0, half, first), nearest(half, path.size(), last)};
}

// The path cut at `cuts`, where its points give way to the user's.
std::vector<Point3d> endingAt(std::vector<Point3d> path, const std::array<std::size_t, 2>& cuts,
                              const Point3d& first, const Point3d& last) {
  const auto [head, tail] = cuts;
  path[head] = first;
  path[tail] = last;
  path.erase(path.begin() + static_cast<std::ptrdiff_t>(tail) + 1, path.end());
  path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(head));
  return path;
}

// Whether the voxels beside the canal's middle, about which the search's band was chosen, lie in
// its lumen: where its radius spans `kLumenVoxels` voxels and more. Then a band nearer to the
// darkest holds only the lumen's darker voxels and the marrow darker than the lumen, which the
// search would follow beside the canal; the stretches of the path that cannot be told are the
// marrow's, which no band tells.
bool liesInTheLumen(vtkImageData* image, const CanalSearch& search) {
  const double* spacing = image->GetSpacing();
  const double voxel = std::max({std::abs(spacing[0]), std::abs(spacing[1]), std::abs(spacing[2])});
  const auto radius = canalRadius(image, search.centred, search.lumen);
  return radius && *radius >= kLumenVoxels * voxel;
}

// The coarsest voxels, in mm, in which a click's middle is judged: a canal 2.4 mm across spans
// about five of them. Coarser than `kSmoothedVoxel`, the search runs in the image as it is, and
// the middle is judged in a smoothed block about the middles: the noise of single voxels closes a
// marrow space's lines as walls close a lumen's, and leaves a lumen's open.
constexpr double kJudgedVoxel = 0.5;

// Of the two canal's middles found near the clicks, the first that lies in the marrow: inside the
// jaw's cortex (`liesInsideTheJawsShell`), and in no canal's lumen (`liesInALumen`) of any grey
// that a search would follow, nor of its own. A search from there finds a way through the marrow,
// millimetres off the canal and closed by its trabeculae as a canal's lumen is, or wanders it to
// its step limit. A middle out of a foramen or beside the jaw lies in soft tissue, which the cortex
// does not close in: the way from the canal to it is named. In coarser voxels than `kJudgedVoxel`
// a canal is too few voxels across for its shape to be told; none is judged there. The bands are
// those of the grey range of the jaw about the clicks (`greyRangeAbout`), not of the volume's:
// the volume's range moves with what its field of view holds, and with it the bands, and a click
// refused in the whole CT was tracked through the marrow in one cropped tight about the jaw.
// A few millimetres inside a foramen the canal widens towards its opening, and the darkest core
// near a click on the canal's axis lies in that funnel, flattened towards the opening and no round
// tube: such a middle lies in the canal where the click itself (`clicks`) lies in a round lumen as
// wide (`liesInAWideningLumen`). Judged by the middle alone, the click was refused as lying in the
// marrow.
std::optional<int> middleInTheMarrow(vtkImageData* image, std::array<vtkIdType, 2> middles,
                                     const std::array<Point3d, 2>& clicks, const Interval& range) {
  if (!range.isSet) return std::nullopt;
  const double* spacing = image->GetSpacing();
  const double voxel = std::max({std::abs(spacing[0]), std::abs(spacing[1]), std::abs(spacing[2])});
  if (voxel > kJudgedVoxel + 1e-9) return std::nullopt;
  vtkSmartPointer<vtkImageData> smoothed;
  if (voxel > kSmoothedVoxel + 1e-9) {
    double ends[2][3];
    for (int end = 0; end < 2; ++end) image->GetPoint(middles[end], ends[end]);
    smoothed = smoothedBlockAbout(image, Point3d(ends[0]), Point3d(ends[1]));
    if (!smoothed) return std::nullopt;
    middles = {smoothed->FindPoint(ends[0]), smoothed->FindPoint(ends[1])};
    if (middles[0] < 0 || middles[1] < 0) return std::nullopt;
    image = smoothed;
  }
  const auto* grey =
      static_cast<const short*>(image->GetPointData()->GetScalars()->GetVoidPointer(0));
  // The bands of the searches, each widened to hold the middle's own grey, which they may leave
  // out at one end; and the band about that grey alone, as wide as a search's about its seeds.
  std::vector<Interval> bands;
  for (const double share : kSeedShares) {
    const Seeds seeds = chooseSeeds(image, middles[0], middles[1], share);
    if (seeds.start >= 0 && seeds.goal >= 0)
      bands.push_back(CMapVolumeAStar(image, 1, seeds.start, seeds.goal, range).pixelRange());
  }
  const double widening = range.length() / 50;
  // The space of each band's grey about a voxel, the band widened to hold the voxel's own grey.
  const auto shapesAt = [&](vtkIdType voxel) {
    const double own = grey[voxel];
    std::vector<LumenShape> shapes;
    for (const Interval& band : bands) {
      const Interval held(std::min(band.start, own - widening), std::max(band.end, own + widening));
      shapes.push_back(lumenShapeAt(*image, voxel, lumenAbout(held)));
    }
    shapes.push_back(lumenShapeAt(*image, voxel, lumenAbout({own - widening, own + widening})));
    return shapes;
  };
  for (int end = 0; end < 2; ++end) {
    const std::vector<LumenShape> atMiddle = shapesAt(middles[end]);
    if (std::ranges::any_of(atMiddle, liesInALumen)) continue;
    // Where the canal widens into a foramen, the middle lies in a tube of the click's lumen's
    // width, flattened towards the opening; a marrow space about a middle is no tube.
    double xyz[3] = {clicks[end].x(), clicks[end].y(), clicks[end].z()};
    const vtkIdType clicked = image->FindPoint(xyz);
    if (clicked >= 0) {
      const std::vector<LumenShape> atClick = shapesAt(clicked);
      bool funnel = false;
      for (std::size_t i = 0; i < atMiddle.size() && !funnel; ++i) {
        const LumenShape &middle = atMiddle[i], &click = atClick[i];
        funnel = liesInALumen(click) && liesInAWideningLumen(middle, click);
      }
      if (funnel) continue;
    }
    double at[3];
    image->GetPoint(middles[end], at);
    if (liesInsideTheJawsShell(*image, Point3d(at))) return end;
  }
  return std::nullopt;
}

// How long a way through sections that no walls close may be at an end of the path without a
// name, in mm: a click set in the canal lies a voxel or two from its middle, in sections that its
// walls close.
constexpr double kLongestOpenEnd = 1.0;

// The way from an end of the path to its first section that walls close runs out of a foramen, or
// from a middle in the soft tissue beside the jaw: nothing closes it in, whichever way it lies, and
// it is named. The ways to clicks beside the canal are named by the canal's told sections
// (`nameTheWaysToClicksBeside`), which a path whose radius cannot be told has none of: from a
// click 3 mm to the cheek's side, its middle out of the mental foramen, the way from the foramen
// was shown as the canal.
void nameTheOpenEnds(vtkImageData* image, const std::vector<Point3d>& path, const Interval& lumen,
                     std::vector<UncertainStretch>& named) {
  const std::vector<bool> closed = closedSections(image, path, lumen);
  const auto first = std::ranges::find(closed, true);
  if (first == closed.end()) return;
  const auto last = std::ranges::find(closed | std::views::reverse, true);
  const std::ptrdiff_t size = std::ssize(path);
  for (const bool atFront : {true, false}) {
    const std::ptrdiff_t from =
        atFront ? first - closed.begin() : size - 1 - (last - closed.rbegin());
    const std::ptrdiff_t end = atFront ? 0 : size - 1;
    if (from == end || std::ranges::any_of(named, [&](const UncertainStretch& stretch) {
          return stretch.from == path[end] || stretch.to == path[end];
        }))
      continue;
    double length = 0;
    for (std::ptrdiff_t i = std::min(from, end); i < std::max(from, end); ++i)
      length += distanceBetween(path[i], path[i + 1]);
    if (length <= kLongestOpenEnd) continue;
    if (atFront)
      named.push_back({path[end], path[from], length});
    else
      named.push_back({path[from], path[end], length});
  }
}

// How far along the canal from its first told section its direction there is taken, in mm.
constexpr double kEndDirectionReach = 2.0;

// A click beside the canal, at a foramen or off its wall, is where the path ends; the way to it
// from the canal's end is none of the canal. Where the point lies farther from the line on which
// the canal leaves its first or last told section than the canal's radius, the way from there to
// it is named, unless a stretch named already reaches it. `clicks` are the points at the path's
// front and back. Tells which of them lie beside the canal so.
std::array<bool, 2> nameTheWaysToClicksBeside(vtkImageData* image, const std::vector<Point3d>& path,
                                              const Interval& lumen,
                                              const std::array<Point3d, 2>& clicks,
                                              std::vector<UncertainStretch>& named) {
  std::array<bool, 2> beside{false, false};
  const std::vector<bool> told = reliableSections(image, path, lumen);
  const auto first = std::ranges::find(told, true);
  if (first == told.end()) return beside;
  const auto radius = canalRadius(image, path, lumen);
  if (!radius) return beside;
  const auto last = std::ranges::find(told | std::views::reverse, true);
  const std::ptrdiff_t size = std::ssize(path);
  for (const bool atFront : {true, false}) {
    const std::ptrdiff_t from = atFront ? first - told.begin() : size - 1 - (last - told.rbegin());
    const std::ptrdiff_t sense = atFront ? 1 : -1, end = atFront ? 0 : size - 1;
    if (from == end) continue;
    // The canal's line there, from the told section on into the canal.
    std::ptrdiff_t on = from;
    for (double along = 0; along < kEndDirectionReach && on + sense >= 0 && on + sense < size;
         on += sense)
      along += distanceBetween(path[on], path[on + sense]);
    if (on == from) continue;
    const Vec3d direction = Vec3d(path[on] - path[from]).normalized();
    const Vec3d offset = clicks[atFront ? 0 : 1] - path[from];
    if ((offset - dot(offset, direction) * direction).length() <= *radius) continue;
    beside[atFront ? 0 : 1] = true;
    if (std::ranges::any_of(named, [&](const UncertainStretch& stretch) {
          return stretch.from == path[end] || stretch.to == path[end];
        }))
      continue;
    double length = 0;
    for (std::ptrdiff_t i = std::min(from, end); i < std::max(from, end); ++i)
      length += distanceBetween(path[i], path[i + 1]);
    if (atFront)
      named.push_back({path[end], path[from], length});
    else
      named.push_back({path[from], path[end], length});
  }
  return beside;
}

// How short a piece of the path between two named stretches is told by nothing of its own, in mm:
// no more than a section or two.
constexpr double kShortestToldPiece = 1.5;

// Named stretches of the path that a piece shorter than `kShortestToldPiece` parts are one: where
// the way to a point beside the canal met the smooth course over its open stretch, the millimetre
// between them, 2 to 3 mm off the canal, was left unnamed. The ends of each stretch are points of
// the path.
void joinNearStretches(const std::vector<Point3d>& path, std::vector<UncertainStretch>& named) {
  if (named.size() < 2 || path.size() < 2) return;
  const auto indexOf = [&path](const Point3d& point) {
    return static_cast<std::size_t>(
        std::ranges::min_element(
            path, {}, [&point](const Point3d& at) { return distanceBetween(at, point); }) -
        path.begin());
  };
  struct Span {
    std::size_t first, last;
  };
  std::vector<Span> spans;
  for (const UncertainStretch& stretch : named) {
    const std::size_t a = indexOf(stretch.from), b = indexOf(stretch.to);
    spans.push_back({std::min(a, b), std::max(a, b)});
  }
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, {}, [&spans](std::size_t i) { return spans[i].first; });
  const auto lengthBetween = [&path](std::size_t from, std::size_t to) {
    double length = 0;
    for (std::size_t i = from; i < to; ++i) length += distanceBetween(path[i], path[i + 1]);
    return length;
  };
  std::vector<Span> joined{spans[order.front()]};
  for (std::size_t k = 1; k < order.size(); ++k) {
    const Span& next = spans[order[k]];
    Span& last = joined.back();
    if (next.first <= last.last || lengthBetween(last.last, next.first) < kShortestToldPiece)
      last.last = std::max(last.last, next.last);
    else
      joined.push_back(next);
  }
  if (joined.size() == named.size()) return;
  std::vector<UncertainStretch> kept;
  for (const Span& span : joined)
    kept.push_back({path[span.first], path[span.last], lengthBetween(span.first, span.last)});
  named = std::move(kept);
}

// The search's band about the seeds' grey is a fiftieth of the range wide on either side. Where the
// lumen's noise is wider than that, the band holds less than four fifths of its voxels, those
// beyond it look like its walls, and a band below the lumen's own follows the marrow darker than
// it beside the canal. Its voxels' mean with their neighbours' takes most of the noise out; where
// a canal spans fewer than six voxels, it would take out its thin walls too.
constexpr double kNoisyLumen = 1.0 / 64;

// `jawRange` is the jaw's grey range about the clicks: the noise is judged against the grey scale
// of the volume and the jaw together (`canalGreyScale`), the same however the CT is cropped.
bool needsSmoothing(vtkImageData* image, const Point3d& start, const Point3d& end,
                    const Interval& range, const Interval& jawRange) {
  const Interval scale = canalGreyScale(range, jawRange);
  if (!image || !range.isSet) return false;
  const double* spacing = image->GetSpacing();
  if (std::max({std::abs(spacing[0]), std::abs(spacing[1]), std::abs(spacing[2])}) >
      kSmoothedVoxel + 1e-9)
    return false;
  return lumenNoise(image, canalMiddlesNear(image, start, end, range, jawRange)) >
         kNoisyLumen * scale.length();
}

// `steps` counts the steps of every search for the two points, of which there are at most
// `kMaxNerveTrackSteps`. `smoothed` tells whether the image is a smoothed block of the volume.
NerveTrack trackInImage(vtkImageData* image, const Point3d& start, const Point3d& end,
                        const Interval& range, const Interval& jawRange, bool smoothed,
                        const NerveTrackProgress& progress, int& steps) {
  NerveTrack track;
  track.points = {start, end};
  vtkDataArray* scalars = image ? image->GetPointData()->GetScalars() : nullptr;
  if (!scalars || scalars->GetDataType() != VTK_SHORT) return track;
  // The search starts in the canal's middle: around a click a voxel beside it, the seeds' grey is
  // that of the canal's wall, and the cheapest way runs along the wall or through the bone.
  const auto [from, to] = canalMiddlesNear(image, start, end, range, jawRange);
  double startPoint[3] = {from.x(), from.y(), from.z()};
  double endPoint[3] = {to.x(), to.y(), to.z()};
  const vtkIdType startId = image->FindPoint(startPoint);
  const vtkIdType endId = image->FindPoint(endPoint);
  if (startId < 0 || endId < 0) return track;
  if (const auto inMarrow = middleInTheMarrow(image, {startId, endId}, {start, end}, jawRange)) {
    track.inTheMarrow = *inMarrow == 0 ? start : end;
    return track;
  }

  // A smoothed block's voxels are means already. The mean of seven voxels lies in the lumen where a
  // canal spans five voxels and more; in coarser ones it takes in the canal's wall.
  const double* spacing = image->GetSpacing();
  const double voxel = std::max({std::abs(spacing[0]), std::abs(spacing[1]), std::abs(spacing[2])});
  // The band's width and the steps' costs are shares of the grey scale of the volume and the jaw
  // together, as the middles' judgement is: of the volume's alone they moved with what its field
  // of view holds, and the path with them.
  const Interval scale = canalGreyScale(range, jawRange);
  const bool mean = !smoothed && voxel <= kJudgedVoxel + 1e-9 &&
                    lumenNoise(image, {from, to}) > kNoisyLumen * scale.length();
  const std::array<double, 2> middles{middleGrey(image, startId, mean),
                                      middleGrey(image, endId, mean)};
  // The grey band that the search follows must hold the canal's middle at both ends, and the search
  // keeps to voxels that bone closes in, so that it cannot leave by a foramen and run round the jaw
  // through the soft tissue. Of the searches, the first whose course can be told at three quarters
  // of its points is taken, or else the one told at most of its points.
  std::vector<Seeds> seeds;
  for (const double share : kSeedShares) {
    const Seeds chosen = chooseSeeds(image, startId, endId, share, mean);
    if (chosen.start >= 0 && chosen.goal >= 0) seeds.push_back(chosen);
  }
  std::optional<CanalSearch> best;
  // The maps of the searches, with their tables of a byte and more a voxel, go before the path is
  // smoothed.
  const bool ran =
      searchBands(image, seeds, scale, steps, middles, progress, [&](CanalSearch&& found) {
        if (found.voxelCount < 2) {
          // Ends in one voxel: the canal is the straight line between the points.
          track.voxelCount = std::max(track.voxelCount, found.voxelCount);
          return false;
        }
        // A band that leaves out the canal's middle takes in the bone's grey, which then closes
        // every section of a path through the bone: such a path is no canal, however closed it
        // looks. One below the middle's grey at both ends follows what is darker than the canal's
        // lumen, the fatty marrow along its side or a channel of the marrow, whose sections its
        // trabeculae close more evenly than the lumen's are closed where the canal runs through
        // marrow of its own grey.
        const auto rank = [](const CanalSearch& search) {
          return std::tuple(!search.holdsMiddles, search.belowMiddles, search.untold);
        };
        if (!best || rank(found) < rank(*best)) best = std::move(found);
        return best->holdsMiddles &&
               (4 * best->untold <= std::ssize(best->centred) || liesInTheLumen(image, *best));
      });
  if (!ran) {
    track.cancelled = true;
    return track;
  }
  if (!best) return track;
  track.voxelCount = best->voxelCount;
  std::vector<Point3d> path = best->centred;
  const std::vector<StretchOnPath> smoothedOver = smoothOverOpenStretches(image, path, best->lumen);
  // The path runs from the goal back to the start, and is cut where it passes the points that the
  // user set. What is judged is the canal between them: the search's seeds may lie past a point,
  // as out of a foramen, and the way from there back to it is none of the canal.
  const auto cuts = cutsAt(path, end, start);
  track.uncertain = stretchesBetween(path, cuts[0], cuts[1], end, start, smoothedOver);
  path = endingAt(std::move(path), cuts, end, start);
  // A path that walls close at fewer than half of its points is no canal that was followed, nor
  // one whose course can be told at fewer than half of them, nor one whose course is a guess over
  // half of its length in more than one stretch: through marrow as grey as the lumen the pieces
  // between the guesses may lie millimetres off the canal, closed by its trabeculae. One guess
  // between the told parts at the two clicks is named alone; one that reaches a click leaves the
  // path told at its other end only, and through a canal without any lining that told piece was
  // the fatty marrow's beside it: a path told at fewer than half of its points was named to a
  // few millimetres from the click, and the way on to it ran 1.5 to 1.8 mm off the canal unnamed.
  double length = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) length += distanceBetween(path[i], path[i + 1]);
  double guessed = 0;
  for (const UncertainStretch& named : track.uncertain) guessed += named.length;
  const bool toldAtOneEnd =
      track.uncertain.size() == 1 &&
      std::ranges::any_of(
          std::array{track.uncertain.front().from, track.uncertain.front().to},
          [&path](const Point3d& at) { return at == path.front() || at == path.back(); });
  const bool untold =
      (track.uncertain.empty() || toldAtOneEnd) &&
      (2 * countOpenSections(image, path, best->lumen) > std::ssize(path) ||
       2 * std::ranges::count(reliableSections(image, path, best->lumen), true) < std::ssize(path));
  if (untold || (2 * guessed > length && track.uncertain.size() > 1)) {
    track.uncertain = {{path.front(), path.back(), length}};
  } else {
    nameTheOpenEnds(image, path, best->lumen, track.uncertain);
    const std::array<bool, 2> beside =
        nameTheWaysToClicksBeside(image, path, best->lumen, {end, start}, track.uncertain);
    // A canal that both points lie beside may be none that the user clicked: where its lumen has
    // no wall at all, the fatty marrow along it is a tube as round as the lumen and darker, and
    // the search followed that, 2.5 mm off the canal, with only the ways to the points named.
    if (beside[0] && beside[1])
      track.uncertain = {{path.front(), path.back(), length}};
    else
      joinNearStretches(path, track.uncertain);
  }
  track.points = std::move(path);
  return track;
}

}  // namespace

// How many times wider than `kCanalBlockMargin` the block is made at most where its canal is cut
// off by its faces; beyond, the image is searched as it is.
constexpr double kWidestBlock = 2;

std::array<Point3d, 2> canalMiddlesNear(vtkImageData* image, const Point3d& start,
                                        const Point3d& end, const Interval& range,
                                        const Interval& jawRange) {
  return {darkestCoreNear(image, start, range, jawRange),
          darkestCoreNear(image, end, range, jawRange)};
}

bool tracksInASmoothedBlock(vtkImageData* image, const Point3d& start, const Point3d& end,
                            const Interval& range) {
  return needsSmoothing(image, start, end, range, greyRangeAbout(image, start, end));
}

NerveTrack trackNerveCanal(vtkImageData* image, const Point3d& start, const Point3d& end,
                           const Interval& range, const NerveTrackProgress& progress) {
  int steps = 0;
  const Interval jawRange = greyRangeAbout(image, start, end);
  if (needsSmoothing(image, start, end, range, jawRange)) {
    for (double margin = kCanalBlockMargin; margin <= kWidestBlock * kCanalBlockMargin;
         margin *= 2) {
      const auto block = smoothedBlockAbout(image, start, end, margin);
      if (!block) break;
      NerveTrack track = trackInImage(block, start, end, range, jawRange, true, progress, steps);
      // A canal that leaves the block is searched for in a wider one, and then in the image.
      if (track.cancelled || track.inTheMarrow || steps > kMaxNerveTrackSteps ||
          holdsTheWholeImage(*image, *block) ||
          (track.voxelCount >= 2 && !reachesACutFace(*image, *block, track.points)))
        return track;
      logfile::diagnostics() << "canal search: the path meets the face of the block " << margin
                             << " mm about the points\n";
    }
  }
  return trackInImage(image, start, end, range, jawRange, false, progress, steps);
}
