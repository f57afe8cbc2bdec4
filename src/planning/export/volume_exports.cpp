/*
 * Writes the case's first volume out in two forms: as DICOM with STL surfaces beside it, and as
 * one volume file for a mobile viewer. Both exports fetch the volume through the same helper, ask
 * the user where it should go, and write under a wait cursor once the questions are answered. The
 * helpers that warn the user hand back only null or false, so their callers return without a
 * second message. A cancelled question ends either export before it makes a folder or a file.
 */
#include "planning/export/volume_exports.h"

#include <vtkExtractVOI.h>
#include <vtkImageData.h>

#include <QCoreApplication>
#include <QDir>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "export/stl/transformed_stl.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/volume_clipping.h"
#include "planning/window_interfaces.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"

namespace {

// The limit handed to makeVolumeCutOutForExport. At two bytes a voxel, 512 x 512 x 400 voxels are
// exactly 200 MiB.
constexpr double kPhoneVolumeMebibytes = 200;

// Gives the free functions here a tr() whose strings belong to the "Export" translation context.
class Text {
  Q_DECLARE_TR_FUNCTIONS(Export)
};

// The reason goes on a line of its own and is dropped when empty, so no blank line trails the
// message.
void tellFailure(CTarveluneDoc& doc, const QString& what, const QString& reason) {
  doc.prompts().warn(reason.isEmpty() ? what : what + "\n" + reason, Text::tr("Export"));
}

// A volume object without image data counts as no volume. Null means the user has already been
// warned.
oxaVolumeData* firstVolume(CTarveluneDoc& doc) {
  oxaVolumeData* volume = getVolumeData(doc.session().model());
  if (!volume || !volume->getImageData()) {
    doc.prompts().warn(Text::tr("The case has no volume to export."), Text::tr("Export"));
    return nullptr;
  }
  return volume;
}

// Where the views show it.
bool writeShownSurface(CTarveluneDoc& doc, const oxaPolyData* surface, const QString& path) {
  // A surface the case lacks is nothing to write, not a failure: without a wax-up the other
  // surfaces are still exported.
  if (!surface || !surface->getMesh()) return true;
  QString error;
  if (writePolyDataStl(surface->getMesh(), path, getObjectUserDataXform(surface), &error)) {
    return true;
  }
  tellFailure(doc, Text::tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)), error);
  return false;
}

}  // namespace

bool exportVolumeAsDicom(CTarveluneDoc& doc) {
  // Its surfaces are the planning's; and a damaged case may have lost its CT.
  if (doc.storage().refuseIfDamaged(Text::tr("Export volume"))) return false;
  oxaVolumeData* volume = firstVolume(doc);
  if (!volume) return false;
  // Before the user picks a folder, which would be made for nothing.
  if (const std::optional<QString> refusal = volume->dicomExportRefusal()) {
    tellFailure(doc, Text::tr("The volume could not be written as DICOM."), *refusal);
    return false;
  }
  const QString chosen = doc.prompts().chooseFile({.kind = FileRequest::Folder,
                                                   .title = QStringLiteral("export dir"),
                                                   .start = doc.window().settings().iplImportDir,
                                                   .parent = doc.window().widget()});
  if (chosen.isEmpty()) return false;
  // Trimmed first, so that a name of blanks counts as no name in the proposal and in the folder's
  // name below.
  const QString caseName = doc.application().getCaseFileName().trimmed();
  const std::optional<QString> identification = doc.prompts().askText(
      {.question = Text::tr("The description of the exported series, which also names the "
                            "patient where the CT names none:"),
       .proposal = caseName.isEmpty() ? QStringLiteral("Case Identification")
                                      : "Case Identification (" + caseName + ")",
       .title = Text::tr("Export volume")});
  if (!identification || identification->trimmed().isEmpty()) return false;

  // A case that has not been saved yet has no name: the identification names its folder.
  const QString folder = chosen + QDir::separator() +
                         fileNamePart(caseName.isEmpty() ? identification->trimmed() : caseName);
  // mkpath makes the missing parents too and succeeds on folders that already exist, so a repeated
  // export goes on into the same place.
  if (!QDir().mkpath(folder + "/dicom") || !QDir().mkpath(folder + "/stl")) {
    tellFailure(doc,
                Text::tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder)),
                {});
    return false;
  }
  const CWaitCursor busy;
  if (QString error; !volume->exportDicom(folder + "/dicom", *identification, &error)) {
    tellFailure(doc, Text::tr("The volume could not be written as DICOM."), error);
    return false;
  }
  const CaseObjects& objects = doc.objects();
  // The chain stops at the first surface that fails: if model.stl cannot be written, stent.stl is
  // not tried, while waxup.stl and the DICOM output stay on disk.
  return writeShownSurface(doc, objects.getWaxup(), folder + "/stl/waxup.stl") &&
         writeShownSurface(doc, objects.getModel(), folder + "/stl/model.stl") &&
         writeShownSurface(doc, objects.getStentSurface(), folder + "/stl/stent.stl");
}

bool exportForPhone(CTarveluneDoc& doc) {
  oxaVolumeData* volume = firstVolume(doc);
  if (!volume) return false;
  const QString path = doc.prompts().chooseFile(
      {.kind = FileRequest::SaveFile,
       .title = Text::tr("Save the volume for the mobile viewer"),
       .start = QDir(doc.window().settings().lastOpenMeshDir)
                    .filePath(fileNamePart(doc.application().getCaseFileName()) + "-iphone.oxa"),
       .filter = Text::tr("Volume files (*.oxa)"),
       .parent = doc.window().widget()});
  if (path.isEmpty()) return false;

  const CWaitCursor busy;
  // A volume within the limit has no cut-out: it goes whole.
  vtkSmartPointer<vtkImageData> image = volume->getImageData();
  // The smart pointer takes its own reference to the output, which keeps the image alive after
  // cutOut ends with this block.
  if (const auto cutOut = makeVolumeCutOutForExport(doc, kPhoneVolumeMebibytes)) {
    image = cutOut->GetOutput();
  }
  // A separate object carries the reduced image, so the case's own volume keeps its full one.
  // Name, grey ranges and user strings do not come with the image and are carried over one by one.
  oxaVolumeData copy;
  if (!copy.setImage(image)) return false;
  copy.setName(volume->getName());
  copy.setGreyRanges(volume->getFullRange(), volume->getSignificantRange());
  for (const ON_UserString& entry : volume->UserStrings()) {
    copy.SetUserString(entry.m_key, entry.m_string_value);
  }
  ON_Object* const volumes[] = {&copy};
  const ON_Layer* layer = doc.session().model().getVersionLayer(0);
  // Without a layer nothing is written and the error stays empty, so the message then names just
  // the file.
  if (QString error; !layer || !writeVolumes(volumes, *layer, path, &error)) {
    tellFailure(doc, Text::tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)),
                error);
    return false;
  }
  return true;
}
