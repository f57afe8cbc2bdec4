/*
 * Works out the looks of three strips, one in the view grid and two below it, from the case mode,
 * the maximised view, the collapse flags and whether the middle one is needed. Clicks, new
 * content, refreshes and changes of the maximised view alter this state and end in arrange(),
 * which sets all three looks together. Both middle strips share one collapse flag, so the choice
 * holds when a view is maximised or restored.
 */
#include "mainwindow/bars/toolbar_strips.h"

#include <algorithm>

#include "guide/stent.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/view_grid.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/gui/auto_update_disabler.h"

namespace {

using enum oxaGuiCommand;

// They have something to show in the middle toolbar without an active object.
constexpr oxaGuiCommand kStepsWithPanel[] = {
    Occlusion, NerveDetection, NerveLeftDetection, NerveRightDetection, Implants,
    PRWaxup,   PRCommon,       VolumeEdit,         PlusButton,          StentDesign};

}  // namespace

ToolbarStrips::ToolbarStrips(CTarveluneDoc& doc, ViewGrid& grid)
    : m_doc(doc),
      m_grid(grid),
      m_middle(new ToolbarStrip("middleToolbar", nullptr)),
      m_middleMaximized(new ToolbarStrip("middleToolbarMaximized", grid.parentWidget())),
      m_bottom(new ToolbarStrip("bottomToolbar", grid.parentWidget())) {
  grid.setMiddleBar(*m_middle);
  for (const ToolbarStrip* strip : {m_middle, m_middleMaximized, m_bottom}) {
    // On a middle strip the collapse button toggles the middle flag and the restore button the
    // bottom one; for the bottom strip the two are swapped.
    auto own = &ToolbarStrips::min_max_toolbar_m, neighbour = &ToolbarStrips::min_max_toolbar_u;
    if (strip == m_bottom) std::swap(own, neighbour);
    connect(strip, &ToolbarStrip::collapseClicked, this, own);
    connect(strip, &ToolbarStrip::restoreNeighbourClicked, this, neighbour);
    connect(strip, &ToolbarStrip::contentChanged, this, &ToolbarStrips::arrange);
  }
  connect(&grid, &ViewGrid::maximizedViewChanged, this, [this] {
    // Assumed needed for now; the refresh requested below checks it and hides the strip if nothing
    // calls for it.
    m_middleShown = true;
    arrange();
    m_doc.ui().request(Refresh::MiddleToolbars);
  });
  doc.ui().subscribe(Refresh::MiddleToolbars, this, [this] { updateMiddleToolbars(); });
  doc.ui().subscribe(Refresh::BottomToolbar, this, [this] { arrange(); });
}

ToolbarStrip& ToolbarStrips::middleInUse() const {
  return m_grid.isAnyViewMaximized() ? *m_middleMaximized : *m_middle;
}

bool ToolbarStrips::isMiddleToolbarNeeded() const {
  // The progress of a template's computation is shown there.
  const oxaStent* stent = m_doc.templateWorkflow().findStent();
  // Any one of these is enough: an active object, a stent being computed, or a step from the list
  // above.
  return m_doc.selection().getActiveObject() || (stent && stent->currentKind == ComputeStent) ||
         std::ranges::count(kStepsWithPanel, m_doc.stepBar().getActiveCommand()) > 0;
}

void ToolbarStrips::updateGuiForState() {
  m_middleShown = isMiddleToolbarNeeded();
  arrange();
}

// A strip left open after its step or object went would stand empty under the views.
void ToolbarStrips::updateMiddleToolbars() {
  // Arranges only on a change of need, whereas updateGuiForState() does so each time.
  if (m_middleShown != isMiddleToolbarNeeded()) updateGuiForState();
}

void ToolbarStrips::min_max_toolbar_m() {
  const CAutoUpdateDisabler paintOnce(m_grid.window());
  m_middleToolbarsMinimized = !m_middleToolbarsMinimized;
  arrange();
}

void ToolbarStrips::min_max_toolbar_u() {
  const CAutoUpdateDisabler paintOnce(m_grid.window());
  m_bottomToolbarMinimized = !m_bottomToolbarMinimized;
  arrange();
}

void ToolbarStrips::arrange() {
  const bool hasCase = m_doc.session().activeMode() != kViewingMode;
  const bool maximized = m_grid.isAnyViewMaximized();
  const bool middleDown = m_middleToolbarsMinimized, bottomDown = m_bottomToolbarMinimized;
  // Below a maximised view the two are neighbours, and one that is open stands in for the other.
  const bool neighbours = maximized && m_middleMaximized->hasContent() && m_bottom->hasContent();
  // Example: with both filled below a maximised view, bottom collapsed and middle open, the bottom
  // strip is hidden and the middle one gets the restore button. With both collapsed neither is
  // alone, and both stay as thin lines.
  const bool middleAlone = neighbours && bottomDown && !middleDown;
  const bool bottomAlone = neighbours && middleDown && !bottomDown;

  // While a view is maximised this strip is hidden, and its collapsed state is still kept up to
  // date for the return.
  m_middle->setLook({.shown = hasCase && !maximized && m_middleShown, .collapsed = middleDown});
  m_middleMaximized->setLook({.shown = hasCase && maximized && !bottomAlone,
                              .collapsed = middleDown,
                              .restoresNeighbour = middleAlone,
                              .touchesNeighbour = neighbours && !bottomDown});
  m_bottom->setLook({.shown = hasCase && !middleAlone,
                     .collapsed = bottomDown,
                     .restoresNeighbour = bottomAlone});
}
