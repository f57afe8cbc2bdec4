/*
 * Copies a template's design, together with the implants and case facts its computation needs, out
 * of the live template and its host into plain values. takeGuideSnapshot walks the elements,
 * converts each picked point and notes which points sit on implants. Those notes are indices into
 * the element list, so elements and their points must keep their order afterwards.
 * placePointsOnImplants follows them to place the same points anew, through the same conversion as
 * the first reading.
 */
#include "guide/compute/guide_snapshot.h"

#include <tinyxml2.h>
#include <QCoreApplication>

#include "guide/design/design_values.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

using tinyxml2::XMLElement;

// The marker for an absent value is compared exactly, so a stored 0 is kept and only the marker
// gives way to the default.
double valueOr(const XMLElement* node, const char* name, double absent) {
  const double value = readDesignNumber(node, name);
  return value == kAbsentDesignValue ? absent : value;
}

/// The point as the element's geometry takes it: a point whose normal is too short to give one is
/// moved off the surface by half the tube along it instead.
GuidePoint guidePointOf(const GuideElementSnapshot& element, const DesignPoint& picked) {
  const double tube = element.kind == MucosaSupport ? 0.5 * element.parameters.height
                                                    : element.parameters.tubeRadius;
  GuidePoint point{Vec3d(picked.worldPosition), std::nullopt, !picked.bound};
  const Vec3d normal = picked.worldNormal;
  if (normal.length() > 0.1) {
    point.normal = normal.normalized();
  } else {
    // The short normal is not normalized, so its length scales the move: a tube radius of 1.0 and
    // a normal 0.05 long move the point by 0.5 * 1.0 * 0.05 = 0.025. The point's normal stays
    // empty.
    point.position += 0.5 * tube * normal;
  }
  return point;
}

}  // namespace

QString elementName(const GuideElementSnapshot& element) {
  switch (element.kind) {
    case BuccalWire:
      return QCoreApplication::translate("StentConstruction", "the buccal wire");
    case LingualWire:
      return QCoreApplication::translate("StentConstruction", "the oral wire");
    default:
      return QString::fromStdString(element.name);
  }
}

QString elementNameAtStart(const GuideElementSnapshot& element) {
  QString name = elementName(element);
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

GuideElementSnapshot takeElementSnapshot(const oxaStent& stent, int kind, const XMLElement* node) {
  std::vector<DesignPoint> points;
  stent.readPoints(node, points);
  return takeElementSnapshot(stent, kind, node, points);
}

GuideElementSnapshot takeElementSnapshot(const oxaStent&, int kind, const XMLElement* node,
                                         const std::vector<DesignPoint>& points) {
  GuideElementSnapshot element;
  element.kind = static_cast<oxaListOfStentConstructionSubProcesses>(kind);
  element.name = node ? node->Name() : getKindName(kind);
  element.parameters = {valueOr(node, "FootRadius", 1.0), valueOr(node, "FootDistance", 0),
                        valueOr(node, "TubeRadius", 1.0), valueOr(node, "Height", 1.0)};
  // The parameters must be filled in before this, since guidePointOf reads the tube radius or the
  // height from the element. One point comes out for each one in, in order, which keeps the
  // indices of carried points right.
  for (const DesignPoint& picked : points) element.points.push_back(guidePointOf(element, picked));
  return element;
}

void placePointsOnImplants(
    GuideSnapshot& snapshot,
    const std::function<std::optional<GuideXform>(const ON_UUID&)>& placementOf) {
  for (const CarriedGuidePoint& carried : snapshot.carried) {
    const auto placement = placementOf(carried.picked.object);
    if (!placement) continue;
    ON_Xform xform;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column)
        xform[row][column] = (*placement)[4 * row + column];
    }
    // Works on a copy, so the carried point stays in the implant's frame and a second call with
    // other placements starts from the original pick instead of adding to the first move.
    DesignPoint picked = carried.picked;
    placeDesignPoint(picked, xform);
    GuideElementSnapshot& element = snapshot.elements[carried.element];
    element.points[carried.point] = guidePointOf(element, picked);
  }
}

namespace {

GuideXform rowsOf(const ON_Xform& xform) {
  GuideXform rows{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) rows[4 * row + column] = xform[row][column];
  }
  return rows;
}

GuideImplantSnapshot implantOf(const oxaStent& stent, const oxaImplant& implant,
                               bool useUniversalNest) {
  GuideImplantSnapshot snapshot;
  snapshot.id = implant.ModelObjectId();
  snapshot.toothNumber = implant.getFdiNumber();
  // Supports are looked up by the tooth number less one: tooth 36 asks for index 35.
  const XMLElement* node = stent.findElementNode(SleeveSupport, snapshot.toothNumber - 1);
  snapshot.options = stent.readSleeveSupportRecord(node);
  // The flags must be complete before the sleeve snapshot below is taken from these options. They
  // are only added to: a universal nest already set in the record stays when useUniversalNest is
  // false.
  snapshot.options.flags |= SleeveBodyOptions::forTemplate;
  if (useUniversalNest) snapshot.options.flags |= SleeveBodyOptions::useUniversalNest;
  // A missing node, or any text other than exactly "false", leaves trimming on.
  snapshot.trimWithModel = !(node && getChildText(node, "bTrimWithModel") == "false");
  snapshot.sleeve = takeSleeveBodySnapshot(implant, snapshot.options);
  snapshot.placement = rowsOf(implant.getPlacement());
  snapshot.sleeveInnerRadius = implant.getInnerRadiusSleeve();
  snapshot.sleeveOuterRadius = implant.getSleeveOuterRadius();
  return snapshot;
}

}  // namespace

GuideSnapshot takeGuideSnapshot(oxaStent& stent, const GuideCaseFacts& facts) {
  stent.getDesignDocument();
  GuideSnapshot snapshot;
  IStentHost* host = stent.host();
  const auto take = [&](int kind, const XMLElement* node) {
    std::vector<DesignPoint> points;
    stent.readPoints(node, points);
    for (std::size_t index = 0; index < points.size(); ++index) {
      const DesignPoint& picked = points[index];
      // Noted before the element is appended, so elements.size() is already the index it will get:
      // with two elements taken, the third is noted as 2. A point bound to anything but an implant
      // is not carried and keeps the position read here.
      if (picked.bound && host && oxaImplant::Cast(host->findObjectByUuid(picked.object)))
        snapshot.carried.push_back({snapshot.elements.size(), index, picked});
    }
    snapshot.elements.push_back(takeElementSnapshot(stent, kind, node, points));
  };
  for (int kind : {Clamp, Bridge, MucosaSupport}) {
    for (XMLElement* node = stent.findFirstElementNode(kind); node;
         node = stent.findNextElementNode(kind, node)) {
      if (countDesignPoints(node) > 0) take(kind, node);
    }
  }
  for (int kind : {LingualWire, BuccalWire}) {
    if (const XMLElement* node = stent.findElementNode(kind, 0)) take(kind, node);
  }
  snapshot.scan = facts.scan;
  snapshot.arch = facts.arch;
  if (Vec3d direction; stent.getWorkingDirection(direction)) snapshot.workingDirection = direction;
  if (host) {
    for (const oxaImplant* implant : host->getImplants()) {
      if (stent.provisionalHolder && !implant->isFixationPinOrMini()) continue;
      snapshot.implants.push_back(implantOf(stent, *implant, facts.useUniversalNest));
    }
    snapshot.lowerJaw = host->isLowerJaw();
  }
  if (const CFlatMesh* surface = stent.getReductionSurface()) {
    // A separate copy, so a later change to the template's own surface does not reach the
    // computation. Without a surface, the offset, the request and the connectors keep their
    // defaults.
    snapshot.reductionSurface = std::make_shared<const CFlatMesh>(*surface);
    snapshot.reductionOffset = stent.reductionOffset;
    snapshot.reductionRequest = facts.reductionRequest;
    if (snapshot.reductionRequest)
      snapshot.reductionRequest->elevationMicrons = stent.reductionOffset;
    if (IStentHost* host = stent.host()) {
      for (const oxaImplant* implant : host->getImplants()) {
        if (const auto connector = connectorImplantOf(*implant)) {
          snapshot.connectorImplants.push_back(*connector);
        }
      }
    }
  }
  snapshot.label = QString::fromStdString(getChildText(stent.findGroupNode(Label), "Label"));
  snapshot.caseId = facts.caseId;
  if (stent.hasPrinterRepository()) snapshot.printerOffset = stent.getPrinterOffset();
  snapshot.partnerEdition = facts.partnerEdition;
  return snapshot;
}
