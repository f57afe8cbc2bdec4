/*
 * Keeps one grey window and level in force across the slice views, the case's options, the panel
 * and a remote partner. Changes from the panel, the mouse, the stored options and the volume's own
 * values run through `setWindowLevel`, which writes the image planes and the options, then asks
 * the refresh queue to update the panel and draw the slices. Reading goes the other way: the axial
 * view answers where it has an image, the options otherwise. The panel is made when it is first
 * shown and reused until it is discarded or its parent widget is destroyed.
 */
#include "planning/views/window_level.h"

#include "dialogs/views/window_level_dialog.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"

namespace {

GreyWindow greyWindowOf(const CTarveluneView& view) {
  return {view.getImageViewer()->GetColorWindow(), view.getImageViewer()->GetColorLevel()};
}

}  // namespace

WindowLevel::WindowLevel(CTarveluneDoc& doc) : m_doc(doc) {
  doc.ui().subscribe(Refresh::WindowLevelDialog, this, [this] {
    const GreyWindow grey = getSliceWindowLevel();
    if (m_panel) m_panel->UpdateData(grey.window, grey.level);
  });
}

WindowLevel::~WindowLevel() { discardPanel(); }

GreyWindow WindowLevel::getSliceWindowLevel() const {
  const CTarveluneView* axial = m_doc.sliceViews().getAxialView();
  if (axial && axial->getImageViewer()->GetInput()) return greyWindowOf(*axial);
  const CaseOptions& options = m_doc.session().options();
  return {static_cast<double>(options.m_nWindow), static_cast<double>(options.m_nLevel)};
}

void WindowLevel::setWindowLevel(double window, double level, bool notifyPartner) {
  // Far beyond any grey value, but within an integer.
  constexpr double kLimit = 1e6;
  // The test is negated so that NaN is refused too, as comparisons with it are false. What passes
  // also fits the casts to int below.
  if (!(std::abs(window) < kLimit && std::abs(level) < kLimit)) return;

  for (CTarveluneView* view : m_doc.sliceViews().group().sliceViews()) {
    view->getImageViewer()->GetImagePlaneWidget()->SetWindowLevel(window, level);
  }
  // The options get whole numbers, cut toward zero: a window of 350.7 is stored as 350, while the
  // planes and the partner get 350.7.
  m_doc.session().options().m_nWindow = static_cast<int>(window);
  m_doc.session().options().m_nLevel = static_cast<int>(level);
  m_doc.ui().request(Refresh::WindowLevelDialog | Refresh::RenderSlices);
  if (IRemoteMirror* partner = m_doc.remoteMirror(); partner && notifyPartner) {
    partner->sendRemoteWindowLevel(window, level);
  }
}

void WindowLevel::applyStoredWindowLevel() {
  const CaseOptions& options = m_doc.session().options();
  setWindowLevel(options.m_nWindow, options.m_nLevel, false);
}

void WindowLevel::resetToVolume() {
  if (const oxaVolumeData* volume = getVolumeData(m_doc.session().model())) {
    setWindowLevel(std::abs(volume->getSignificantRangeWidth()), volume->getUpperQuantile());
  }
}

void WindowLevel::takeFrom(const CTarveluneView& view) {
  GreyWindow grey = greyWindowOf(view);
  if (m_panel) {
    const auto [lowestLevel, highestLevel] = m_panel->getBoneLevelRange();
    const auto [narrowest, widest] = m_panel->getWindowRange();
    grey = {std::clamp<double>(grey.window, narrowest, widest),
            std::clamp<double>(grey.level, lowestLevel, highestLevel)};
  }
  // Written to the slice views again, so that values clamped above replace what the mouse had set.
  setWindowLevel(grey.window, grey.level);
}

bool WindowLevel::showWindowLevelDialog(CTarveluneView* view, bool show) {
  const oxaDocument& model = m_doc.session().model();
  if (!hasVolumes(model) || hasDummyVolume(model)) return false;
  if (!show || !view) {
    if (m_panel) m_panel->hide();
    // Hiding succeeds even where no panel exists; a request to show without a view fails.
    return !show;
  }

  if (!m_panel) createPanel(view->frame());
  m_doc.help().hideHelpWindow();
  view->adoptTopPanel(*m_panel);
  const GreyWindow grey = getSliceWindowLevel();
  m_panel->UpdateData(grey.window, grey.level);
  m_panel->show();
  m_panel->raise();
  return true;
}

void WindowLevel::createPanel(QWidget& parent) {
  // Needs a volume, which `showWindowLevelDialog` has checked before it calls. The limits reach
  // well beyond the volume's values: a range from 0 to 1000, of length 1000, gives -1000 and 3500,
  // and a widest window of 8000.
  Interval range = getVolumeData(m_doc.session().model())->getSignificantRange();
  int widest = 4 * static_cast<int>(2 * range.length());
  // A volume whose values were never looked at.
  if (range.length() <= 1) {
    range = {-1024, 4096};
    widest = 4 * 16384;
  }
  const int low = static_cast<int>(range.start), high = static_cast<int>(range.end);
  m_panel = new DlgWindowLevel(2 * low - high, (7 * high - 6 * low) / 2, 0, widest, &parent);
  connect(m_panel, &DlgWindowLevel::windowLevelChanged, this,
          [this](int window, int level) { setWindowLevel(window, level); });
}

bool WindowLevel::isPanelVisible() const { return m_panel && !m_panel->isHidden(); }

// The `QPointer` turns null with the deletion, so the next showing makes a panel with fresh
// ranges; without a panel this does nothing.
void WindowLevel::discardPanel() { delete m_panel.data(); }
