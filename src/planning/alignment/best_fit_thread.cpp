#include "planning/alignment/best_fit_thread.h"

#include <vtkImageData.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <system_error>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/fit_control_dialog.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "planning/alignment/other_jaw.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/window_level.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "registration/line_probe.h"
#include "volume/voxels.h"

namespace {

constexpr double kSearchWindow = 100;
constexpr double kEditedLevelWindow = 300;
/// The model scan, the wax-up and the check surface, which lie in the partner's body's frame.
constexpr int kBodyFollowers = 7;

QString tr(const char* text) { return QCoreApplication::translate("Message_FitFinish", text); }

// What the user is told of a run that did not count; nothing for one that was stopped.
QString reasonOf(const doFitMesh::Result& result) {
  using enum doFitMesh::Failure;
  const QString level = result.level ? QString::number(*result.level, 'f', 0) : QString();
  switch (result.failure) {
    case PartlyOnLevel:
      return tr("Only %1 % of the surface came to lie on the level %2: the object rests beside "
                "its image in the CT and was left where it was.")
          .arg(std::lround(100 * result.shareOnLevel))
          .arg(level);
    case Ambiguous:
      return tr(
          "The object lies as well on its image in the CT turned half about one of its axes: "
          "which way round it is cannot be told, and it was left where it was.");
    case TooFar:
      return tr("The fit would move the object more than %1 mm or turn it more than %2 degrees "
                "from where it was: it lies too far from its image in the CT and was left where "
                "it was.")
          .arg(doFitMesh::kMaxScanShift)
          .arg(doFitMesh::kMaxScanTurn);
    case NoLevel:
      return tr(
          "No grey level was found about the object: it lies too far from its image in the "
          "CT.");
    case Lost:
      return tr("Too little of the surface met the level %1: the object lies too far from its "
                "image in the CT.")
          .arg(level);
    case Unsettled:
      return tr("The object did not come to rest.");
    case OffTheLevel:
      return tr("The object came to rest, but its surface misses the level %1 by more than the "
                "CT's noise.")
          .arg(level);
    case None:
    case Stopped:
      break;
  }
  return {};
}

// A fit that came to rest about the picked points while most of the scan misses the CT.
QString misfitOf(const doFitMesh::Result& result) {
  return tr("The object came to rest, but only %1 % of its surface about the teeth lies on the "
            "level %2: it does not fit the CT here and may be a scan of the other jaw or of "
            "another patient. Please check its position in the slices before you approve it.")
      .arg(std::lround(100 * result.surfaceShareOnLevel.value_or(0)))
      .arg(QString::number(result.level.value_or(0), 'f', 0));
}

// A fit from where the user matched the scan that failed where most of it misses the CT: no level
// or restart makes a scan fit that is not of this jaw, nor one matched to other teeth.
QString unmatchedOf(const doFitMesh::Result& result) {
  return reasonOf(result) + ' ' +
         tr("Where it ended, only %1 % of its surface about the teeth lies on the level %2: the "
            "scan does not fit the CT where it was matched. It may be a scan of the other jaw or "
            "of another patient, or its point pairs may not name the same teeth. Please cancel, "
            "check the scan, and fit it roughly again by corresponding point pairs.")
             .arg(std::lround(100 * result.surfaceShareOnLevel.value_or(0)))
             .arg(QString::number(result.level.value_or(0), 'f', 0));
}

bool missesTheCt(const doFitMesh::Result& result) {
  return result.surfaceShareOnLevel &&
         *result.surfaceShareOnLevel < doFitMesh::kLeastSurfaceShareOnLevel;
}

}  // namespace

CBestFitThread::CBestFitThread(CTarveluneDoc& doc, FitJob job, QWidget* dialogParent)
    : m_doc(doc), m_job(std::move(job)), m_dialog(std::make_unique<DlgFitControl>(dialogParent)) {
  setLevelRange();
  if (m_job.storedLevel) {
    m_dialog->setThreshholdValue(*m_job.storedLevel);
    m_levelFromStore = !m_job.levelConfirmed;
  } else {
    m_levelPending = true;
  }
  connect(this, &CBestFitThread::calculationStarted, m_dialog.get(),
          [this] { m_dialog->setState(DlgFitControl::State::Calculating); });
  connect(this, &CBestFitThread::FitTerminate, m_dialog.get(),
          [this](bool fitOK) { m_dialog->OnFitFinished(fitOK, m_failureReason, m_reasonIsWhole); });
  connect(m_dialog.get(), &DlgFitControl::canceled, this, &CBestFitThread::terminateFit);
  connect(m_dialog.get(), &DlgFitControl::restartRequested, this, &CBestFitThread::restart);
  connect(m_dialog.get(), &DlgFitControl::levelEdited, this, [this](int level) {
    m_levelChosen = true;
    storeLevel(level);
    m_doc.sliceViews().windowLevel().setWindowLevel(kEditedLevelWindow, level);
  });
  connect(m_dialog.get(), &QDialog::accepted, this, &CBestFitThread::accept);
  connect(m_dialog.get(), &QDialog::rejected, this, &CBestFitThread::reject);

  m_doc.window().setToolbarsEnabled(false);
  m_dialog->setModal(true);
  m_dialog->show();
  run({.placement = m_job.start,
       .level = m_job.storedLevel ? std::optional<double>(*m_job.storedLevel) : std::nullopt,
       .searchLevel = m_levelPending,
       .pickedPoints = m_job.pickedPoints,
       .wholeBody = m_job.wholeBody,
       .otherJaw = m_job.otherJaw});
}

CBestFitThread::~CBestFitThread() {
  m_terminate = true;
  if (m_worker.joinable()) m_worker.join();
  m_doc.window().setToolbarsEnabled(true);
}

void CBestFitThread::setLevelRange() {
  // Wide enough for any level of the volume, with its display range below.
  const Interval& full = m_job.fullRange;
  const Interval& shown = m_job.displayRange;
  if (!full.isSet || !shown.isSet) {
    m_dialog->setLevelRange(-1024, 12288, 53);
    return;
  }
  const int lowest = static_cast<int>(shown.start - shown.length() * 0.25);
  const int highest = static_cast<int>(full.end + 1.5 * full.length());
  m_dialog->setLevelRange(lowest, highest, (highest - lowest) / 250);
}

void CBestFitThread::run(doFitMesh::Task task) {
  if (m_running) return;
  if (m_worker.joinable()) m_worker.join();
  m_running = true;
  m_fitOK = false;
  m_failureReason.clear();
  m_terminate = false;
  m_workerFinished = false;
  m_reasonIsWhole = false;
  emit calculationStarted();
  if (task.level) m_doc.sliceViews().windowLevel().setWindowLevel(kSearchWindow, *task.level);

  // The split is looked for once, on the first run's thread, and kept for the runs after it.
  const std::optional<Box3d> splitRegion = std::exchange(m_job.splitRegion, std::nullopt);
  try {
    startWorker(std::move(task), splitRegion);
  } catch (const std::system_error& error) {
    // Where the system has no thread left to give, the run ends as one that failed, and the object
    // stays where it is; a restart tries again.
    logfile::diagnostics() << "The fit did not start: " << error.what() << '\n';
    m_job.splitRegion = splitRegion;
    m_workerFinished = true;
    QMetaObject::invokeMethod(this, &CBestFitThread::notStarted, Qt::QueuedConnection);
  }
}

void CBestFitThread::notStarted() {
  m_running = false;
  m_reasonIsWhole = true;
  m_fitOK = false;
  m_failureReason =
      tr("The calculation could not be started: the system has no thread left to give it. Please "
         "close other programs and restart the calculation.");
  m_doc.sliceViews().windowLevel().setWindowLevel(m_job.window.window, m_job.window.level);
  if (m_closing) {
    placeObject(m_job.start);
    deleteLater();
    return;
  }
  emit FitTerminate(false);
}

void CBestFitThread::startWorker(doFitMesh::Task task, std::optional<Box3d> splitRegion) {
  m_worker = std::thread([this, task = std::move(task), splitRegion]() mutable {
    if (splitRegion) {
      // A view of its own: reading an image writes what it caches, such as its bounds.
      if (const auto split = findJawSplit(*viewOf(*m_job.image), *splitRegion))
        task.otherJaw = otherJawOf(*split, m_job.upperCase);
    }
    const doFitMesh::Observer observer{
        .isCancelled = [this] { return m_terminate.load(); },
        .levelKnown =
            [this](int level) {
              QMetaObject::invokeMethod(this,
                                        [this, level] { m_dialog->setThreshholdValue(level); });
            },
        .passDone =
            [this](const ON_Xform& placement, double) {
              if (!m_pacer.take(PassPacer::Clock::now())) return;
              QMetaObject::invokeMethod(this, [this, placement] { showPass(placement); });
            }};
    const GreyValueField field(*m_job.image);
    const doFitMesh::Result result =
        m_job.surface ? doFitMesh::fittingNurbs(*m_job.surface, field, task, observer)
                      : doFitMesh::fitting(*m_job.mesh, field, task, observer);
    logfile::sstream() << "CBestFitThead FitMesh: done \n";
    // Queued: dropped if this object is gone, and this thread is joined before that.
    QMetaObject::invokeMethod(
        this,
        [this, result, start = task.placement, otherJaw = task.otherJaw] {
          handleFinish(result, start, otherJaw);
        },
        Qt::QueuedConnection);
    m_workerFinished = true;
  });
}

void CBestFitThread::restart() {
  if (m_running || m_closing) return;
  const auto placement = currentPlacement();
  if (!placement) return;
  // Until a run succeeded or the user chose a level, the one in the spin box is only what a search
  // found from where that run began: search again.
  run({.placement = *placement,
       .level = m_levelPending ? std::nullopt : std::optional<double>(m_dialog->level()),
       .searchLevel = m_levelPending,
       .pickedPoints = m_job.pickedPoints,
       .wholeBody = m_job.wholeBody,
       .otherJaw = m_job.otherJaw});
}

void CBestFitThread::handleFinish(const doFitMesh::Result& result, const ON_Xform& runStart,
                                  std::optional<doFitMesh::OtherJaw> otherJaw) {
  if (m_worker.joinable()) m_worker.join();
  m_job.otherJaw = std::move(otherJaw);
  m_running = false;
  m_passesRun += result.passes;
  m_fitOK = result.fitOK && !m_terminate;
  if (!m_fitOK && !m_terminate && !m_closing && std::exchange(m_levelFromStore, false)) {
    // The stored level is no good for this object: it goes, and a search from the same start
    // finds the level that the next fits keep.
    if (ON_Object* object = m_doc.session().model().findObjectByUuid(m_job.objectId))
      setAttribute(object, {}, "dBestfitLevel");
    m_levelPending = true;
    placeObject(runStart);
    run({.placement = runStart,
         .searchLevel = true,
         .pickedPoints = m_job.pickedPoints,
         .wholeBody = m_job.wholeBody,
         .otherJaw = m_job.otherJaw});
    return;
  }
  const bool misfit = m_fitOK && missesTheCt(result);
  // On a level that the user chose, the level may be what keeps the scan off its image.
  const bool unmatched =
      !m_fitOK && !m_terminate && m_job.startMatched && !m_levelChosen && missesTheCt(result);
  m_failureReason = misfit                   ? misfitOf(result)
                    : unmatched              ? unmatchedOf(result)
                    : m_fitOK || m_terminate ? QString()
                                             : reasonOf(result);
  m_reasonIsWhole = unmatched;
  // Only a level that brought the surface to rest is kept for the object's later fits: one
  // searched from a start too far off may be hundreds off. A restart then searches again.
  if (m_fitOK && !misfit && result.level) storeLevel(static_cast<int>(*result.level));
  m_doc.sliceViews().windowLevel().setWindowLevel(m_job.window.window, m_job.window.level);
  if (m_closing) {
    placeObject(m_job.start);
    deleteLater();
    return;
  }
  // A failed run gives the object back the placement it began with.
  placeObject(m_fitOK ? result.placement : runStart);
  // The scans made on the partner's body follow it.
  if (m_fitOK) m_followersMoved |= applyFaltrumFitTransform(m_doc, kBodyFollowers);
  emit FitTerminate(m_fitOK);
}

void CBestFitThread::showPass(const ON_Xform& placement) {
  if (m_running && !m_closing) placeObject(placement);
  m_pacer.shown(PassPacer::Clock::now(), std::chrono::milliseconds(m_doc.ui().lastFullCastMs()));
}

void CBestFitThread::storeLevel(int level) {
  m_levelPending = false;
  m_levelFromStore = false;
  if (ON_Object* object = m_doc.session().model().findObjectByUuid(m_job.objectId))
    setDoubleAttribute(object, level, "dBestfitLevel");
  m_dialog->setThreshholdValue(level);
}

void CBestFitThread::placeObject(const ON_Xform& placement) {
  auto* object =
      dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_job.objectId));
  if (!object) return;
  m_doc.objects().setObjectTransform(object, placement, ViewType::Unassigned, true);
  m_doc.ui().request(Refresh::RenderAll);
}

std::optional<ON_Xform> CBestFitThread::currentPlacement() const {
  const ON_Object* object = m_doc.session().model().findObjectByUuid(m_job.objectId);
  if (!object) return std::nullopt;
  return getObjectUserDataXform(object);
}

void CBestFitThread::accept() {
  // Escape and Cancel reach `reject`; an accept during a run waits for its end like a cancel.
  if (m_running) {
    m_closing = true;
    m_terminate = true;
    return;
  }
  const auto placement = currentPlacement();
  if (placement && *placement != m_job.start) {
    // The object is already there; the step also takes a glued partner along.
    m_doc.workflow().pushUndoCommand(
        std::make_unique<oxaUndoXForm>(m_doc, m_job.objectId, m_job.start, *placement));
  }
  deleteLater();
}

void CBestFitThread::reject() {
  if (m_running) {
    m_closing = true;
    m_terminate = true;
    return;
  }
  placeObject(m_job.start);
  if (m_followersMoved) applyFaltrumFitTransform(m_doc, kBodyFollowers);
  deleteLater();
}
