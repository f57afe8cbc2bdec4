#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kernel/archive/xform.h"
#include "registration/euler_best_fit.h"
#include "registration/iso_level_fit.h"
#include "registration/line_probe.h"
#include "registration/point_normals.h"

/// The working class of the fits to a grey level. Its parts live in the sources about it: the run
/// and its passes in `iso_level_fit.cpp`, the level's search in `level_search.cpp`, a scan brought
/// near from afar in `scan_capture.cpp` and a whole body's half turns in `whole_body_turns.cpp`.
namespace doFitMesh::detail {

inline constexpr int kMaxPasses = 100;
// A turned body that is near a rest of its own comes to it in a few passes; one that is not, such
// as the brick upside down, would slide about for all of them.
inline constexpr int kMaxTurnPasses = 12;
inline constexpr int kSeeds = 3000;
inline constexpr int kLevelSeeds = 20'000;
inline constexpr double kPickRadius = 2;
// A surface that came to rest on the wrong teeth misses them by 0.25 mm and more; one in its place
// by the CT's noise.
inline constexpr double kFalseFitRms = 0.2;
// A whole body's edges are looked for this far: a user who puts the brick onto its image in the
// slice views leaves it a few millimetres and degrees off.
inline constexpr double kBodyReach = 8;
inline constexpr double kProbeStep = 0.1;
// Of a body that rests in its place, the facets meet the level within this of their usual
// distance; a body that rests on a part of its image, such as a face slid along the one it shows,
// misses it with the rest.
inline constexpr double kOnLevelTolerance = 0.25;
// A scan's teeth, and the gums next to them, lie within this of the plane through its places on
// the level, in mm; a cast's base and the gums far from the teeth lie farther.
inline constexpr double kTeethBand = 8;
// Two rests of a body that put none of its places a millimetre apart are the same.
inline constexpr double kSameRest = 1.0;
// A scan that a rough match from three picked pairs left up to 8 mm and 15 degrees off is first
// brought near on blurred copies of the CT, whose grey values reach that far from the teeth: of
// this blur, as far along its normals.
struct CoarseStage {
  double sigma;
  double reach;
};
inline constexpr CoarseStage kCoarseStages[] = {{2.0, 10.0}, {1.0, 4.0}};
// Where a stage stops, in millimetres rms of movement: the next one is finer.
inline constexpr double kCoarseThreshold = 0.1;
// How far a surface's lines look for the edges from whose sides its level comes.
inline constexpr double kLevelReach = 10;
// And how far once it came near.
inline constexpr double kNearLevelReach = 2.5;
// A scan is first fitted from where it starts, in this many passes at most, and that rest is kept
// if it lies no farther from the start than this, in mm and degrees: a rough match that left it so
// near needs no blurred copies, whose rows of teeth may run together.
inline constexpr int kNearPasses = 30;
inline constexpr double kNearShift = 4.5;
inline constexpr double kNearTurn = 7;
// Kept without the blurred copies, a rest must lie on the level as a scan on its teeth does: a
// scan that came to rest in part on the neighbouring teeth may pass the looser checks that follow
// the blurred copies.
inline constexpr double kNearRms = 0.1;
inline constexpr double kNearShareOnLevel = 0.24;
// Of the step from what lies about the teeth up to the level, how far the bright side of an edge on
// a blurred copy must rise above the former for the edge to be the teeth's.
inline constexpr double kAboveAround = 0.2;

struct Ray {
  Point3d origin;
  Vec3d direction;
};

inline Ray inVolume(const CPointNormal& seed, const ON_Xform& placement) {
  const Point3d& p = seed.point;
  const Vec3d& n = seed.normal;
  const ON_3dPoint origin = placement * ON_3dPoint(p[0], p[1], p[2]);
  const ON_3dVector direction = placement * ON_3dVector(n[0], n[1], n[2]);
  return {{origin.x, origin.y, origin.z}, {direction.x, direction.y, direction.z}};
}

// Where a seed's normal meets the level.
struct Edge {
  const CPointNormal* seed;
  double distance;
  // How far the grey values rise above the level just behind it.
  double height;
};

double quantileOf(std::vector<double> values, double share);
inline double medianOf(const std::vector<double>& values) { return quantileOf(values, 0.5); }

class LevelFit {
 public:
 public:
  LevelFit(const GreyValueField& volume, double reach, bool mesh, const Task& task,
           const Observer& observer)
      : m_mesh(mesh),
        m_volume(volume),
        m_field(&volume),
        m_fineReach(reach),
        m_reach(reach),
        m_task(task),
        m_observer(observer),
        m_placement(task.placement) {}

  Result run(const std::vector<CPointNormal>& surface, const std::vector<CPointNormal>& seeds);

 private:
  Result runStages(const std::vector<CPointNormal>& surface,
                   const std::vector<CPointNormal>& seeds);
  // Where `fitted` rests, the share of the surface's places on its level, of those within
  // `kTeethBand` of the places on it.
  double surfaceShareOnLevel(const std::vector<CPointNormal>& surface, const Result& fitted);
  static bool endedNearItsStart(Failure failure);

  // Scans are brought near from afar; turned bodies and whole bodies have their own ways.
  bool capturing() const { return !m_task.wholeBody && !m_task.holdFootPoints && m_mesh; }

  bool isCancelled() const { return m_observer.isCancelled && m_observer.isCancelled(); }

  // From near its place, onto the level and then settled there.
  Failure comeToRest();

  // Comes to rest and, where a scan searched its level, settles on the level it rests on, which
  // `failed` then carries; off that level is a failure too.
  Failure restOnOwnLevel(Result& failed);

  // A body that nearly maps onto itself turned half about one of its axes rests on its image so
  // turned as well as in its place, with only a little less of its surface on the level. Such a
  // turn keeps the body's middle and one of its principal axes nearly where they were: the rest
  // is tried turned half about each of them and brought near a rest on the same level, and the one
  // with most of its surface on the level is kept, if no other comes near it.
  Result bestOfHalfTurns(const Result& fitted, const std::vector<CPointNormal>& surface,
                         Result failed);

  // The largest distance between where two placements put the surface's places.
  static double largestShift(const std::vector<CPointNormal>& surface, const ON_Xform& a,
                             const ON_Xform& b);

  Result withFailure(Result result, Failure failure) const;

  CLineProbe probeOfReach(double reach, double step = kProbeStep) const;

  std::optional<double> searchLevel(const std::vector<CPointNormal>& surface) const;

  // A whole body may start so far from its image that most short lines see none of its edges: its
  // lines reach as far as its search, and those that cross an edge as high as most do give the
  // grey values on either side of it. The medians keep the lines that meet a neighbour's edge
  // from moving them.
  std::optional<std::pair<double, double>> bodySides(
      const std::vector<CPointNormal>& surface) const;

  // Midway up an edge the CT's blur is straight, so that where the level is met depends least on
  // how the voxels fall across it.
  std::optional<double> searchBodyLevel(const std::vector<CPointNormal>& surface) const;

  // The middle of the enamel's edge, from the grey values on either side of the steepest step of
  // long lines across the surface: their lines still cross the teeth where a start lies far off,
  // and the middle of an edge is where the surface lies whatever the CT's blur.
  /// Of the edges whose bright side lies above `above` and whose middle lies no higher than
  /// `highest`.
  std::optional<double> searchEdgeLevel(const std::vector<CPointNormal>& surface, double reach,
                                        double above = -1e300, double highest = 1e300);

  // The middle of an edge is where a surface lies in a CT whose blur is the same on both sides of
  // it. Where the voxels are coarser across the slices than within them, or teeth are narrower
  // than the blur, the level on which the scan's places lie differs from it by hundreds, and
  // fitted to the middle the scan tilts by tenths of a degree. Settled near its place, the grey
  // values at the places that lie on the level tell the level they lie on; settled on that one,
  // they tell it again, until it stays. A level on which the scan does not come to rest leaves it
  // where it rested before.
  void settleOnOwnLevel();

  // The median grey value at the places whose edge lies as far from them as most do.
  std::optional<double> levelAtPlaces() const;

  // Brings the surface near on ever less blurred copies of the volume about it. Blur lowers the
  // enamel's edges where teeth are narrower than it, and fills the gaps between them: each copy is
  // followed at the middle of its own edges about the surface, or the level would be met only on
  // the widest teeth and the bone.
  Failure capture(const std::vector<CPointNormal>& surface);
  /// A scan's fine fit from where it starts, kept only where it comes to rest on the level near
  /// there; else it is undone.
  std::optional<Result> fitFromNear(const std::vector<CPointNormal>& surface);

  // Whether the fit moved the seeds' middle and turned them no farther than a rough match leaves
  // a scan.
  bool withinRoughMatch() const;
  bool movedWithin(double most, double mostTurn) const;

  std::pair<Point3d, Point3d> boxOfSeeds() const;

  // Where a whole body's edge lies, from the grey values on a short stretch of its line about the
  // crossing: the share of the stretch that the values fill from one side to the other. Where
  // the CT's voxels are hardly finer than its blur, the crossing of a level comes out by up to a
  // tenth of a voxel nearer to or farther from a voxel's centre; along a face that lies almost in
  // the voxels' rows that grows across it and tilts the body by tenths of a degree. The filled
  // share does not depend on where the voxels fall.
  double edgeOf(const Ray& ray, double crossing, bool falling) const;

  std::optional<bool> majoritySense() const;

  // Where the body rests, the share of its places whose line meets the level, in its sense, as
  // far from the place as most do.
  double shareOnLevel() const;
  // Those places, by seed.
  std::vector<bool> placesOnLevel() const;

  std::vector<Edge> findEdges() const;

  // Under gums the level is met on the bone, a millimetre or two below the scan. There is more of
  // that than of the teeth, and it would pull the whole scan down into a false fit. Bone is dimmer
  // than enamel, so only edges count that come near the brighter ones.
  std::vector<FitPair> measure() const;

  std::optional<EulerFit> approach(std::vector<FitPair>& pairs);

  // Two things would still pull the surface off its place by tenths of a millimetre. Pairs on
  // fillings' streaks or on bone miss by more than the rest: they lose their weight. And a level
  // above or below the middle of the enamel's edge lies a little inside or outside of all teeth:
  // that is the free offset.
  std::optional<EulerFit> settle(std::vector<FitPair>& pairs);

  // Whether the passes came to rest on enough points, and if not, why.
  Failure converge(std::optional<EulerFit> (LevelFit::*solve)(std::vector<FitPair>&),
                   double threshold);

  void dumpPoints(const std::vector<FitPair>& pairs) const;

  const bool m_mesh;
  const GreyValueField& m_volume;
  /// The volume, or a blurred copy of it while the surface is brought near.
  const GreyValueField* m_field;
  const double m_fineReach;
  double m_reach;
  /// Between the samples of a line, beyond the fine reach.
  double m_step = kProbeStep;
  /// Whether the surface's edges fall along its normals; either while it is not known.
  std::optional<bool> m_sense;
  /// The grey value about the teeth, on the low side of the edges that the last search found.
  std::optional<double> m_around;
  /// A whole body's grey values outside and inside, where they were found.
  std::optional<std::pair<double, double>> m_sides;
  const Task& m_task;
  const Observer& m_observer;
  /// The passes are not reported.
  bool m_quiet = false;
  int m_maxPasses = kMaxPasses;
  std::vector<CPointNormal> m_seeds;
  ON_Xform m_placement;
  double m_level = 0;
  int m_pass = 0;
  /// Over all of the run's stages.
  int m_passes = 0;
  EulerFit m_last;
};

}  // namespace doFitMesh::detail
