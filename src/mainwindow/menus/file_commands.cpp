/*
 * Carries out the file commands of the menu bar on the document of the given window. A typical
 * command asks for a path through the document's prompts, returns on an empty answer, reads or
 * writes the file and reports a failure through the same prompts. Dialogs start in folders kept in
 * the window's settings, and some commands store the chosen folder there again. Commands that
 * change what is shown do not draw; they leave a request in the refresh queue.
 */
#include "mainwindow/menus/file_commands.h"

#include <vtkImageData.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "casefile/document/document.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/protected_text.h"
#include "catalogue/catalogue.h"
#include "catalogue/database/connections.h"
#include "catalogue/database/database.h"
#include "catalogue/database/encrypted_copy.h"
#include "catalogue/pol_meshes.h"
#include "export/stl/transformed_stl.h"
#include "guide/device/plan_comparison.h"
#include "guide/label/imprinted_label.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "mainwindow/main_window.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/export/volume_exports.h"
#include "planning/import/partner_order_import.h"
#include "planning/import/volume_import.h"
#include "planning/refresh_queue.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/files/files.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "volume/dicom/single_image.h"
#include "volume/meta_image.h"
#include "volume/volume_data.h"

namespace {

// Lends its tr() to the free functions below, so that their texts are looked up in the translation
// context MainWindow. Under another class name the existing translations would no longer be found.
class Text {
  Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// Not supplied with the program: the entry that engraves it shows only where it is.
constexpr char kEvaluationBody[] = ":/CAD/Vortal-PrintBody";

// For messages only: on Windows, C:/a/b is shown as C:\a\b, while file access keeps the form with
// forward slashes.
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// One write of header and voxels, aside and renamed.
bool writeMetaImage(vtkImageData& image, const QString& path, QString* error) {
  const std::span<const std::int16_t> voxels = voxelsOf(image);
  QByteArray bytes = QByteArray::fromStdString(metaImageHeader(gridOf(image)));
  // The length is in bytes and not in voxels: 1000 voxels of 16 bits add 2000 bytes after the
  // header.
  bytes.append(reinterpret_cast<const char*>(voxels.data()),
               static_cast<qsizetype>(voxels.size_bytes()));
  return replaceFile(path, bytes, error);
}

// Makes the main window the parent of the dialog. The request is taken by value, so the caller's
// own is not touched. Callers take an empty result for a cancelled choice.
QString chooseFile(CTarveluneDoc& doc, FileRequest request) {
  request.parent = doc.window().widget();
  return doc.prompts().chooseFile(request);
}

}  // namespace

void hurnelAB(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // A reference into the settings: the assignment below changes the remembered folder itself, and
  // the next dialog starts there.
  QString& folder = doc.window().settings().openDemoCaseDir;
  const QString chosen = chooseFile(doc, {.kind = FileRequest::OpenFile,
                                          .title = QStringLiteral("open ab"),
                                          .start = folder,
                                          .filter = QStringLiteral("ab-files (*.ab)")});
  if (chosen.isEmpty()) return;
  folder = QFileInfo(chosen).absolutePath();
  readPlanFile(chosen.toStdString());
}

void importPrentix(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  const QString folder = chooseFile(
      doc, {.kind = FileRequest::Folder, .title = Text::tr("Select directory for Prentix import")});
  if (folder.isEmpty()) return;
  QStringList problems;
  // An import can succeed and still report problems. The list decides whether there is a message
  // at all, the result only which heading it gets.
  const bool imported = importPrentixOrder(doc, folder + "/", problems);
  if (!problems.isEmpty()) {
    const QString text = imported
                             ? Text::tr("Parts of the order were not imported:")
                             : Text::tr("The order in %1 was not imported:").arg(shown(folder));
    doc.prompts().warn(text + "\n" + problems.join('\n'));
  }
  // Requested whatever the result, so the window is also brought up to date after an order that
  // was imported only in part.
  doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::RenderAll);
}

// The file's text is read twice: first into a temporary design as a test, then into the design of
// the case. The case's own design is asked for only after the test has passed.
void importStentConstruction(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  const QString path =
      chooseFile(doc, {.kind = FileRequest::OpenFile,
                       .title = QStringLiteral("import Stent"),
                       .start = doc.window().settings().openDemoCaseDir,
                       .filter = QStringLiteral(
                           "Stent definitions (*.stent);;all (*.wrl;*.vrml;*.3dm;*.stl;*.pol)")});
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    doc.prompts().warn(Text::tr("The template design %1 could not be read: %2")
                           .arg(shown(path), file.errorString()));
    return;
  }
  const QByteArray text = file.readAll();
  // Read apart first: a case without a design is given none by a file that holds none.
  if (!oxaStent().readDesignText(text)) {
    doc.prompts().warn(
        Text::tr("%1 holds no template design; the design stays as it was.").arg(shown(path)));
    return;
  }
  oxaStent* stent = doc.templateWorkflow().getStent(true);
  if (!stent || !stent->readDesignText(text)) return;
  // Reached only when the case's design has taken the text, so a failed import neither stores a
  // design nor marks the case as modified.
  stent->parseDesign();
  doc.templateWorkflow().storeDesign();
  doc.session().SetModifiedFlag(true);
  doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
}

void exportStentConstruction(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // Fetched before the dialog, so the user is not asked for a path when there is nothing to write.
  oxaStent* stent = doc.templateWorkflow().getStent(true);
  if (!stent) return;
  const QString path = chooseFile(
      doc,
      {.kind = FileRequest::SaveFile,
       .title = QStringLiteral("export Stent"),
       .start = doc.window().settings().openDemoCaseDir,
       .filter = Text::tr("Stent geometry file (*.stent);;all (*.wrl;*.vrml;*.3dm;*.stl;*.pol)")});
  if (path.isEmpty()) return;
  if (QString error; !replaceFile(path, stent->writeDesignText(), &error)) {
    doc.prompts().warn(
        Text::tr("The template design could not be written to %1: %2").arg(shown(path), error));
  }
}

// One of two overloads: the call at the end passes a document and a picture, and so reaches the
// other importImage and not this one again.
void importImage(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  QString& folder = doc.window().settings().dcmImportDir;
  const QString path = chooseFile(doc, {.kind = FileRequest::OpenFile,
                                        .title = QStringLiteral("Open dcm single image"),
                                        .start = folder,
                                        .filter = QStringLiteral(".dcm (*.dcm)")});
  if (path.isEmpty()) return;
  // Remembered as soon as a file is chosen, even if it then turns out to be unreadable.
  folder = QFileInfo(path).absolutePath();
  const ImagePointer image = readSingleDicomImage(path);
  if (!image) {
    doc.prompts().warn(Text::tr("%1 could not be read as a DICOM image.").arg(shown(path)));
    return;
  }
  ::importImage(doc, *image);
  doc.ui().request(Refresh::Render3D);
}

void editPatientNameAndBirthday(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // The name is kept in the volume and the birthday in the model, so without a volume neither is
  // asked for.
  oxaVolumeData* volume = getVolumeData(doc.session().model());
  if (!volume) {
    doc.prompts().warn(Text::tr("The case has no volume that could keep a patient's name."));
    return;
  }
  const std::optional<QString> name = doc.prompts().askText(
      {.question = QStringLiteral("new patient name"), .proposal = getDicomPatientName(volume)});
  // Only a missing answer counts as cancelled; a name that is confirmed empty is an answer and is
  // stored.
  if (!name) return;
  const std::optional<QString> birthday =
      doc.prompts().askText({.question = QStringLiteral("new patients birthday")});
  if (!birthday) return;
  // Nothing is written until both answers are there, so cancelling the second question also leaves
  // the name as it was.
  setDicomPatientName(volume, *name);
  doc.session().model().setBirthday(*birthday);
  doc.session().SetModifiedFlag(true);
  // The modified flag concerns the case; the name sits in the volume, which is therefore saved as
  // well.
  doc.storage().saveVolumeAsync(true);
}

void encryptDatabase(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  const Catalogue* catalogue = doc.application().catalogue();
  if (!catalogue) {
    doc.prompts().infoSlot(QStringLiteral("no source DB found."));
    return;
  }
  // The copy is made from the file behind the catalogue that the program is using.
  const QString source = catalogue->database->getDatabasePath();
  if (isEncryptedDatabaseFile(source)) doc.prompts().infoSlot(QStringLiteral("already encrypted"));
  const QString target = chooseFile(doc, {.kind = FileRequest::SaveFile,
                                          .title = Text::tr("generate encrypted Datatbase"),
                                          .start = doc.window().settings().lastOpenMeshDir,
                                          .filter = Text::tr("db files (*.db);;all (*.*)")});
  if (target.isEmpty()) return;
  // Created after the file dialog has closed, so that the wait cursor shows only during the work;
  // it ends with the function.
  const CWaitCursor busy;
  if (!encryptDatabaseCopy(getDatabasePassword(), source, target)) {
    doc.prompts().infoSlot(QStringLiteral("DB encryption: found an error"));
  }
}

void createIOSVolumeFile(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  // A missing volume and a block that could not be extracted both end as null here and share the
  // message below.
  const ImagePointer middle = volume ? volume->extractCentralBlock() : nullptr;
  if (!middle) {
    doc.prompts().warn(Text::tr("The case has no volume to work on."));
    return;
  }
  // Proposes a name made from that of the case: if fileNamePart gives plan7, the dialog suggests
  // plan7-reduced.mha in the folder last used for meshes.
  const QString path = chooseFile(
      doc,
      {.kind = FileRequest::SaveFile,
       .title = Text::tr("Save as iOS volume data"),
       .start = QDir(doc.window().settings().lastOpenMeshDir)
                    .filePath(fileNamePart(doc.application().getCaseFileName()) + "-reduced.mha"),
       .filter = Text::tr("MetaImage (*.mha)")});
  if (path.isEmpty()) return;
  const CWaitCursor busy;
  if (QString error; !writeMetaImage(*middle, path, &error)) {
    doc.prompts().warn(Text::tr("%1 could not be written: %2").arg(shown(path), error));
  }
}

// A path that begins with ":/" is looked up among Qt's resources and not on the disk.
bool hasEvaluationBody() { return QFile::exists(kEvaluationBody); }

void imprintTextOntoVortalBody(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // The proposed time contains colons, which file names on Windows may not have; that does not
  // matter here, as the text is only engraved and is not used for the file's name.
  const std::optional<QString> text = doc.prompts().askText(
      {.question = QStringLiteral("Name of object?"),
       .proposal = QLocale::system().toString(QDateTime::currentDateTime(), "yyyyMMMdd-hh:mm:ss"),
       .title = QCoreApplication::translate("exportVortal", "Imprinted Text?")});
  // An empty text is treated like a cancelled question, since there would be nothing to engrave.
  if (!text || text->isEmpty()) return;
  const std::unique_ptr<CFlatMesh> body = loadPolMeshFromResource(kEvaluationBody);
  // A body that cannot be loaded yields an empty LabelEngraving, so the one test of the mesh below
  // catches both failures. Only the engraving itself can add a reason to the message.
  const LabelEngraving engraved =
      body ? buildImprintedBody(*body, text->toStdU16String()) : LabelEngraving{};
  if (!engraved.mesh) {
    doc.prompts().infoSlot(
        QStringLiteral("PrintBody: an error occured.\n") + QString::fromStdString(engraved.failure),
        QStringLiteral("Vortal"));
    return;
  }
  // Asked for after the engraving, so a text that cannot be engraved costs the user no choice of
  // file.
  const QString path = chooseFile(
      doc,
      {.kind = FileRequest::SaveFile,
       .title = QStringLiteral("export body"),
       .start = doc.window().settings().openDemoCaseDir,
       .filter = Text::tr("stl geometry files (*.stl);;all (*.wrl;*.vrml;*.3dm;*.stent;*.pol)")});
  if (path.isEmpty()) return;
  if (std::string reason; !engraved.mesh->writeBinaryStl(toPath(path), nullptr, &reason)) {
    doc.prompts().warn(
        Text::tr("%1 could not be written: %2").arg(shown(path), QString::fromStdString(reason)));
  }
}

// The two names differ only in the case of their last letters; C++ takes them for different
// functions, so this is no recursion.
void exportVolumeAsDICOM(MainWindow& window) { exportVolumeAsDicom(window.document()); }

void iPhoneExportSlot(MainWindow& window) { exportForPhone(window.document()); }
