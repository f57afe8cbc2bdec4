/*
 * Reacts when the sleeve, abutment, abutment add-on or scan body of a placed implant changes, and
 * carries out the toolbar's two edits of a sleeve. The reactions first look the implant up in the
 * case and do nothing where it is missing; those that build abutments or scan bodies also stand
 * down while m_catalogueAbutments is busy. One change can lead to the next: a new sleeve distance
 * runs into the nerve check, and a rebuilt abutment into the choice of a scan body.
 */
#include "planning/implants/implant_planner.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <cmath>
#include <optional>
#include <sstream>

#include "anatomy/ridge/bone_ridge.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "catalogue/database/database.h"
#include "dialogs/implants/consistency_check.h"
#include "dialogs/implants/implant_dialog.h"
#include "implants/catalogue_abutment.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/kit_selection.h"
#include "implants/kits/size_classes.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/arch_in_other_jaw.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_bone.h"
#include "planning/implants/undo_renumber.h"
#include "planning/objects/box_widget_callback.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/abutment_spline.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/sleeve/abutment_widget.h"

// What follows when a part of a placed implant changes: its sleeve, abutment and scan body.

void ImplantPlanner::sleeveChanged(oxaImplant& implant) {
  if (!m_doc.session().model().findObjectByUuid(implant.ModelObjectId())) return;
  refreshInViews(implant);
  // The drill begins at the sleeve: its way to the implant is checked against the nerves anew.
  m_doc.nerves().recheckImplants();
}

void ImplantPlanner::abutmentNoLongerFits(oxaImplant& implant) {
  if (!m_doc.session().model().findObjectByUuid(implant.ModelObjectId())) return;
  // The implant keeps the abutment's data until a catalogue abutment replaces it; its surface no
  // longer fits and goes.
  m_catalogueAbutments.removeObjectsOf(implant);
  // Redrawn after the surface's objects are removed, so that the views no longer show them.
  refreshInViews(implant);
}

void ImplantPlanner::abutmentChanged(oxaImplant& implant) {
  // A change that arrives while the abutments are busy is dropped here, not kept for later.
  if (m_catalogueAbutments.m_busy || !isInCase(implant)) return;
  m_catalogueAbutments.buildAbutment(&implant);
  // A body that sits on the new abutment comes first.
  for (const auto& body : oxaScanBodyRegistry::instance().findScanBodies(implant)) {
    // The first body for an abutment wins, so the order of findScanBodies decides among several.
    if (body->isForAbutment()) {
      implant.setScanBody(body);
      return;
    }
  }
  // Reached where the registry lists no body for an abutment, an empty list included.
  implant.updateScanBody(true);
}

void ImplantPlanner::scanBodyOutdated(oxaImplant& implant) {
  if (!m_catalogueAbutments.m_busy && isInCase(implant)) implant.updateScanBody(true);
}

void ImplantPlanner::scanBodyChanged(oxaImplant& implant) {
  if (!m_catalogueAbutments.m_busy && isInCase(implant))
    m_catalogueAbutments.buildScanBody(implant);
}

// The match is by uuid: it tells that an object with this uuid is in the document, not that it is
// this very instance.
bool ImplantPlanner::isInCase(const oxaImplant& implant) const {
  return m_doc.session().model().findObjectByUuid(implant.ModelObjectId()) != nullptr;
}

void ImplantPlanner::abutmentAddOnChanged(oxaImplant& implant) {
  if (m_catalogueAbutments.m_busy ||
      !m_doc.session().model().findObjectByUuid(implant.ModelObjectId())) {
    return;
  }
  m_catalogueAbutments.buildAbutmentAddOn(&implant);
}

// --- The middle toolbar's sleeve entries ---

bool ImplantPlanner::setOuterSleeveDiameter(oxaImplant& implant, double diameter) {
  if (!mayEdit(implant)) return false;
  const double current = 2 * implant.getSleeveOuterRadius();
  // Counts the change of diameter in hundredths, halves rounded up: 5.00 to 5.25 gives 25 steps,
  // 5.00 to 4.90 gives -10. A change that rounds to 0, or one the implant refuses, leaves the case
  // unmodified.
  const int steps = static_cast<int>(std::floor(100 * (diameter - current) + 0.5));
  if (steps == 0 || !implant.stepSleeveOuterRadius(steps)) return false;
  m_doc.session().SetModifiedFlag(true);
  refreshInViews(implant);
  m_doc.commands().updateUiAfterCommand(oxaGuiCommand::SleeveNextRadiusOuter, true);
  return true;
}

bool ImplantPlanner::setSleeveDistance(oxaImplant& implant, double distance) {
  // Tested from left to right, so the distance is set just for an implant that may be edited and a
  // value that differs.
  if (!mayEdit(implant) || distance == implant.getDistSleeve() ||
      !implant.setDistSleeve(distance, true))
    return false;
  m_doc.session().SetModifiedFlag(true);
  // Unlike the diameter, the distance shifts where the drill begins, so the nerves are checked as
  // well as the views redrawn.
  sleeveChanged(implant);
  m_doc.commands().updateUiAfterCommand(oxaGuiCommand::SleeveNextDist, true);
  return true;
}
