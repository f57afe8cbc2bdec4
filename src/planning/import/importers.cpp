/*
 * Brings mesh files into the case and keeps a partner's objects aligned with it. An import runs
 * from the file chooser through a reading beside the GUI thread to a mesh, which is either
 * inserted with its colour, texture and undo command or handed back to the caller. The constructor
 * hooks the partner's side into loading, jaw changes, resets and the case dialog. Those callbacks
 * capture this object, so it must still exist whenever one of them runs.
 */
#include "planning/import/importers.h"

#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkTexture.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <chrono>
#include <exception>
#include <future>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "controls/flip_button.h"
#include "imports/partner/partner_case.h"
#include "kernel/base/beside.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/import/imported_case_form.h"
#include "planning/import/partner_jaw.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/new_case.h"
#include "support/files/platform.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"

namespace {

QString memoryText(std::uint64_t freeMiB) {
  return QCoreApplication::translate("STL error", " %1 MB of memory were free.").arg(freeMiB);
}

std::uint64_t freeMemoryMiB() { return getMemoryStatus().availableBytes / (1024 * 1024); }

QString captionOr(const QString& caption) {
  return caption.isEmpty() ? QCoreApplication::translate("OpenFile", "import files") : caption;
}

}  // namespace

// A dismissed chooser gives an empty list and leaves the remembered folder alone; otherwise the
// next chooser starts in the folder of the first file.
QStringList Importers::chooseMeshFiles(const QString& caption, bool several) {
  FileRequest request;
  request.kind = several ? FileRequest::OpenFiles : FileRequest::OpenFile;
  request.title = captionOr(caption);
  request.start = m_lastMeshFolder;
  // The single-file chooser names its files in the plural; both read the same kinds.
  const QString kinds = several ? QCoreApplication::translate("OpenFile", "STL mesh file") +
                                      QCoreApplication::translate("OpenFile", " or ply file")
                                : QCoreApplication::translate("OpenFile", "STL mesh files");
  request.filter = kinds + " (*.stl *.ply *.pol);;" +
                   QCoreApplication::translate("OpenFile", "All files") + " (*.*)";
  QStringList files = m_doc.prompts().chooseFiles(request);
  if (!several && files.size() > 1) files = files.mid(0, 1);
  if (!files.isEmpty()) m_lastMeshFolder = QFileInfo(files.front()).absolutePath();
  return files;
}

// Returns once the reading has ended, with errors and notices already shown, so callers need only
// test the mesh and must not report a failure again.
MeshImport Importers::readOffGuiThread(const QStringList& paths, int targetPolygons,
                                       bool jawSized) {
  // Measured before the reading starts, so that a failure message tells what the reading had to
  // work with, not what was free after it gave up.
  const std::uint64_t freeMiB = freeMemoryMiB();
  // Captured by value, so the reading shares no variables with this function.
  auto reading = startBeside(
      [paths, targetPolygons, jawSized] { return readMeshFiles(paths, targetPolygons, jawSized); });
  // A moment's grace spares the loop for a small file. Where no thread could start, the reading
  // waits for this thread, and the window stands still while it runs.
  reading.wait_for(std::chrono::milliseconds(5));
  // Only a timeout keeps the loop going. A reading that never got a thread reports itself as
  // deferred, which ends the loop at once, and get() then runs it right here.
  waitWithoutUserInput(
      [&] { return reading.wait_for(std::chrono::seconds(0)) != std::future_status::timeout; });
  MeshImport result;
  try {
    // An exception thrown during the reading is stored in the future and comes out here, on the
    // GUI thread, where it can be turned into a message.
    result = reading.get();
  } catch (const std::exception& failure) {
    // The reading stopped short, as where the system had no thread or no memory left to give:
    // the case stays as it was, and the user hears why.
    QStringList names;
    for (const QString& path : paths) names << QFileInfo(path).fileName();
    result.error = QString("%1 could not be imported: %2.")
                       .arg(names.join(", "), QString::fromLocal8Bit(failure.what()));
    result.mayLackMemory = true;
  }
  if (!result.error.isEmpty()) {
    logfile::diagnostics() << "mesh import failed:" << memoryText(freeMiB).toStdString() << '\n';
    // The log line gets the memory figure in any case, the user only where memory may be the
    // cause.
    m_doc.prompts().infoSlot(result.error + (result.mayLackMemory ? memoryText(freeMiB) : ""),
                             result.errorTitle, true);
  }
  // Independent of the error: a reading that succeeded may still have something to tell.
  if (!result.notice.isEmpty()) m_doc.prompts().infoSlot(result.notice, {}, false);
  return result;
}

Importers::Importers(CTarveluneDoc& doc) : m_doc(doc) {
  doc.loading().add(LoadStage::Account, [this] {
    // Comes before the question below, which asks the same model whether it holds partner data.
    rebuildPrentixData(m_doc.session().model());
    // The partner's models may lie upside down in any case of an order, reopened ones too.
    const bool partnerCase = hasPrentixData(m_doc.session().model());
    if (partnerCase) createVolumeViewOptionsBar();
    if (m_partnerFlip) {
      // The bar outlives the case it was made for, so it is hidden for a case without partner data
      // and shown again for the next one with it. Its button starts each case from the reset
      // state.
      m_partnerFlip->parentWidget()->setVisible(partnerCase);
      m_partnerFlip->resetState();
    }
  });
  // The partner's objects follow a switch of the jaw, about the centre of the first volume, and
  // stand the right way up there.
  doc.session().afterJawChange.add([this] {
    applyPartnerJaw(m_doc, m_doc.session().currentJaw(),
                    partnerTurnCentre(m_doc.session().model()));
    // The objects have just been stood upright, so a button still showing a flip would no longer
    // match them.
    if (m_partnerFlip) m_partnerFlip->resetState();
  });
  // The order window shows the case it was opened for.
  doc.session().beforeReset.add([this] { delete m_partnerData; });
  doc.storage().beforeCaseDialog.add(
      [this](NewCaseForm& form) { presetFormFromImports(m_doc, form); });
}

// True means that the user has been told and the caller should stop; without a remote session it
// does nothing.
bool Importers::refusedInRemoteSession(const char* text) {
  if (!m_doc.account().isSessionActive()) return false;
  m_doc.prompts().show({.text = QCoreApplication::translate("Message", text),
                        .title = QCoreApplication::translate("Message", "Remote control"),
                        .buttons = QMessageBox::Yes});
  return true;
}

// False covers a dismissed chooser, a failed reading and a failed insertion alike. Several chosen
// files become one mesh and so one object with one undo step.
bool Importers::importMeshFile(const QString& name, int targetPolygons, int, bool placeWhenUnplaced,
                               const QString& caption, bool activate, bool resetCameras,
                               bool jawSized) {
  const QStringList files = chooseMeshFiles(caption, true);
  if (files.isEmpty()) return false;
  const MeshImport read = readOffGuiThread(files, targetPolygons, jawSized);
  if (!read.mesh) return false;
  CaseObjects::Insertion how;
  // A name without a default colour is only logged; the insertion goes on with the invalid colour.
  how.color = m_doc.objects().getDefaultSurfaceColor(name);
  if (!how.color.isValid())
    logfile::diagnostics() << "no default color found for name=" << name.toStdString() << '\n';
  how.activate = activate;
  how.resetCameras = resetCameras;
  how.placeWhenUnplaced = placeWhenUnplaced;
  oxaReference texture;
  if (!read.texturePath.isEmpty()) {
    oxaDocument& model = m_doc.session().model();
    texture = model.addImageFile(read.texturePath);
    // The image is drawn on the surface only if the model can give it back as image data; the
    // reference is set further down regardless of that.
    if (vtkSmartPointer<vtkImageData> image = model.getImageData(texture)) {
      how.texture = vtkSmartPointer<vtkTexture>::New();
      how.texture->SetInputData(image);
      how.texture->InterpolateOn();
    }
  }
  oxaPolyData* object = m_doc.objects().addPolyData(read.mesh, name, how);
  if (!object) return false;
  // A single file that is not a PLY leaves its full path and the import time in UTC on the object.
  // "jaw.stl" gets both; "jaw.PLY" or a choice of two files gets neither.
  if (files.size() == 1 && !files.front().endsWith(".ply", Qt::CaseInsensitive)) {
    setObjectUserString(object, files.front(), "imported file name");
    setObjectUserString(object,
                        QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd--hh-mm-ss-zzz"),
                        "import date");
  }
  if (!texture.isEmpty()) object->setTextureReference(texture);
  // Pushed last, when the object is in the case and carries its strings and texture reference.
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoInsertObject>(m_doc, *object));
  return true;
}

// Leaves the case untouched: the mesh goes to the caller, who gets null both for a dismissed
// chooser and for a failed reading.
vtkSmartPointer<vtkPolyData> Importers::importMeshDialog(const QString& caption,
                                                         int targetPolygons) {
  const QStringList files = chooseMeshFiles(caption, false);
  if (files.isEmpty()) return nullptr;
  return readOffGuiThread(files, targetPolygons, true).mesh;
}

void Importers::createVolumeViewOptionsBar() {
  QWidget* window = m_doc.window().widget();
  // Calling it again is harmless: an existing bar is kept, which prevents a second one when
  // another partner case is loaded. Without a main window there is nothing to attach it to.
  if (m_partnerFlip || !window) return;
  m_partnerFlip = createVolumeViewOptionsToolbar(*window, false);
  QObject::connect(m_partnerFlip, &QAbstractButton::clicked, [this] { handleInvertPolygonZ(); });
}

void Importers::handleInvertPolygonZ() {
  if (!m_partnerFlip) return;
  // The button's state, not the click, decides how the objects are to lie. They are realigned
  // before the slice images are refreshed, so that those show the new position.
  realignPartnerObjects(m_doc, m_partnerFlip->toggleState() != 0);
  m_doc.sliceViews().refreshViewImages(true);
  for (oxaPolyData* object : m_doc.session().model().getUserDefinedStlObjects()) {
    if (!oxaDocument::isPrentixObject(object)) continue;
    m_doc.selection().activateObject(object, false, true);
    // One activation is enough, so the search ends at the first of the partner's objects.
    break;
  }
  m_doc.ui().request(Refresh::RenderAll);
}
