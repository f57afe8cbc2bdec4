/*
 * Waits for clicks by running the event loop inside select, while the slice views hand points in
 * through setFeedingPoint. The hits and the cancelled flag are never reset, so a second select on
 * the same object starts with what the first one left.
 */
#include "planning/views/point_selection.h"

#include "kernel/base/log.h"
#include "planning/display/display_state.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/gui/waiting.h"

namespace {

constexpr int kPassMilliseconds = 100;

}  // namespace

oxaGetObject::oxaGetObject(CTarveluneDoc& doc, int selectionMode)
    : m_doc(doc), m_selectionMode(selectionMode) {}

oxaGetObject::~oxaGetObject() {
  // Unregisters only itself, so a selection registered since then stays active.
  if (m_doc.sliceViews().activePointSelection() == this)
    m_doc.sliceViews().setActivePointSelection(nullptr);
}

bool oxaGetObject::isComplete() const {
  // Without kSlicePoints this is never true, and only cancel ends the wait.
  return picksPoints() && static_cast<int>(m_hits.size()) >= m_wanted;
}

oxaGetObject::Result oxaGetObject::select(int wanted) {
  DisplayState& display = m_doc.display();
  m_savedToolTips = display.options().m_bShowToolTips;
  m_wanted = wanted;
  // The views show the selection's hint at the cursor only while tool tips are on.
  display.setShowToolTips(true);
  m_doc.window().setToolbarsEnabled(false);
  m_doc.sliceViews().setActivePointSelection(this);
  // The event loop waits for the clicks between the checks, rather than asking for events.
  do {
    keepGuiResponsive(kPassMilliseconds);
  } while (!m_cancelled && !isComplete());
  m_doc.sliceViews().setActivePointSelection(nullptr);
  m_doc.window().setToolbarsEnabled(true);
  display.setShowToolTips(m_savedToolTips);

  // Cancelling wins when enough points came in the same pass.
  if (m_cancelled) {
    emit selCancelled();
    return Cancelled;
  }
  emit selFinished();
  return Completed;
}

void oxaGetObject::setFeedingPoint(double x, double y, double z) {
  logfile::diagnostics() << "feeding point=" << x << ' ' << y << ' ' << z << '\n';
  m_hits.emplace_back(Point3d(x, y, z));
  emit hitOccured({});
}
