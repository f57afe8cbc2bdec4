#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

/// A synthetic lower jaw with a gap at 35 and 36 and one at 46: its CT, its surface scan and the
/// truth about both. Or a patient who bites: both jaws, the real crowns of one mouth in their own
/// occlusion (`tools/phantom/crowns`), the lower ones where the phantom's teeth stand.
///
/// Everything but the scan is in patient coordinates (millimetres): +x is the patient's left, +y
/// the back and +z up. The cusp tips lie near z = 0. The same options give the same result.
/// The functions that write throw `std::runtime_error` when they cannot.
namespace phantom {

using Point = std::array<double, 3>;

/// Grey values of the tissues, before blur and noise.
namespace hounsfield {
constexpr int kAir = -1000;
constexpr int kSoftTissue = 40;  ///< Also gums, pulp and nerves.
constexpr int kSpongyBone = 380;
constexpr int kCorticalBone = 1400;
constexpr int kDentine = 1750;
constexpr int kEnamel = 2600;
constexpr int kMarker = 3000;
constexpr int kBrick = 2200;   ///< The sample reference brick or pyramid, radio-opaque.
constexpr int kPlastic = 150;  ///< The chin rest.
constexpr int kMetal = 9000;   ///< A crown of metal.
}  // namespace hounsfield

/// The CT of a patient who bites stores `kGreySlope` x HU + `kGreyOffset`, as a scanner that is
/// not calibrated does; its air is not -1000.
constexpr double kGreySlope = 0.8;
constexpr double kGreyOffset = 600;

/// An uncalibrated cone-beam CT stores `kCbctSlope` x HU + `kCbctOffset`: air near -760, soft
/// tissue near -200, as a real scanner gave them.
constexpr double kCbctSlope = 0.54;
constexpr double kCbctOffset = -220;
/// With faint gap ridges, the bone of a gap's ridge stands this share of its contrast to the soft
/// tissue above the soft tissue, down to `kFaintRidgeDepth` below the cusps' plane; below it, in
/// the jaw's base, it has the full contrast again within `kFaintRidgeFade`. The upper gap's ridge
/// is as faint up to `kFaintUpperRidge` above its crest.
constexpr double kFaintRidgeContrast = 0.72;
constexpr double kFaintRidgeDepth = 18;
constexpr double kFaintRidgeFade = 4;
constexpr double kFaintUpperRidge = 8;

/// A rigid motion: a rotation, then a translation.
struct Pose {
  std::array<Point, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  ///< Rows.
  Point translation{};

  static Pose fromAxisAngle(const Point& axis, double degrees, const Point& translation);
  Point apply(const Point& point) const;
  Pose inverse() const;
};

struct Tooth {
  int fdi = 0;
  bool present = true;
  Point cusp;  ///< The highest point of the crown, on its surface.
  Point neck;  ///< On the tooth's axis, where the crown ends.
  Point apex;  ///< On the tooth's axis, level with the root tips.
};

/// Where an implant fits in place of a missing tooth.
struct ImplantSite {
  int fdi = 0;
  Point crest;             ///< On the bone's surface.
  Point axis;              ///< Unit vector out of the bone.
  double distanceToCanal;  ///< From `crest` to the wall of the nerve canal.
};

/// The bone's crest at a tooth's place: where a line from its neck away from the biting end, or
/// for a gap from where its neck would be, first meets the bone.
struct Crest {
  int fdi = 0;
  Point point;
};

/// How the rows of the patient who bites meet (`VolumeOptions::overbite`, `VolumeOptions::curve`),
/// whether the upper row has its gap (`VolumeOptions::upperGap`) and the maxilla its sinuses
/// (`VolumeOptions::sinus`).
struct Bite {
  double overbite = 0;
  double curve = 1;
  bool upperGap = false;
  bool sinus = false;
  // Most bites are told apart by their overbite alone.
  Bite(double overbite = 0, double curve = 1, bool upperGap = false, bool sinus = false)
      : overbite(overbite), curve(curve), upperGap(upperGap), sinus(sinus) {}
  auto operator<=>(const Bite&) const = default;
};

/// With `Bite::sinus`, how far above the upper ridge's crest the floor of each maxillary sinus
/// lies, at its lowest, over the second premolar and the first molar.
constexpr double kSinusFloor = 7;

/// With `Bite::upperGap`, these upper teeth are missing, their sockets healed to a ridge lower
/// than the jaw beside it.
constexpr int kUpperGap[] = {14, 15};

struct Truth {
  /// Through the crowns in the plane z = 0, from the right ramus to the left one.
  std::vector<Point> arch;
  /// Centre lines, from the mandibular foramen to the mental foramen.
  std::vector<Point> leftCanal, rightCanal;
  double canalRadius = 0;
  /// From 47 to 37, with the places of the missing ones; of a patient who bites then 17 to 27.
  std::vector<Tooth> teeth;
  std::vector<ImplantSite> implantSites;
  /// Of a patient who bites: the lowest point of an upper crown and the highest of a lower one,
  /// between which the rows of teeth meet; the crest of every tooth's place in both jaws; the top
  /// of the chin rest and the lowest point of the chin's skin above it; the crown of metal.
  double occlusionLow = 0, occlusionHigh = 0;
  std::vector<Crest> crests;
  double chinRestTop = 0, chinBottom = 0;
  int metalCrown = 0;
  /// Of a patient who bites, on a grid of columns over the crowns, x running fastest: in each
  /// column the top of the lower crowns and the bottom of the upper ones, between which any
  /// surface that parts the two rows passes; NaN where the column meets no crown of that row.
  struct Parting {
    double x = 0, y = 0;  ///< The first column.
    double step = 0;
    std::array<int, 2> size{};
    std::vector<double> lowerTop, upperBottom;
  } parting;
  Point marker;  ///< Centre of a ball in the left cheek.
  double markerRadius = 0;
  /// Where the sample reference brick (`tools/sample_meshes/sample_brick.h`) stands over the
  /// front teeth when a volume or scan is made with it: from its frame into the CT's.
  Pose brick;
};

const Truth& truth();
/// Of the patient who bites, in the bite given.
const Truth& biteTruth(const Bite& bite = {});

/// Signed distances, negative inside. The zero level is exact; the value is an estimate that is
/// good within about a millimetre of it.
double distanceToScanSurface(const Point& point, bool bite = false, const Bite& rows = {});
double distanceToBone(const Point& point, bool bite = false, const Bite& rows = {});
/// To the scanned surface of the upper jaw of the patient who bites.
double distanceToUpperScanSurface(const Point& point, const Bite& rows = {});
/// To the air of the maxillary sinuses of the patient who bites, whose walls count as the bone's
/// surface in `distanceToBone`; far where the bite has none.
double distanceToSinus(const Point& point, const Bite& rows);

/// The standing tooth nearest to a point, crown and roots, other than the tooth `except` (an FDI
/// number), with the signed distance to it; of the patient who bites, of both jaws.
struct NearestTooth {
  int fdi = 0;
  double distance = 0;
};
NearestTooth nearestTooth(const Point& point, bool bite = false, int except = 0,
                          const Bite& rows = {});

/// A stretch of both nerve canals, in mm along them from the mandibular foramen, where the bone
/// about the lumen has no lining; with `darkLumen` the lumen there is as grey as the marrow, so
/// that the canal cannot be told from the bone; with `darkMarrow` the marrow within
/// `kDarkMarrowReach` of the lumen's wall is as dark as the lumen, as fatty marrow is.
struct CanalStretch {
  double from = 0;
  double length = 0;
  bool darkLumen = false;
  bool darkMarrow = false;
};
constexpr double kDarkMarrowReach = 3;

/// How far along its centre line, from the mandibular foramen, a point of a canal's centre line
/// lies, in mm.
double alongCanal(bool left, const Point& point);

struct VolumeOptions {
  double voxelSize = 1.0;
  Point low{-60, -52, -50};  ///< Centre of the first voxel.
  Point high{60, 62, 42};    ///< No voxel's centre lies beyond it.
  double blur = 0.5;         ///< Width of an edge, on top of what the voxel size causes.
  double noise = 25;         ///< Standard deviation in Hounsfield units.
  bool brick = false;        ///< With the sample reference brick at `Truth::brick`.
  /// With the sample reference pyramid (`tools/sample_meshes/sample_pyramid.h`) where the brick
  /// would stand, in its place.
  bool pyramid = false;
  std::vector<CanalStretch> canalStretches = {};
  /// The spongy bone as a cone-beam CT shows trabecular bone: rods in marrow as grey as the
  /// canals' lumen, lighter and darker than it. A canal stretch without a lining then runs through
  /// marrow as grey as itself.
  bool trabecular = false;
  /// Both jaws with the real crowns in occlusion, a crown of metal with its streaks on
  /// `Truth::metalCrown`, a plastic chin rest under the chin and grey values scaled away from HU.
  bool bite = false;
  /// With `bite`, how the rows meet. At 0 the upper row is raised until it touches the lower one
  /// at the left second molars, and elsewhere its cusps stand short of the lower row's. Above 0
  /// they interlock as a patient's do: every upper crown set down among the lower ones until it
  /// touches them, the upper incisors this many millimetres over the lower ones and in front of
  /// them.
  double overbite = 0;
  /// With an overbite, how much of the lower row's own curve is kept: each lower crown's top
  /// stands this share as far above or below the row's mean as the crowns' files set it, where the
  /// second molars stand 2.2 to 2.6 mm over the first ones. Flatter, the rows meet nearer one
  /// height, and a horizontal layer between them holds less tooth.
  double curve = 1;
  /// With `bite`, the upper row without 14 and 15 (`kUpperGap`), a gap over the lower 44 and 45;
  /// with `faintGapRidges` its ridge is faint too.
  bool upperGap = false;
  /// With `bite`, a maxillary sinus on either side over the upper premolars and molars: air in
  /// the maxilla, walled by thin bone, its floor `kSinusFloor` above the ridge's crest.
  bool sinus = false;
  Bite rows() const { return {overbite, curve, upperGap, sinus}; }
  /// Grey values scaled as an uncalibrated cone-beam CT gives them (`kCbctSlope`, `kCbctOffset`).
  bool uncalibrated = false;
  /// The ridges of the gaps less dense than the rest of the jaw, as a healed socket's bone is.
  bool faintGapRidges = false;
};

/// The spongy bone as a cone-beam CT shows trabecular bone, in Hounsfield units: rods about 0.9 mm
/// apart in one space of marrow as grey as a canal's lumen, lighter or darker than it over a few
/// millimetres; from about 220 below the lumen to 840 above it.
double trabecularBone(const Point& p);

/// Canals through marrow as grey as their lumen: trabecular bone, and 15 mm of each canal, from 22
/// mm along it, without a lining.
void throughGreyMarrow(VolumeOptions& options);

/// What a CT of an uncalibrated cone-beam scanner is made with: its grey values scaled and offset,
/// the ridges of the gaps fainter than the jaw beside them, noisier.
VolumeOptions cbctVolumeOptions(double voxelSize = 0.4);

/// What a CT of a patient who bites is made with by default: reaching down to the chin rest and
/// up into the maxilla, noisier, with a stretch of dark marrow along each canal.
VolumeOptions biteVolumeOptions(double voxelSize = 0.4);

struct Volume {
  std::array<int, 3> size{};
  double voxelSize = 0;
  Point origin{};
  std::vector<std::int16_t> voxels;  ///< x runs fastest.

  /// The voxel nearest to a point inside the volume.
  std::int16_t at(const Point& point) const;
};

Volume makeVolume(const VolumeOptions& options = {});

/// Writes one file a slice into `folder`, which is created. Returns the files from the lowest up.
std::vector<std::filesystem::path> writeDicomSeries(const Volume& volume,
                                                    const std::filesystem::path& folder);

struct ScanOptions {
  int triangles = 20'000;  ///< Met within about a tenth.
  /// What a registration should find. `Pose{}` leaves the scan on the CT.
  Pose scanToVolume = Pose::fromAxisAngle({0.3, -0.2, 1}, 25, {6, -14, -8});
  int holes = 0;    ///< Round holes in the gums, 2 mm across; at most 12.
  int islands = 0;  ///< Small loose patches beside the gums; at most 12.
  /// With the sample brick's top and sides, a second piece, at `Truth::brick`.
  bool brick = false;
  /// The lower jaw of the patient who bites, with its real crowns.
  bool bite = false;
  /// The upper jaw of the patient who bites instead: its crowns and the gums about them, without
  /// the palate's vault; it has no holes, islands or brick.
  bool upper = false;
  /// The bite, as `VolumeOptions::overbite` and `VolumeOptions::curve`.
  double overbite = 0;
  double curve = 1;
  bool upperGap = false;  ///< As `VolumeOptions::upperGap`.
  Bite rows() const { return {overbite, curve, upperGap}; }
};

/// Welded, with the triangles facing outward. Without holes and islands it is one manifold piece
/// with one border; as in a real mouth, tunnels pass under the contacts of the teeth.
struct Scan {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<int, 3>> triangles;
};

Scan makeScan(const ScanOptions& options = {});

void writeStl(const Scan& scan, const std::filesystem::path& file);

/// Writes `truth()`, or with `bite` `biteTruth()`, the volume's canal stretches and the scan's
/// pose, as a 4 x 4 matrix by rows; with `brick`, the brick's placement too.
void writeTruth(const Pose& scanToVolume, const std::filesystem::path& file, bool brick = false,
                bool bite = false, const std::vector<CanalStretch>& stretches = {},
                const Bite& rows = {});

}  // namespace phantom
