#pragma once

#include <optional>

#include "kernel/base/height_field.h"
#include "kernel/base/vertex.h"

class vtkImageData;

/// Where an implant meets the bone of a jaw, read from the CT's grey values: on the bone's
/// surface, in the middle of the ridge, along the ridge as it runs into the jaw.
struct RidgeSite {
  Point3d crest;  ///< On the bone's surface, where the implant's shoulder goes.
  Vec3d axis;     ///< Unit; out of the bone, through the middle of the ridge.
};

/// What the search is told of the place.
struct RidgeQuery {
  Point3d point;  ///< On the arch, above the bone or within it.
  Vec3d outward;  ///< Unit; out of the jaw, towards the opposing one.
  Vec3d across;   ///< Unit, perpendicular to `outward`; across the arch.
  double boneLevel = 800;
  /// How deep below the crest the ridge is followed: about the implant's length.
  double depth = 10;
  /// The implant's, whose body must lie in the bone below the crest.
  double radius = 2;
  /// In a CT of both jaws, the height along the CT's z where their rows of teeth meet, above each
  /// point of the plane; beyond it, on the side `outward` points to, lies the opposing jaw, whose
  /// bone is no site. None where it is not known.
  std::optional<HeightField> jawsPart = std::nullopt;
  /// Where it lies below `boneLevel`: the level at which a body standing at a site is judged to lie
  /// in the bone (`measureBodyInBone`).
  std::optional<double> bodyLevel = std::nullopt;
};

/// Why no site was found.
enum class RidgeMiss {
  NoBone,  ///< No bone lies within reach below the point.
  /// A ridge below the point holds a body only at a level near the soft tissue's grey, where gums
  /// may count as bone (`placingLevel`); no level that leaves them out shows it, only, at most, the
  /// jaw's brighter bone within it.
  FaintRidge,
  Tooth,        ///< Below the point stands a tooth, not the ridge of a gap.
  BodyOutside,  ///< Wherever the bone below begins, a body standing there would leave it.
  BeyondCt,     ///< A body standing there would reach beyond the CT, where its bone is not known.
  /// The jaw's walls below a body standing there, which tell the ridge from a tooth, lie beyond
  /// the CT.
  WallsBeyondCt,
  /// A body standing there would come nearer than `kRootClearance` to a tooth's root beside it,
  /// or stand in one, and the gap leaves no room to move it along the arch.
  NearRoot,
  /// The only bone found for a body lies beyond where the jaws part, in the opposing jaw.
  OtherJaw,
  /// The point lies within the jaw, in marrow darker than the bone level, the jaw's bone going on
  /// beyond it towards the opposing jaw: the arch runs through the jaw, not over it.
  InsideTheJaw,
  /// The point lies beside the jaw, in soft tissue or in the cortex of its flank: across the
  /// arch, at the point's height, lies the jaw's bone, no tooth's, open to the soft tissue, and it
  /// goes on beyond the point towards the opposing jaw. The arch runs beside the jaw, below its
  /// crest, not over it.
  BesideTheJaw,
};

/// What an implant's body keeps from the root of a neighbouring tooth, in mm: the usual clinical
/// minimum between an implant and a natural tooth, as thick as an implant's default safety
/// cylinder.
inline constexpr double kRootClearance = 1.5;

struct RidgeSearch {
  std::optional<RidgeSite> site;
  RidgeMiss miss = RidgeMiss::NoBone;
  /// For `BodyOutside`: the least of the body's length that would lie outside the bone, in mm.
  double outside = 0;
  /// For `BeyondCt`: the least of it that would lie beyond the CT, in mm.
  double beyond = 0;
  /// For `NearRoot`: how near the body would come to the root, in mm; 0 or less where it would
  /// reach into it; and the site where it would stand so, before any move along the arch.
  double toRoot = 0;
  std::optional<RidgeSite> nearRoot = std::nullopt;
  /// For `InsideTheJaw` and `BesideTheJaw`: how far beyond the point, towards the opposing jaw,
  /// the jaw's bone ends.
  double insideBy = 0;
  /// How far along the arch the site was moved from below the point to keep its clearance to a
  /// root, in mm; 0 where it stands below the point.
  double moved = 0;
  /// The bone level at which the site was found, or the miss was found.
  double level = 0;
  /// Without a site: a bone level, near the grey of the soft tissue about the jaw, at which a
  /// body would stand in bone, and that grey. Gums and soft tissue may count as bone there, so that
  /// level places nothing by itself.
  std::optional<double> placingLevel = std::nullopt;
  /// Whether a search at `placingLevel` would take a site: only then does that level place the
  /// body where a user sets it.
  bool placesAtPlacingLevel = false;
  double softTissue = 0;
};

/// The crest of the ridge below the point, moved to the middle of the ridge and tilted, across the
/// arch only, to the ridge's own course; only the crest, without a tilt, where the ridge's walls
/// cannot be followed deep enough, would tilt it beyond 25 degrees or would move it more than 4 mm
/// across the arch from below the point. Walls of bone are sought from outside inward, so a soft
/// inside does not count as a wall; the course is that of the ridge's top, above where its walls
/// part into the palate or the jaw's base. Where the point lies over the ridge's flank, the bone's
/// surface rising from below it towards the opposing jaw, the crest is where it rises no more,
/// within 5 mm across.
///
/// The crest is not merely where the bone level is first reached below the point, within 30 mm
/// (or above it, within 15 mm, when the point lies in bone): each place where the level is reached
/// is tried from the top, and one within the jaw is followed up to where the jaw's bone ends; where
/// that lies beyond a point in marrow darker than the level, the arch runs within the jaw and no
/// site is taken (`InsideTheJaw`). A place is taken where an implant's body standing there, `depth`
/// long, lies in the bone (`measureBodyInBone`) and where it is no tooth's: a top brighter by far
/// than the jaw's walls below the body (beside it, where none lie below), nor joined to such a
/// crown, or up to the point by what is as bright as those walls, in the section across the arch
/// through the crest, wherever the arch runs through the tooth: in its crown, at the gums or
/// through its roots; judged both at the middle of the ridge and below the point, where the tooth
/// stands. The way there may pass round a pulp or down a root, within a standing tooth's reach
/// across the arch and half the body's radius along it, and across no more than a millimetre of
/// softer tissue, as about a root. Where those walls lie beyond the CT, no place is taken on trust.
///
/// The body keeps `kRootClearance` from the roots of the teeth beside it along the arch: a root is
/// what is brighter than halfway from the ridge's marrow to its walls, with a tooth standing over
/// it above the crest, where a gap has only gums; its lining counts with it. A body whose middle
/// runs through such a root stands in it. Where the body would come nearer, the site moves along
/// the arch, away from that root, by up to 4 mm, if the root on the other side leaves room; else
/// no site is taken.
///
/// Where the query knows where the jaws part, a crest beyond it is the opposing jaw's and is
/// passed over; reached from a point on the case's side, it tells of the case's crown meeting the
/// other row, a tooth.
///
/// The query's bone level is one for the whole CT; the jaw's own contrast (`jawContrastBelow`)
/// judges it here. A level that lies less than `kTrustedShare` of the way from the jaw's soft
/// tissue to its bone may take gums for bone: its site is not taken, and the search goes on from
/// that share up. Where the query's level finds no bone, only bone that a body would leave, a
/// tooth, or a crest with bone 3 mm above it by the jaw's own contrast, however faint (inside the
/// jaw, where its base is brighter than a faint ridge), or a root too near such a crest, which
/// tells nothing of the ridge's, a ridge fainter than the rest of the CT is sought at lower levels
/// down to that share; below it, a site found only tells `placingLevel`.
/// A tooth found at any of those levels is the reason where the query's level found no bone, or
/// only bone that a body would leave. Where the point lies beside the jaw (`BesideTheJaw`), within
/// 6 mm of its wall at the point's height, or in its cortex within 2 mm of the soft tissue on one
/// side only, and 3 mm or more below where its bone ends there, that is the reason for a tooth, no
/// bone or a body outside it: the site below such a point is the jaw's flank, and a tooth found
/// there is the root beside it, not a crown that the arch runs through. The jaw's walls that tell
/// its bone from a tooth there are read at no level below `kTrustedShare`.
RidgeSearch searchRidge(vtkImageData& ct, const RidgeQuery& query);

/// Of the jaw's contrast from its soft tissue to its bone, the least share at which a bone level
/// is trusted to leave out the gums and the soft tissue about the jaw.
inline constexpr double kTrustedShare = 0.3;

/// The bone level, of the jaw's own contrast below `point`, at which an implant's body there is
/// judged: `kTrustedShare` of the way from its soft tissue to its bone; `caseLevel` where that
/// contrast cannot be read.
double trustedBoneLevel(vtkImageData& ct, const Point3d& point, const Vec3d& outward,
                        const Vec3d& across, double caseLevel);

/// Whether a body standing at the site lies in a standing tooth: in its crown, or down or into
/// its root, as `searchRidge` tells a tooth from the ridge and a root beside a body. The site's
/// axis is the body's, which may lean; the query's `outward` is the jaw's own vertical. A shoulder
/// sunk into the jaw is judged from the crest of the bone above it: what is bright within the jaw,
/// as its canal's wall or its lower cortex, is no root.
bool standsInATooth(vtkImageData& ct, const RidgeQuery& query, const RidgeSite& site);

/// What a body standing at the site keeps from the teeth, as `standsInATooth` judges it: whether it
/// stands in a crown, and else how near it comes to the root of a tooth beside it along the arch,
/// in mm, less than 0 where it reaches into one (what lies within reach where no root is near).
struct TeethAtBody {
  bool inCrown = false;
  std::optional<double> toRoot = std::nullopt;
  bool inTooth() const { return inCrown || (toRoot && *toRoot < 0); }
};
TeethAtBody teethAtBody(vtkImageData& ct, const RidgeQuery& query, const RidgeSite& site);
inline std::optional<RidgeSite> findRidgeSite(vtkImageData& ct, const RidgeQuery& query) {
  return searchRidge(ct, query).site;
}
