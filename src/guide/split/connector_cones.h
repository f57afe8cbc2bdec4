#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;
class oxaImplant;

/// Where an implant may join the two parts of a split template, in the case's coordinates.
struct ConnectorImplant {
  Vec3d origin;   ///< Of the implant's frame.
  Vec3d axis;     ///< Its z axis, a unit vector.
  Vec3d buccal;   ///< Across the arch, outwards.
  int tooth = 0;  ///< FDI number; 0 where it has none.
};

/// On the GUI thread. None for a fixation pin, a mini implant, a screw, and an implant that has no
/// place in an arch.
std::optional<ConnectorImplant> connectorImplantOf(const oxaImplant& implant);

struct ConnectorOutcome {
  /// Pins placed; an implant may have one on each stretch of the line across it.
  int connectors = 0;
  /// Implants with at least one pin.
  int joinedImplants = 0;
  /// Those without, by their place in the list of implants.
  std::vector<int> unpinned;
  /// Where each pin meets the template part, as it was before the pins were joined to it.
  std::vector<Point3d> pinsAt;
  /// Places where the pin would come nearer to the model scan than the clearance, through a
  /// reduction guide thinner than the pin is long; they get no connector.
  int intoScan = 0;
  /// Beside the implants without a pin where the template lies wholly on one side of the surface:
  /// how far the surface would move along its normal, in mm, to pass through the middle of the
  /// template's thickest stretch there, the least and the most of those implants. Positive where
  /// it passes below the template.
  std::optional<double> leastShift, mostShift;
  /// Why the parts could not be joined; both are then as they were.
  std::string failure;
  bool ok() const { return failure.empty(); }
};

/// Joins the two parts of a template split along the reduction surface: where the line across
/// each implant, `reductionOffset` (mm) up its axis, finds both parts on either side of the
/// surface, a conical pin along the working direction joins the template, and a socket 0.04 wider
/// and 0.05 longer is cut out of the reduction guide. With the model scan, a place where the pin
/// would come nearer to it than `clearance` gets none.
ConnectorOutcome insertConnectorCones(CFlatMesh& templateMesh, CFlatMesh& reductionGuide,
                                      const CFlatMesh& reductionSurface,
                                      std::span<const ConnectorImplant> implants,
                                      double reductionOffset, const Vec3d& workingDirection,
                                      const CFlatMesh* modelScan = nullptr, double clearance = 0);

/// Where the reduction surface passes the template by beside `implants`: how far it would move
/// along its normal, in mm, to pass through the middle of the template's thickest stretch
/// `reductionOffset` up each implant's axis, positive where it passes below; the least and the
/// most of them. None where it passes by beside none of them.
std::optional<std::pair<double, double>> shiftsIntoTemplate(
    const CFlatMesh& templateMesh, const CFlatMesh& reductionSurface,
    std::span<const ConnectorImplant> implants, double reductionOffset);

/// What takes a reduction surface that passes `below` or above the template through it: an
/// elevation larger or smaller by about the `shifts`, where they are known and agree with it.
std::string elevationThroughTemplate(bool below,
                                     const std::optional<std::pair<double, double>>& shifts);

/// What the user is told of the pins that join the two parts of a template split over
/// `implants`: the implants without a pin and what gives them one, `elevation` where that is known
/// to give a template that the pins hold whole, else the elevation that takes the surface through
/// the template beside them; a place left without one as it would reach into the model scan; empty
/// where every implant has its pin. Below and above as in the `lowerJaw` or the upper.
std::string connectorWarning(const ConnectorOutcome& outcome,
                             std::span<const ConnectorImplant> implants, bool lowerJaw,
                             const std::string& elevation = {});
