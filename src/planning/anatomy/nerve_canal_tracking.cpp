#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <utility>

#include "anatomy/nerves/canal_centring.h"
#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "controls/dialog_placement.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"

// The tracking of a canal between two markers, and what it tells of the stretches that it could
// not follow.

namespace {

using enum oxaGuiCommand;

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// A text with the stretch's length and its two ends, to a tenth of a millimetre, for %1 to %7.
QString withPlace(const QString& text, const UncertainStretch& stretch) {
  QString placed = text.arg(stretch.length, 0, 'f', 1);
  for (const Point3d& end : {stretch.from, stretch.to}) {
    for (int i = 0; i < 3; ++i) placed = placed.arg(end[i], 0, 'f', 1);
  }
  return placed;
}

// Where the canal could not be told from the bone, the user checks and corrects it in the slices.
// Markup of our own, a line a stretch; nothing in it comes from the case or a file.
QString uncertainStretchesText(const std::vector<UncertainStretch>& stretches) {
  QString places;
  for (const UncertainStretch& stretch : stretches) {
    places +=
        withPlace(tr("VTK-NerveWidget", "<br />%1 mm from (%2, %3, %4) to (%5, %6, %7)"), stretch);
  }
  return tr("VTK-NerveWidget",
            "The canal could not be told from the bone here:%1<br />There the nerve follows the "
            "smooth course between the parts on either side, or the way the search found. Check "
            "it in the slices and set markers where it leaves the canal.")
      .arg(places);
}

bool isInside(vtkImageData* image, const Point3d& point) {
  double xyz[3] = {point.x(), point.y(), point.z()};
  return image && image->FindPoint(xyz) >= 0;
}

QProgressDialog* showTrackingProgress(QWidget* parent) {
  auto* progress = new QProgressDialog(tr("VTK-NerveWidget", "Tracking nerve"),
                                       tr("VTK-NerveWidget", "Abort Tracking"), 0, 50000, parent);
  // Modality and flags before showing: set on a shown dialog they hide it again.
  progress->setWindowModality(Qt::WindowModal);
  progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  progress->setMinimumDuration(0);
  progress->resize(progress->sizeHint());
  if (parent) placeClearOfControls(*progress, *parent->window());
  progress->show();
  return progress;
}

// The search's steps on the dialog, and its cancel back to the search.
NerveTrackProgress reportingTo(QProgressDialog& progress) {
  return [&progress](int steps) {
    if (steps % 50000 == 0) {
      progress.setLabelText(tr("VTK-NerveWidget", "Tracking nerve (%1/10)").arg(steps / 50000));
    }
    // Each new value lets the window take its events, among them the cancel.
    if (steps % 500 == 0) progress.setValue(steps % progress.maximum());
    return !progress.wasCanceled();
  };
}

}  // namespace

QStringList NerveCanals::uncertainCanalTexts(std::optional<int> only) const {
  // Whole sentences, so that a translation may order them as its language does.
  static const char* const kTexts[] = {
      QT_TRANSLATE_NOOP("NerveCanal",
                        "Left nerve: over %1 mm from (%2, %3, %4) to (%5, %6, %7) the canal could "
                        "not be told from the bone; its course there is a guess."),
      QT_TRANSLATE_NOOP("NerveCanal",
                        "Right nerve: over %1 mm from (%2, %3, %4) to (%5, %6, %7) the canal could "
                        "not be told from the bone; its course there is a guess.")};
  // Between markers that no search joined, the course is where the user set them.
  static const char* const kUnsearchedTexts[] = {
      QT_TRANSLATE_NOOP("NerveCanal",
                        "Left nerve: over %1 mm from (%2, %3, %4) to (%5, %6, %7) no search found "
                        "the canal; its course there is a guess."),
      QT_TRANSLATE_NOOP("NerveCanal",
                        "Right nerve: over %1 mm from (%2, %3, %4) to (%5, %6, %7) no search found "
                        "the canal; its course there is a guess.")};
  QStringList texts;
  for (const int side : {0, 1}) {
    const oxaNerve* nerve = findNerve(side);
    if ((only && *only != side) || !nerve || !nerve->getCurve()) continue;
    for (const UncertainStretch& stretch : nerve->uncertainStretches()) {
      const char* const text = stretch.searched ? kTexts[side] : kUnsearchedTexts[side];
      texts << withPlace(tr("NerveCanal", text), stretch);
    }
  }
  return texts;
}

void NerveCanals::trackedPathRefused(const QString& reason) {
  m_doc.prompts().show(
      {.text = tr("VTK-NerveWidget",
                  "The tracked path of the canal could not be used: %1 The nerve markers stay as "
                  "they were.")
                   .arg(reason),
       .title = tr("VTK-NerveWidget", "Tracking nerve"),
       .icon = QMessageBox::Warning});
}

void NerveCanals::tellTrackingResult(const NerveTrack& track) {
  if (track.cancelled) return;
  const auto warn = [this](const QString& text, bool richText) {
    // What the message speaks of is in the views before it.
    m_doc.ui().flush();
    m_doc.prompts().show({.text = text,
                          .title = tr("VTK-NerveWidget", "Tracking nerve"),
                          .icon = QMessageBox::Warning,
                          .richText = richText});
  };
  if (track.inTheMarrow) {
    const Point3d& click = *track.inTheMarrow;
    // What is judged is the darkest place near the click, which the search would start from; a
    // click on the canal's wall beside darker marrow is refused with the lumen a step away.
    warn(tr("VTK-NerveWidget",
            "The point (%1, %2, %3) was not taken for the canal: the darkest place found within "
            "%4 mm of it, where the canal's middle is looked for, lies in the marrow and in no "
            "canal's lumen. Click the dark middle of the canal in a slice across it, where its "
            "wall shows.")
             .arg(click.x(), 0, 'f', 1)
             .arg(click.y(), 0, 'f', 1)
             .arg(click.z(), 0, 'f', 1)
             .arg(kCanalReach, 0, 'f', 1),
         false);
  } else if (track.voxelCount == 0) {
    warn(m_trackingResult, false);
  } else if (!track.uncertain.empty()) {
    warn(uncertainStretchesText(track.uncertain), true);
  }
}

QProgressDialog* NerveCanals::trackingProgress() const { return m_trackingProgress.data(); }

bool NerveCanals::cancelTracking() {
  if (!m_trackingProgress) return false;
  m_trackingProgress->cancel();
  return true;
}

NerveTrack NerveCanals::trackNerve(const Point3d& start, const Point3d& end) {
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  vtkImageData* image = volume ? volume->getImageData() : nullptr;
  Interval range = volume ? volume->getSignificantRange() : Interval();
  if (!range.isSet || range.length() <= 0) range = Interval(-1000, 2000);
  delete m_finishedProgress.data();
  m_trackingResult.clear();

  NerveTrack track;
  QProgressDialog* progress = nullptr;
  if (isInside(image, start) && isInside(image, end)) {
    progress = showTrackingProgress(m_doc.window().widget());
    m_trackingProgress = progress;
    track = trackNerveCanal(image, start, end, range, reportingTo(*progress));
    m_trackingProgress = nullptr;
  } else {
    // Outside the volume there is nothing to search.
    track = trackNerveCanal(image, start, end, range);
  }

  m_trackingResult =
      track.voxelCount > 0
          ? tr("VTK-NerveWidget", "Tracking Nerve found %1 points").arg(track.voxelCount)
          : tr("VTK-NerveWidget", "Tracking nerve failed!");
  if (progress) progress->setLabelText(m_trackingResult);
  // A warning takes the box's place: left behind it, the box still offered to abort the search
  // that had ended.
  const bool warns =
      !track.cancelled && (track.inTheMarrow || track.voxelCount == 0 || !track.uncertain.empty());
  if (warns) delete std::exchange(progress, nullptr);
  // The partner stops its tracking too.
  if (track.cancelled)
    m_doc.executeCommand(NerveCancelTracking, kCommandToggle, {}, NoGuiCommand, true, {});
  if (progress && progress->isVisible()) {
    // The result stays in sight for a moment, without holding the program up.
    m_finishedProgress = progress;
    QTimer::singleShot(300, progress, &QObject::deleteLater);
  } else {
    delete progress;
  }
  return track;
}
