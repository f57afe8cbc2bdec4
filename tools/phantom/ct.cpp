/*
 * Computes a synthetic CT volume from signed distances to the tissues. makeVolume walks the grid
 * row by row, builds one JawColumn for each x and y, and asks a TissuePainter for the grey value
 * at every height, then adds noise, clamps and rounds. The painter starts from air and soft tissue
 * and mixes each further tissue over what is there, so the order of the mixes decides which tissue
 * wins. The columns must be built on the painter's own dentition, since both look at the same
 * teeth.
 */
#include "tools/phantom/bite.h"
#include "tools/phantom/jaw.h"
#include "tools/phantom/noise.h"
#include "tools/sample_meshes/sample_brick.h"
#include "tools/sample_meshes/sample_pyramid.h"

namespace phantom {
namespace {

using namespace hounsfield;

/// The air in a mouth held slightly open, and in the throat. A mouth that bites is closed: lips,
/// cheeks and tongue lie against the teeth.
double airwayDistance(const Vec3& p, const ArchPlace& place, bool closed) {
  const double throat = ellipsoid(p - Vec3(0, 50, -15), {11, 6, 60});
  if (closed) return throat;
  // The larger of the distances is their intersection, a band inside the arch's outer side between
  // z -15 and 9; the negated tongue below is cut out of it.
  const double cavity = smoothMax(smoothMax(place.outward - 8.5, std::abs(place.along) - 57, 5),
                                  std::abs(p.z() + 3) - 12, 6);
  const double tongue = ellipsoid(p - Vec3(0, 12, -14), {17, 33, 16});
  return std::min(smoothMax(cavity, -tongue, 3), throat);
}

/// Paints the tissues over one another, from the outside in.
class TissuePainter {
 public:
  // The edge widens with the blur and the voxel: a blur of 0.3 at 0.2 mm voxels gives hypot(0.3,
  // 0.28) / 2, about 0.2 mm to either side. With both bodies asked for, the pyramid is taken.
  explicit TissuePainter(const VolumeOptions& options)
      : m_edge(std::hypot(options.blur, 1.4 * options.voxelSize) / 2),
        m_body(options.pyramid ? &sample_pyramid::signedDistance
               : options.brick ? &sample_brick::signedDistance
                               : nullptr),
        m_stretches(options.canalStretches),
        m_bite(options.bite),
        m_rows(options.rows()),
        m_trabecular(options.trabecular),
        m_uncalibrated(options.uncalibrated),
        m_faintGapRidges(options.faintGapRidges) {}

  const Dentition& dentition() const {
    return m_bite ? biteDentition(true, m_rows) : ownDentition();
  }

  double greyValue(const JawColumn& column, const Vec3& p) const {
    const double value = tissueValue(column, p);
    // Checked first, so an uncalibrated volume gets neither the streaks nor the grey scale of a
    // bite.
    if (m_uncalibrated) return kCbctSlope * value + kCbctOffset;
    if (!m_bite) return value;
    return kGreySlope * (value + metalStreaks(p, m_rows)) + kGreyOffset;
  }

 private:
  double tissueValue(const JawColumn& column, const Vec3& p) const {
    const JawSample jaw = column.sample(p.z());
    // The bone grown by 4 mm joins the skin, so that bone near the face's surface still has soft
    // tissue over it.
    double value = mix(kAir, kSoftTissue, inside(smoothMin(skinDistance(p), jaw.bone - 4, 6)));
    if (m_bite) value = mix(value, kPlastic, inside(chinRestDistance(p)));
    value = mix(value, kAir, inside(airwayDistance(p, column.place(), m_bite)));
    value = mix(value, kSoftTissue, inside(jaw.gums));
    // Beyond the edge the bone has no share, and its costly value is not worked out.
    if (jaw.bone < m_edge) value = mix(value, bone(column, jaw, p), inside(jaw.bone));
    if (const UpperColumn* upper = column.upper())
      value = mix(value, kAir, inside(upper->sinusDistance(p.z())));
    // After the bone and the sinus, so that a root reaching into either stays whole.
    if (jaw.tooth < m_edge) value = mix(value, tooth(jaw, p), inside(jaw.tooth));
    value = mix(value, kMarker, inside((p - m_marker).norm() - m_markerRadius));
    if (!m_body) return value;
    const Point local = m_toBrick.apply(toPoint(p));
    const double body = m_body(local[0], local[1], local[2]);
    // The body holds the lips and the mouth open: air all round it, as a fit to it expects.
    value = mix(value, kAir, inside(body - 3));
    return mix(value, kBrick, inside(body));
  }

  // The share of a tissue: 1 from `m_edge` within its surface, a half on it and 0 from `m_edge`
  // outside.
  double inside(double distance) const { return ramp(m_edge, -m_edge, distance); }

  double bone(const JawColumn& column, const JawSample& jaw, const Vec3& p) const {
    constexpr double kLining = 1000;
    constexpr double kLigament = 500;
    const double cortex = mix(1.3, 2.4, ramp(-14, -36, p.z()));
    const double spongy = m_trabecular
                              ? trabecularBone(toPoint(p))
                              : kSpongyBone + 130 * smoothNoise(p / 0.9) + 50 * smoothNoise(p / 4);
    double along = 0;
    const double canal = column.canalDistance(p.z(), along);
    const CanalStretch* stretch = stretchAt(along);

    // In a stretch the canal loses its dense lining; the teeth's sockets keep theirs.
    const double lining = stretch ? jaw.tooth - 0.65 : std::min(canal - 0.45, jaw.tooth - 0.65);
    double value = mix(spongy, kLining, inside(lining));
    // `value` remains only deeper than the cortex. With a cortex of 1.3, a point 1 mm deep gives
    // 0.3 and is cortical, one 3 mm deep gives -1.7 and is spongy. The cortex thickens from 1.3 mm
    // at z -14 to 2.4 mm at z -36.
    value = mix(kCorticalBone, value, inside(jaw.bone + cortex));
    value = mix(value, kLigament, inside(jaw.tooth - 0.25));
    if (stretch && stretch->darkMarrow)
      value = mix(value, kSoftTissue, inside(canal - kDarkMarrowReach) * inside(jaw.bone + cortex));
    // The lumen is painted last, over cortex and lining alike; a dark lumen stretch fills it with
    // spongy bone.
    value = mix(value, stretch && stretch->darkLumen ? spongy : kSoftTissue, inside(canal));
    return m_faintGapRidges ? faintOverAGap(column, p, value) : value;
  }

  /// A gap's ridge, down to the lower jaw's base or up into the maxilla, has less contrast to the
  /// soft tissue. The upper jaw over a lower gap, and the lower one under an upper gap, keep
  /// theirs.
  static double faintOverAGap(const JawColumn& column, const Vec3& p, double value) {
    // 1 from the bite plane down and 0 above 2 mm, so that each jaw's gap fades its own side only.
    const double belowTheBite = ramp(2, 0, p.z());
    double share = column.gapShare() * belowTheBite *
                   ramp(-kFaintRidgeDepth - kFaintRidgeFade, -kFaintRidgeDepth, p.z());
    if (const UpperColumn* upper = column.upper()) {
      const double top = upper->crest() + kFaintUpperRidge;
      share = std::max(
          share, upper->gapShare() * (1 - belowTheBite) * ramp(top + kFaintRidgeFade, top, p.z()));
    }
    // Scales the difference from soft tissue: a share of 0 leaves the value as it is, a share of 1
    // leaves `kFaintRidgeContrast` of the difference.
    return kSoftTissue + (value - kSoftTissue) * mix(1, kFaintRidgeContrast, share);
  }

  const CanalStretch* stretchAt(double along) const {
    // Both ends belong to a stretch, and where two overlap the first listed wins.
    for (const CanalStretch& stretch : m_stretches) {
      if (along >= stretch.from && along <= stretch.from + stretch.length) return &stretch;
    }
    return nullptr;
  }

  double tooth(const JawSample& jaw, const Vec3& p) const {
    // Only the crown is metal; the root below it goes on to the ordinary tooth.
    if (m_bite && jaw.nearestTooth->fdi() == kMetalCrown) {
      const double metal = placedCrown(kMetalCrown, m_rows).crownDistance(p);
      if (metal < m_edge) return mix(kDentine, kMetal, inside(metal));
    }
    const double enamel = jaw.nearestTooth->enamelThickness(p);
    const double shell = mix(kDentine, kEnamel, ramp(0, 0.4, enamel));
    // Dentine begins where the depth exceeds the enamel's thickness: under 1 mm of enamel a point
    // 0.5 mm deep is enamel, one 1.5 mm deep dentine. Enamel thinner than 0.4 mm fades into
    // dentine, so there is no step at its border.
    const double value = mix(shell, kDentine, inside(jaw.tooth + enamel));
    return mix(value, kSoftTissue, inside(jaw.nearestTooth->pulpDistance(p)));
  }

  double m_edge;  ///< Half the width of an edge.
  /// The reference body's signed distance in its own frame; none without one.
  double (*m_body)(double x, double y, double z);
  std::vector<CanalStretch> m_stretches;
  bool m_bite;
  Bite m_rows;
  bool m_trabecular;
  bool m_uncalibrated;
  bool m_faintGapRidges;
  // Takes a point into the body's own frame, for the pyramid as well as the brick.
  Pose m_toBrick = truth().brick.inverse();
  Vec3 m_marker = toVec(truth().marker);
  double m_markerRadius = truth().markerRadius;
};

}  // namespace

double skinDistance(const Vec3& p) {
  const double face = ellipsoid(p - Vec3(0, 34, 22), {56, 82, 84});
  const double chin = ellipsoid(p - Vec3(0, -12, -27), {33, 33, 20});
  const double lips = ellipsoid(p - Vec3(0, -34, 2), {22, 13, 14});
  const double neck = (p.head<2>() - Vec2(0, 42)).norm() - 42;
  return smoothMin(smoothMin(smoothMin(face, chin, 10), lips, 6), neck, 8);
}

// The sample nearest to `point`, which must lie within the volume: the finished index is checked,
// not each axis.
std::int16_t Volume::at(const Point& point) const {
  std::size_t index = 0;
  for (int axis = 2; axis >= 0; --axis) {
    index = index * size[axis] + std::lround((point[axis] - origin[axis]) / voxelSize);
  }
  return voxels.at(index);
}

VolumeOptions cbctVolumeOptions(double voxelSize) {
  return {.voxelSize = voxelSize,
          .low = {-50, -46, -44},
          .high = {50, 40, 4},
          .noise = 40,
          .uncalibrated = true,
          .faintGapRidges = true};
}

VolumeOptions biteVolumeOptions(double voxelSize) {
  return {.voxelSize = voxelSize,
          .low = {-60, -52, -64},
          .high = {60, 62, 42},
          .noise = 40,
          .canalStretches = {{.from = 22, .length = 12, .darkMarrow = true}},
          .bite = true};
}

void throughGreyMarrow(VolumeOptions& options) {
  options.trabecular = true;
  // Replaces any stretches set before; from 22 to 37 along the canal the lining is gone.
  options.canalStretches = {{.from = 22, .length = 15}};
}

Volume makeVolume(const VolumeOptions& options) {
  Volume volume{.voxelSize = options.voxelSize, .origin = options.low, .voxels = {}};
  for (int axis = 0; axis < 3; ++axis) {
    const double extent = std::max(options.high[axis] - options.low[axis], 0.0);
    // The small addend makes up for rounding: 0.6 / 0.2 comes out just below 3 and would lose the
    // last sample. A box with `high` below `low` still gets one sample.
    volume.size[axis] = static_cast<int>(extent / options.voxelSize + 1e-6) + 1;
  }
  const std::size_t nx = volume.size[0], ny = volume.size[1], nz = volume.size[2];
  volume.voxels.resize(nx * ny * nz);

  const TissuePainter painter(options);
  const double highest = options.bite ? 16000 : 3071;
  // Each row writes voxels of its own, and the noise depends on the index alone, so the order of
  // the rows does not change the result.
  forEachIndex(volume.size[1], [&](std::size_t j) {
    for (std::size_t i = 0; i < nx; ++i) {
      const Vec3 foot = toVec(options.low) + options.voxelSize * Vec3(i, j, 0);
      const JawColumn column(foot.x(), foot.y(), painter.dentition());
      for (std::size_t k = 0; k < nz; ++k) {
        // x runs fastest, then y, then z; Volume::at and the slices written to DICOM rely on this
        // order.
        const std::size_t index = (k * ny + j) * nx + i;
        const double value = painter.greyValue(column, foot + options.voxelSize * Vec3(0, 0, k)) +
                             options.noise * whiteNoise(index);
        volume.voxels[index] =
            static_cast<std::int16_t>(std::lround(std::clamp(value, -1024.0, highest)));
      }
    }
  });
  return volume;
}

}  // namespace phantom
