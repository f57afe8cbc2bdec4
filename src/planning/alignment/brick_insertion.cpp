/*
 * Puts a reference brick into the case and asks for its fit to the volume. `checkAndFitBrick`
 * looks up the current jaw's brick: without one it goes through the `ImportLego` command and
 * returns, with one it readies the views and requests a fit job. `insertBrick` turns a resource
 * mesh into poly data, works out a position from the bite spline if there is one, and passes both
 * to the case's objects.
 */
#include "planning/alignment/brick_insertion.h"

#include <vtkPolyData.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "catalogue/pol_meshes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

constexpr int kPartnerEdition = 8;

QString tr(const char* text) { return QCoreApplication::translate("Message", text); }

}  // namespace

bool insertBrick(CTarveluneDoc& doc, bool activate) {
  // Decides two things below: which mesh is loaded, and whether the marker command follows.
  const bool partner = doc.account().edition.code() == kPartnerEdition;
  const auto brick =
      loadPolMeshFromResource(partner ? QStringLiteral("5M3P-runners") : "brick3002VolumeView");
  if (!brick) return false;
  const vtkSmartPointer<vtkPolyData> mesh = meshToPolyData(brick.get());

  CaseObjects::Insertion how;
  how.activate = activate;
  how.resetCameras = true;
  how.placeWhenUnplaced = true;
  // On the bite spline: the mean of its middle, counted twice, and the points at a fifth from
  // either end of the chord between its ends.
  if (const auto spline = doc.anatomy().getBiteSplineCurve(false)) {
    const Vector start = spline->getStartPoint(), end = spline->getEndPoint();
    // Halfway in the curve's parameter, which need not be halfway along its length.
    const Vector middle = spline->pointAt(0.5 * (spline->getStartU() + spline->getEndU()));
    Point3d position;
    for (int k = 0; k < 3; ++k) {
      const double near = start[k] + 0.2 * (end[k] - start[k]);
      const double far = start[k] + 0.8 * (end[k] - start[k]);
      // The two chord points add up to start plus end, so this is the average of the chord's
      // midpoint and the curve's middle. With start 0, end 10 and middle 6: (2 + 8 + 12) / 4 =
      // 5.5.
      position[k] = (near + far + 2 * middle[k]) / 4;
    }
    how.position = position;
  }
  CaseSession& session = doc.session();
  // A failed insertion also returns false, before the markers are switched on for a brick that is
  // not there.
  if (!doc.objects().addPolyData(
          mesh, getLegoObjectName(session.currentJaw(), doc.account().edition), how))
    return false;
  if (!partner && doc.commands().has(EnableRefMarker))
    doc.executeCommand(EnableRefMarker, 1, {}, NoGuiCommand, true, {});
  return true;
}

void checkAndFitBrick(CTarveluneDoc& doc) {
  CaseSession& session = doc.session();
  oxaPolyData* brick = doc.objects().getLegoBrick(session.currentJaw());
  if (!brick) {
    doc.prompts().show({.text = tr("A brick and two safety pins will be inserted automatically"),
                        .title = tr("To be done next"),
                        .buttons = QMessageBox::Ok});
    if (doc.commands().canRun(ImportLego)) doc.runGuiCommand(ImportLego, kCommandToggle);
    // This call requests no fit, even if the command has just inserted a brick.
    return;
  }
  brick->touch();
  doc.sliceViews().setSliceViewMode(2, true);
  // Withdraws the permission to move the brick before the fit is requested; the slices are redrawn
  // only if it had been given.
  if (session.options().m_bMoveBrickAllowed) {
    session.options().m_bMoveBrickAllowed = false;
    doc.ui().request(Refresh::RenderSlices);
  }
  doc.commands().updateUiAfterCommand(EnableReference, true);
  if (!doc.alignment().createFitJob(brick)) {
    doc.prompts().show({.text = tr("Fit of brick failed"),
                        .title = tr("Geometry Failure"),
                        .icon = QMessageBox::Critical,
                        .buttons = QMessageBox::Yes | QMessageBox::No});
  }
}
