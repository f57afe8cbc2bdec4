#pragma once

#include <tinyxml2.h>

#include <vector>

#include "guide/compute/guide_snapshot.h"
#include "guide/design/design_picking.h"
#include "guide/stent.h"
#include "tests/guide/phantom_design.h"
#include "tests/guide/stand_in_host.h"

namespace test {

/// The phantom's wire along the cheek and its implants, with clamps as the design step places
/// them round each tooth picked on its cusp: a user's first template. A tooth whose cusp the scan
/// lacks, or whose clamp the design refuses, gets none.
inline GuideSnapshot clampedDesign(const std::shared_ptr<CFlatMesh>& scan,
                                   const std::vector<int>& clampedTeeth) {
  GuideSnapshot design = phantomDesign(scan, {.clamp = false, .arch = false});
  std::erase_if(design.elements,
                [](const GuideElementSnapshot& element) { return element.kind == LingualWire; });
  StandInHost host;
  oxaStent stent;
  stent.setHost(&host);
  stent.getDesignDocument();
  ModelPickContext context;
  context.model = scan;
  context.placement = ON_Xform::Identity();
  for (const auto& p : phantom::truth().arch) context.biteSpline.push_back({p[0], p[1], p[2]});
  stent.activateElementKind(Clamp);
  for (const int fdi : clampedTeeth) {
    const auto tooth = std::ranges::find(phantom::truth().teeth, fdi, &phantom::Tooth::fdi);
    if (tooth == phantom::truth().teeth.end()) continue;
    const Point3f above(float(tooth->cusp[0]), float(tooth->cusp[1]), float(tooth->cusp[2] + 5));
    const auto hit = findNearestForwardHit(*scan, above, Vec3f{0, 0, -1});
    if (!hit) continue;
    const Point3d cusp((*hit)[0], (*hit)[1], (*hit)[2]);
    const Vec3d normal = scanNormal(cusp);
    PickResult placed =
        pickOnModel(stent, {ON_nil_uuid, cusp, normal, cusp, normal, false}, context);
    if (placed.command) placed.command->redo();
  }
  for (tinyxml2::XMLElement* node = stent.findFirstElementNode(Clamp); node;
       node = stent.findNextElementNode(Clamp, node)) {
    design.elements.push_back(takeElementSnapshot(stent, Clamp, node));
  }
  return design;
}

}  // namespace test
