/*
 * Connects the commands for the 3-D view of the CT with the setters of the volume rendering. Each
 * handler turns the command's number, switch or text into the setter's argument, and the setter
 * takes care of storing and redrawing. The opacity of a single mesh is the exception, as its
 * handler changes the display directly. The handlers keep references to the document and the
 * rendering, so both must outlive the entries in the router.
 */
#include "planning/volume_view/volume_commands.h"

#include <vtkActor.h>
#include <vtkProperty.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "support/prompts/user_prompts.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;
using O = CaseOptions;
using V = VolumeRendering;

void addNumbers(CommandRouter& commands, VolumeRendering& rendering) {
  // These setters share one signature and take the command's number as it is; limits such as 0 to
  // 100 for the opacity are applied in the setters.
  for (const auto& [id, setter] :
       {std::pair(VRBoneLevel, &V::setVolumeViewBoneLevel),
        std::pair(VRBoneLevelRangeMin, &V::setVolumeViewBoneLevelRangeMin),
        std::pair(VRBoneLevelRangeMax, &V::setVolumeViewBoneLevelRangeMax),
        std::pair(VROpacity, &V::setVolumeViewOpacity),
        std::pair(VRReduction, &V::setVolumeReduction)}) {
    // The setter is copied into the handler because the loop variable is gone by the time the
    // command runs.
    commands.add({id, [&rendering, setter = setter](Command& command) {
                    (rendering.*setter)(command.state);
                    return Ending::Finish;
                  }});
  }
  commands.add({VRAutoClippingDist, [&rendering](Command& command) {
                  // The command carries whole tenths, so a state of 125 sets a distance of 12.5.
                  rendering.setVolumeViewAutoClippingDist(command.state / 10.0);
                  return Ending::Finish;
                }});
}

void addFlags(CTarveluneDoc& doc, VolumeRendering& rendering) {
  const struct {
    oxaGuiCommand id;
    void (V::*setter)(bool);
    /// Null where a toggle means off.
    Option toggled;
  } rows[] = {{VRMips, &V::setVolumeViewMips, nullptr},
              {VRUseModel, &V::setVolumeViewUseModel, nullptr},
              {VRAutoClipping, &V::setVolumeAutoClipping, &O::m_bVolumeViewAutoClipping},
              {VRShowSurfInSliceViews, &V::setVolumeViewShowSurfInSliceViews,
               &O::m_bVolumeViewShowSurfInSliceViews}};
  for (const auto& row : rows) {
    // The row is captured by value, since the table is local to this function. A switch counts as
    // on through either its flag or a state of exactly 1.
    CommandRow entry{row.id, [&rendering, row](Command& command) {
                       (rendering.*row.setter)(command.on || command.state == 1);
                       return Ending::Finish;
                     }};
    // With this the router can ask for the present value. It reads the options anew each time, so
    // it also holds after another case has been loaded.
    if (row.toggled) entry.isOn = [&doc, row] { return doc.session().options().*row.toggled; };
    doc.commands().add(std::move(entry));
  }
  // Runs ahead of the command: false holds it back after the message, true lets it through. The
  // rendering checks the mode itself too, because the option may already be on when viewing mode
  // begins.
  doc.commands().guard(VRAutoClipping, [&doc](Command&) {
    if (doc.session().activeMode() != kViewingMode) return true;
    doc.prompts().infoSlot(
        QCoreApplication::translate("Dlg_SettingsVolumeRendering",
                                    "Auto clipping is not available in viewing mode!"),
        {}, true);
    return false;
  });
}

void addColors(CommandRouter& commands, VolumeRendering& rendering) {
  for (const auto& [id, setter] : {std::pair(VRColorBackground, &V::setVolumeViewColorBackground),
                                   std::pair(VRColorSurface, &V::setVolumeViewColorSurface)}) {
    commands.add({id, [&rendering, setter = setter](Command& command) {
                    // No text means that no colour was given, so the present one stays.
                    if (command.text.isEmpty()) return Ending::Stop;
                    // Expects "red;green;blue" as fractions. Missing parts at the end become 0, so
                    // "0.9;0.8" has no blue. Empty parts are skipped and the later ones move up:
                    // "1;;0.5" is read as red 1, green 0.5, blue 0.
                    const QStringList parts = command.text.split(';', Qt::SkipEmptyParts);
                    (rendering.*setter)({parts.value(0).toDouble(), parts.value(1).toDouble(),
                                         parts.value(2).toDouble()});
                    return Ending::Finish;
                  }});
  }
}

/// Only for the look of this run: the object's own "Opacity" stays as it is.
void addMeshOpacity(CTarveluneDoc& doc) {
  doc.commands().add(
      {SetVVOpacity, [&doc](Command& command) {
         const MeshDisplay* display = MeshDisplay::of(
             dynamic_cast<oxaPolyData*>(doc.session().model().findObjectByUuid(command.objectId)));
         // The id may belong to no object, to one that is not a mesh or to a mesh that is not
         // displayed; the command then ends quietly.
         if (!display) return Ending::Finish;
         const double opacity = std::clamp(command.state, 0, 100) / 100.0;
         // The actor may wear its highlight just now.
         for (vtkProperty* look : {display->viewProperty(), display->viewActor()->GetProperty(),
                                   display->edgeActor()->GetProperty()}) {
           look->SetOpacity(opacity);
         }
         doc.ui().request(Refresh::Render3D);
         return Ending::Finish;
       }});
}

}  // namespace

void addVolumeCommands(CTarveluneDoc& doc, VolumeRendering& rendering) {
  CommandRouter& commands = doc.commands();
  addNumbers(commands, rendering);
  addFlags(doc, rendering);
  addColors(commands, rendering);
  addMeshOpacity(doc);
  // The last function reports the settings command as on while the dialog is open.
  commands.add({VRSettings,
                [&rendering](Command&) {
                  rendering.toggleVolumeViewDialog();
                  return Ending::Finish;
                },
                [&rendering] { return rendering.isDialogVisible(); }});
  commands.add({VRSurfaceStopCalculation, [&rendering](Command&) {
                  // Only asks the run to end. Its key stays pending, so the end is still reported,
                  // as no surface found, and the view goes back to the volume.
                  rendering.surface().stopCalculation();
                  return Ending::Finish;
                }});
}
