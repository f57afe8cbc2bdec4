#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/design/design_points.h"
#include "guide/design/element_kinds.h"
#include "guide/split/connector_cones.h"
#include "guide/split/reduction_surface.h"
#include "implants/bodies/sleeve_bodies.h"
#include "kernel/base/vertex.h"

class CFlatMesh;
class oxaStent;

namespace tinyxml2 {
class XMLElement;
}

/// A picked point as the element geometry takes it, in the case's coordinates.
struct GuidePoint {
  Vec3d position;
  /// None for a picked normal of length 0.1 or less; then the position has been moved off the
  /// surface by half the tube radius along that short normal.
  std::optional<Vec3d> normal;
  /// Picked on no known object: it gets no foot and is not moved.
  bool free = false;
};

/// The element's values, read from its node or its group's, with the builder's defaults for what
/// neither holds.
struct GuideElementParameters {
  double footRadius = 1.0;
  double footDistance = 0;  ///< 0 means 1.3 times the foot radius.
  double tubeRadius = 1.0;
  double height = 1.0;  ///< Mucosal supports only.
};

struct GuideElementSnapshot {
  oxaListOfStentConstructionSubProcesses kind = NoProcess;
  std::string name;  ///< That of its node, "Clamp-2"; the messages name all but wires by it.
  GuideElementParameters parameters;
  std::vector<GuidePoint> points;
};

/// A point of the design picked on an implant's sleeve support, which carries it.
struct CarriedGuidePoint {
  std::size_t element = 0;  ///< In `GuideSnapshot::elements`.
  std::size_t point = 0;    ///< In that element's points.
  /// As it was picked, in the implant's frame; `object` is the implant.
  DesignPoint picked;
};

/// How the messages name an element: the wires, of which a design has one of each, as "the
/// buccal wire" and "the oral wire"; every other element by its node's name, "Clamp-2".
QString elementName(const GuideElementSnapshot& element);
/// The same, as a sentence begins with it.
QString elementNameAtStart(const GuideElementSnapshot& element);

/// A row-major 4 x 4 matrix.
using GuideXform = std::array<double, 16>;

/// What the template needs of one implant, taken on the GUI thread.
struct GuideImplantSnapshot {
  /// The implant, which carries the points picked on its sleeve support.
  ON_UUID id;
  int toothNumber = 0;
  SleeveBodySnapshot sleeve;
  /// With `forTemplate` set.
  SleeveBodyOptions options;
  /// The support is trimmed by the model scan unless its node says "false".
  bool trimWithModel = true;
  /// From the implant's frame, in which the support and the bore are built, into the case.
  GuideXform placement{};
  double sleeveInnerRadius = 0;
  double sleeveOuterRadius = 0;
};

/// Everything that the template's computation reads, as plain values: it touches no case object.
struct GuideSnapshot {
  /// Every element with points, clamps, arches, the wires with index 0 and mucosal supports in the
  /// document's order.
  std::vector<GuideElementSnapshot> elements;
  /// Those of their points that implants carry.
  std::vector<CarriedGuidePoint> carried;
  /// The model scan of the current jaw in the case's coordinates; null without one.
  std::shared_ptr<const CFlatMesh> scan;
  /// The direction in which the template is put on; none without the group.
  std::optional<Vec3d> workingDirection;
  /// The case's z axis, along which a template without a working direction has its up; turned
  /// with the design.
  Vec3d caseZ{0, 0, 1};
  /// The implants that get a support and a bore: with a provisional holder only pins and minis.
  std::vector<GuideImplantSnapshot> implants;
  /// Refined already when it is set.
  std::shared_ptr<const CFlatMesh> reductionSurface;
  /// In micrometres along each implant's axis, where the connectors of a split template go.
  int reductionOffset = 1000;
  /// The implants at which pins join the two parts of a split template.
  std::vector<ConnectorImplant> connectorImplants;
  /// What the case's values build the reduction surface from, at the elevation of its name; with it
  /// the split can try other elevations where it builds the surface that the design holds.
  std::optional<ReductionSurfaceRequest> reductionRequest;
  /// The jaw's arch along the teeth, from one end to the other; empty where none is drawn. Tells
  /// along the arch from across it where the reduction surface leaves the template uncut.
  std::vector<Point3d> arch;
  QString label;
  QString caseId;
  /// In micrometres; appended to the label when the template has a printer repository.
  std::optional<int> printerOffset;
  bool lowerJaw = true;
  /// The partner edition leaves straight feet out of a wire.
  bool partnerEdition = false;
};

/// What the case gives the snapshot beside the template itself.
struct GuideCaseFacts {
  std::shared_ptr<const CFlatMesh> scan;
  /// As the case's values for the reduction surface ask it; none without them.
  std::optional<ReductionSurfaceRequest> reductionRequest;
  std::vector<Point3d> arch;
  QString caseId;
  bool partnerEdition = false;
  bool useUniversalNest = false;
};

/// On the GUI thread. The implants and the design's objects come through the template's host.
GuideSnapshot takeGuideSnapshot(oxaStent& stent, const GuideCaseFacts& facts);

/// The design's points as they lie with the implants at other placements: a point that an implant
/// carries is placed anew by what `placementOf` gives for that implant's id, as the design's
/// reading places it; one for which it gives none, and every other point, stays.
void placePointsOnImplants(
    GuideSnapshot& snapshot,
    const std::function<std::optional<GuideXform>(const ON_UUID&)>& placementOf);

/// One element of the design as the snapshot holds it: its values with the builder's defaults and
/// its points in the case's coordinates.
GuideElementSnapshot takeElementSnapshot(const oxaStent& stent, int kind,
                                         const tinyxml2::XMLElement* node);
/// The same with the points given, such as those of an element that is being edited; the node
/// may be null.
GuideElementSnapshot takeElementSnapshot(const oxaStent& stent, int kind,
                                         const tinyxml2::XMLElement* node,
                                         const std::vector<DesignPoint>& points);
