/*
 * Brings a DICOM series or a picture into the case as a volume and sets the views up for it.
 * importVolumeFromDicomDialog lets the user choose and passes the choice to importDicomSeries or
 * importPicture. A series is read by CReadDicomData while runWithProgress keeps the window
 * responsive, and joins the case only after the reading has ended; a picture becomes a textured
 * plane with a placeholder volume. The caller then hands the returned volume to
 * initViewsForNewVolume. A null result that leaves `failure` untouched means that the user
 * cancelled.
 */
#include "planning/import/volume_import.h"

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>

#include "casefile/objects/textured_plane.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/import/read_dicom_data.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/picture_planes.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "volume/dicom/single_image.h"
#include "volume/dicom/slice_selection.h"
#include "volume/volume_data.h"
#include "widgets/camera/arcball_style.h"

namespace {

/// Volumes belong to every version of the case.
oxaVolumeData* addVolume(oxaDocument& model, const std::shared_ptr<oxaVolumeData>& volume) {
  model.addObject(volume, false, QString::fromStdString(volume->getName()));
  model.setObjectsLayer(std::array{model.indexOfObject(volume.get())}, 0);
  return volume.get();
}

/// False when the user cancels.
bool runWithProgress(CTarveluneDoc& doc, CReadDicomData& reading) {
  // Blocks the caller but not the window: a nested event loop runs until the thread has finished.
  // Cancel only asks the reading to stop, so the loop goes on until it has, and the result is then
  // given up even if the volume was complete.
  const QString label =
      QCoreApplication::translate("MessageProgress", "Please wait: Loading DICOM data...");
  QProgressDialog progress;
  progress.setLabelText(label);
  progress.setWindowTitle(QCoreApplication::translate("MessageProgress", "Import DICOM"));
  progress.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumWidth(progress.fontMetrics().horizontalAdvance(label) * 3 / 2);
  // The dialog would otherwise reset and hide itself at 100 percent, while the reading may still
  // be at work.
  progress.setAutoReset(false);
  progress.show();

  bool cancelled = false;
  QEventLoop loop;
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
    cancelled = true;
    reading.stop();
  });
  bool here = false;
  // With the dialog as receiver, a report from the thread is queued to the window's thread; from
  // the reading on this thread it is a direct call.
  QObject::connect(&reading, &CReadDicomData::setProgress, &progress, [&](int percent) {
    if (!cancelled) progress.setValue(percent);
    // A reading on this thread lets the events run between its steps, as the loop does beside
    // the thread's.
    if (here) QCoreApplication::processEvents();
  });
  QObject::connect(&reading, &QThread::finished, &loop, &QEventLoop::quit);

  // Timers fire in the nested loop too, so the autosave rests during the reading and starts again
  // only if it was running.
  const bool wasSaving = doc.application().stopAutosaveTimer();
  reading.start();
  // A short series may be done by now, hence the second test. Its finished signal is then queued
  // for `loop`, so exec still receives it and returns.
  if (reading.isRunning() || reading.isFinished()) {
    loop.exec();
    reading.wait();
  } else {
    // Where the system has no thread left to give, the series is read here.
    logfile::diagnostics()
        << "The DICOM series is read on the window's thread: no thread started\n";
    here = true;
    // Its loops too, or their steps come from threads whose reports wait for its end, and with
    // them the events and Cancel.
    const LoopsOnThisThread alone;
    reading.read();
  }
  if (wasSaving) doc.application().startAutosaveTimer(false);
  return !cancelled;
}

void reportUnreadable(CTarveluneDoc& doc, const QString& reason, QString* failure) {
  const QString text =
      QCoreApplication::translate(
          "DicomDlg", "An unspecified error occured during the load phase of DICOM images") +
      "\n\n" + reason;
  doc.prompts().handleDicomReadError(
      text, QCoreApplication::translate("DicomDlg", "Input or Format error"));
  if (failure) *failure = text;
}

/// The library goes by the extension, which DICOM files seldom have.
oxaReference addPictureFile(oxaDocument& model, const QString& path) {
  if (!isSingleSliceImage(path)) return model.addImageFile(path);
  // A slice at "scans/IM0001" is copied to "IM0001.dcm" in the temporary folder. Where the copying
  // fails, the caller gets an empty reference.
  const QString copy = QDir(getTempFolder()).filePath(QFileInfo(path).completeBaseName() + ".dcm");
  const oxaReference reference = copyFile(path, copy) ? model.addImageFile(copy) : oxaReference();
  // Removed only after addImageFile has had it, and not where the picture itself already lies at
  // that very path.
  if (copy != path) QFile::remove(copy);
  return reference;
}

void lookFromFrontAndAbove(CTarveluneView& view, const Point3d& centre) {
  vtkCamera* camera = view.getRenderer()->GetActiveCamera();
  camera->SetFocalPoint(centre.data());
  // 300 to the front and 300 up look down at 45 degrees: a centre of (40, 40, 50) puts the camera
  // at (40, -260, 350). The z axis is not at right angles to that line of sight, so the up
  // direction is corrected before the arcball style takes the camera over.
  camera->SetPosition((centre + Vec3d(0, -300, 300)).data());
  camera->SetViewUp(0, 0, 1);
  camera->OrthogonalizeViewUp();
  if (auto* style = view.getArcballStyle()) style->setFromCamera(camera);
}

// An exporter that gives every slice a series of its own parts a CT into series of one slice,
// each of which opens as a picture: the user must learn that the rest of the scan is beside it.
std::size_t partedSlicesBeside(const DicomFile& slice, std::span<const DicomSeries> found) {
  using namespace dicom;
  const auto ofOneScan = [&slice](const DicomFile& other) {
    return other.header.text(kModality) == "CT" &&
           other.header.text(kStudyUid) == slice.header.text(kStudyUid) &&
           other.header.text(kFrameOfReferenceUid) == slice.header.text(kFrameOfReferenceUid) &&
           readDicomImageLocation(other, 0).valid;
  };
  if (!ofOneScan(slice)) return 0;
  // The slice's own series is left out: a scan parted into 200 series gives 199.
  return std::ranges::count_if(found, [&](const DicomSeries& series) {
    return series.files.size() == 1 && series.files.front().path != slice.path &&
           ofOneScan(series.files.front());
  });
}

}  // namespace

QString newVolumeFilePath(const QDateTime& time, bool picture) {
  // The milliseconds give volumes made within the same second different names.
  return getDataRoot() + '/' + time.toString("yyyy-dd-MM-hh-mm-ss-zzz") +
         (picture ? "-frs-vol.oxa" : "-vol.oxa");
}

oxaVolumeData* importVolumeFromDicomDialog(CTarveluneDoc& doc, const DicomDlgOptions& options,
                                           QString* failure) {
  DicomDlg dialog(options, doc.prompts(), doc.window().widget());
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  if (!dialog.getPictureFileName().isEmpty())
    return importPicture(doc, dialog.getPictureFileName(), failure);

  const std::span<const DicomFile> files = dialog.getSeriesFiles();
  if (files.size() == 1 && isSingleSliceImage(QString::fromStdString(files[0].path))) {
    // One further slice does not bring the warning; it takes two or more.
    if (const std::size_t parted = partedSlicesBeside(files[0], dialog.foundSeries()); parted > 1) {
      doc.prompts().warn(
          QCoreApplication::translate(
              "DicomDlg",
              "This series holds a single CT slice, and the folder holds %1 further series of one "
              "CT slice each from the same scan: its export gave every slice a series of its "
              "own. The slice opens as a picture, not as a volume. To plan on the CT, export it "
              "again as one series.")
              .arg(parted),
          QCoreApplication::translate("DicomDlg", "Import Notification"));
    }
    return importPicture(doc, QString::fromStdString(files[0].path), failure);
  }
  oxaVolumeData* volume = importDicomSeries(doc, dialog.getSelectedSeriesId(), files, failure);
  // The patient's other files, such as the scan of the mouth, are looked for beside the CT.
  if (volume) {
    // Reached only after a series was imported, so a cancelled or failed import leaves the
    // remembered folder alone.
    const QFileInfo searched(dialog.searchedFolder());
    if (searched.isDir()) doc.prompts().rememberOpenFolder(searched.absolutePath());
  }
  return volume;
}

oxaVolumeData* importDicomSeries(CTarveluneDoc& doc, const std::string& seriesKey,
                                 std::span<const DicomFile> files, QString* failure) {
  const QString title = QCoreApplication::translate("DicomDlg", "Import Notification");
  if (files.empty()) {
    const QString text = QCoreApplication::translate(
        "DicomDlg",
        "No DICOM files found in the directory. If DICOM data is not available, please ask "
        "your radiologist to export the CT/CBCT data in DICOM format.");
    doc.prompts().infoSlot(text, title, true);
    if (failure) *failure = text;
    return nullptr;
  }

  CReadDicomData reading(seriesKey, files);
  if (!runWithProgress(doc, reading)) return nullptr;
  // The same list serves twice: without a volume it is the reason for the failure, with one it
  // holds warnings.
  const QString messages = reading.messages().join("\n\n");
  if (!reading.volume()) {
    reportUnreadable(doc, messages, failure);
    return nullptr;
  }
  if (!messages.isEmpty()) doc.prompts().warn(messages, title);

  oxaVolumeData* volume = addVolume(doc.session().model(), reading.volume());
  doc.session().model().setBirthday(reading.getBirthday());
  return volume;
}

oxaVolumeData* importPicture(CTarveluneDoc& doc, const QString& path, QString* failure) {
  // The picture's own decoder takes a file whose pixels are cut short and fills in the rest.
  if (QString whyNot; isSingleSliceImage(path) && !readSingleDicomImage(path, &whyNot)) {
    reportUnreadable(doc, whyNot, failure);
    return nullptr;
  }
  oxaDocument& model = doc.session().model();
  const auto plane = std::make_shared<oxaTexturedPlane>();
  if (!plane->setImage(model, addPictureFile(model, path))) {
    // The image may have entered the document's library before setImage refused it, and no plane
    // was added that uses it, hence the purge.
    model.purgeDataLibrary();
    reportUnreadable(doc, path, failure);
    return nullptr;
  }
  model.addObject(plane);
  doc.session().setFilePath(newVolumeFilePath(QDateTime::currentDateTime(), true));

  constexpr std::int16_t kReach = 4096;
  // A picture brings no voxels of its own, so a gradient volume that starts at -4096 stands in,
  // with both grey ranges spanning -4096 to 4096. It is what the caller gets back, as after a
  // series.
  const auto placeholder = std::make_shared<oxaVolumeData>();
  placeholder->createGradientVolume({80, 80, 100}, -kReach, {}, 0.25);
  placeholder->setGreyRanges({-kReach, kReach}, {-kReach, kReach});
  placeholder->setName(kPictureVolumeName);
  return addVolume(model, placeholder);
}

void initViewsForNewVolume(CTarveluneDoc& doc, const oxaVolumeData& volume) {
  CaseSession& session = doc.session();
  CaseOptions& options = session.options();
  // The conversion to int drops the fraction: a quantile of 1234.7 gives a level of 1234. These
  // options are set even for a volume without image data, for which nothing further is done.
  options.m_nVolumeViewBoneLevel = static_cast<int>(volume.getUpperQuantile());
  options.m_nVolumeViewBoneLevelRangeMin = static_cast<int>(volume.getSignificantRange().start);
  options.m_nVolumeViewBoneLevelRangeMax = static_cast<int>(volume.getSignificantRange().end);
  if (!volume.getImageData()) return;
  session.setFilePath(newVolumeFilePath(QDateTime::currentDateTime(), false));

  SliceViews& views = doc.sliceViews();
  views.setUpViews();
  views.setSliceViewMode(kAlongVolumeAxes, true);
  DisplayState& display = doc.display();
  display.setShowImplicitPlaneAx(doc.account().isSet("ShowImplicitPlaneAx"));
  display.setShowImplicitPlaneCo(doc.account().isSet("ShowImplicitPlaneCo"));
  display.setShowImplicitPlaneSa(doc.account().isSet("ShowImplicitPlaneSa"));
  display.setShowGrid(true);
  // A picture's camera is set after the refresh below, so the volume's view from the front and
  // above is left out for it.
  const bool picture = hasPictureVolume(session.model());
  if (CTarveluneView* view = views.getVolumeView(); view && !picture) {
    lookFromFrontAndAbove(*view, toBox(volume.GetBBox()).centre());
  }
  views.refreshViewImages(true);
  // The views' reset fits the volume, which is far larger than a picture.
  if (picture) doc.volumeRendering().pictures().lookAtThem();

  session.setMode(kViewingMode, false, true);
  session.SetModifiedFlag(true);
  // Viewing a fresh volume is the case-creating command's moment: browse the slices, then save.
  doc.help().showHelpIfEnabled(oxaGuiCommand::CreateCase);
  doc.loading().updateCaseTitle();
}

void importImage(CTarveluneDoc& doc, vtkImageData& image) {
  doc.volumeRendering().pictures().add(image, 1, 0.5);
  // A case that already holds a volume keeps its file path; only one without is given a new one.
  if (!hasVolumes(doc.session().model())) {
    doc.session().setFilePath(newVolumeFilePath(QDateTime::currentDateTime(), false));
  }
}
