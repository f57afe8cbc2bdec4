/*
 * Writes the bone surface of the 3-D view to an STL file that the user picks. Without such a
 * surface the call offers to switch the view to it and ends with no file, so the export takes a
 * second call. With one, the path, the registration, the writing, the count and the marks follow
 * in that order, and a failure before the count ends the export there.
 */
#include <vtkPolyData.h>

#include <QCoreApplication>

#include "export/stl/transformed_stl.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/export/exports.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "support/files/files.h"
#include "support/prompts/user_prompts.h"

namespace {

constexpr int kSurfaceReduction = 30;

/// The surface exists while the 3-D view shows the bone as one.
vtkPolyData* shownBoneSurface(const VolumeRendering& rendering) {
  vtkPolyData* surface = rendering.surface().getSurfacePolyData();
  // Strips are counted beside polygons because VTK keeps them apart: a mesh of 0 polygons and 12
  // strips still counts as shown, one of points or lines alone does not. The null test must come
  // before the counts.
  const bool shown = rendering.getViewState() == BoneView::Surface && surface &&
                     surface->GetNumberOfPolys() + surface->GetNumberOfStrips() > 0;
  return shown ? surface : nullptr;
}

}  // namespace

bool Exports::exportIsoSurfaceStl() {
  VolumeRendering& rendering = m_doc.volumeRendering();
  vtkPolyData* surface = shownBoneSurface(rendering);
  if (!surface) {
    const PromptAnswer answer = m_doc.prompts().show(
        {.text = QCoreApplication::translate(
             "Message", "Please go to '3D view settings' and click on 'Show as Surface'"),
         .title = QCoreApplication::translate("Message", "No ISO Surface Availabe"),
         .icon = QMessageBox::Warning,
         .buttons = QMessageBox::Yes | QMessageBox::No,
         .parent = m_doc.window().widget()});
    if (answer.button == QMessageBox::Yes) {
      // The user is shown the surface, and can export it with the next click.
      if (!rendering.isDialogVisible()) rendering.toggleVolumeViewDialog();
      rendering.setVolumeReduction(kSurfaceReduction);
      m_doc.commands().updateUiAfterCommand(oxaGuiCommand::VRReduction, true);
      rendering.showSurface();
    }
    return false;
  }

  const QString proposal = m_doc.window().settings().cadExportProposal(
      fileNamePart(m_doc.session().getCaseID()) + QStringLiteral("-iso.stl"));
  const QString path = m_doc.prompts().chooseFile(
      {.kind = FileRequest::SaveFile,
       .title = QCoreApplication::translate("Export", "Save isoSurface as STL data"),
       .start = proposal,
       .filter = QCoreApplication::translate("Export", "Mesh Files (*.stl)"),
       .parent = m_doc.window().widget()});
  // Set before the registration, so a refused one still leaves 1 here; a cancelled dialog puts it
  // back to 0 and registers nothing.
  m_exportAttempted = path.isEmpty() ? 0 : 1;
  if (path.isEmpty() || !registerExport(1, true, false, 7)) return false;

  // The surface is in the case's coordinates, as the volume is.
  QString error;
  if (!writeTransformedStl(surface, path, nullptr, &error)) {
    m_doc.prompts().critical(
        QCoreApplication::translate("Export", "The bone surface could not be exported."),
        QCoreApplication::translate("Export", "Save isoSurface as STL data"), error);
    return false;
  }
  // Only a written file is an export.
  incrementExportCount();
  // False here can also mean that the marks were not saved: the STL is already written and counted
  // by then.
  return saveMarksOfLockedVersion();
}
