#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "implants/sleeve_sizes.h"
#include "kernel/base/vertex.h"

class CFlatMesh;
class oxaImplant;

/// How the template asks for the sleeve bodies of an implant: the attributes of its sleeve-support
/// element. Lengths in millimetres, angles in degrees.
struct SleeveBodyOptions {
  enum Flag : std::uint32_t {
    trimDistal = 1u << 0,
    trimMesial = 1u << 1,
    catchSleeveBelow = 1u << 2,  ///< The support reaches under the sleeve to hold it.
    forTemplate = 1u << 3,       ///< The bore too; otherwise windows and glue go into the support.
    useUniversalNest = 1u << 4,
    cutOutLingual = 1u << 5,
    cutOutBuccal = 1u << 6,
  };

  double botThickness = 0.75;  ///< Of the support's wall at the sleeve's lower end.
  double topThickness = 1.25;  ///< At its upper end.
  /// The support's width across the arch over that along it, at the top; 1 is round.
  double ovality = 1;
  std::uint32_t flags = 0;
  double sleeveRotation = 0;  ///< About the implant's axis, of the support and the bore's opening.
  double mesialPlaneRotation = 0;
  double distalPlaneRotation = 0;
  /// The 3-D printer's correction, added to the radii of the faces that the sleeve fits into.
  double printerOffset = 0;
  bool glueVertical = false;
  bool glueHorizontal = false;
  std::int32_t glueCount = 0;
  double glueDiameter = 1;

  bool has(Flag flag) const { return (flags & flag) != 0; }
};

/// Everything of an implant, its kit and its case that the sleeve bodies depend on, taken on the
/// GUI thread so that the bodies can be built on any other.
struct SleeveBodySnapshot {
  int kit = 0;
  std::string company;
  std::string series;
  std::string orderCode;
  std::string surfaceType;
  double diameter = 0;
  double length = 0;
  double collarHeight = 0;
  SleeveSizes sleeve;
  bool isPifFixationPin = false;
  bool needsSleeve = true;
  bool hasGuideSleeve = true;
  bool isLargeSeries = false;
  int guideDrillLength = 0;
  int faltrumSleeveCode = 0;
  /// Of the kit's rules: a key of the makers' sleeve lists, or the path of a resource.
  std::string sleeveName;
  /// The JSON of the sleeve's definition from the catalogue or the makers' lists; empty for none.
  std::string definition;
  /// The makers' lists' "sleeveOrderCode" of the implant's order code.
  std::string listedSleeveOrderCode;
  /// The case's "OsstemInnerRadiusGuideOffset" in millimetres, and whether "useGlueHole" is on.
  double osstemGuideOffset = 0;
  bool useGlueHole = false;
  /// In the implant's frame: across the arch towards its inside, and along it. None without an
  /// arch.
  std::optional<Vec3d> across;
  Vec3d tangent{1, 0, 0};
  /// The resource bodies that some kits take in place of turned ones; null where missing.
  std::shared_ptr<const CFlatMesh> nestBody;
  std::shared_ptr<const CFlatMesh> knifeBody;
  std::shared_ptr<const CFlatMesh> rimSleeveBore;
};

SleeveBodySnapshot takeSleeveBodySnapshot(const oxaImplant& implant,
                                          const SleeveBodyOptions& options);

enum class SleeveBodyStatus {
  built,
  noGuideSleeve,  ///< The template gets nothing for the implant, which is no failure.
  failed,         ///< `failure` says why; the meshes must not be used.
};

struct SleeveBodyResult {
  SleeveBodyStatus status = SleeveBodyStatus::built;
  std::string failure;

  bool ok() const { return status != SleeveBodyStatus::failed; }
};

/// The support, united with the template, and with `forTemplate` the bore, subtracted from it; both
/// closed meshes in the implant's frame, appended to the two given. A body that cannot be built,
/// and a sleeve whose definition is missing or unreadable where its kit's bore depends on it, fail
/// with the reason rather than leave a template without its seat or drill hole.
SleeveBodyResult computeSleeveBodies(const SleeveBodySnapshot& implant, CFlatMesh& support,
                                     CFlatMesh& bore, const SleeveBodyOptions& options);

/// The same for a planned implant, on the GUI thread.
inline SleeveBodyResult computeSleeveBodies(const oxaImplant& implant, CFlatMesh& support,
                                            CFlatMesh& bore, const SleeveBodyOptions& options) {
  return computeSleeveBodies(takeSleeveBodySnapshot(implant, options), support, bore, options);
}

/// Appends the sleeve itself, from the makers' lists' definition of its name, at the height that
/// the definition gives. False without such a definition, and with the reason when it cannot be
/// built.
bool buildSleeveMesh(const oxaImplant& implant, CFlatMesh& out, std::string* failure = nullptr);
