/*
 * Manages the tools and panels on a view: the grid, the measuring line with its panel, the logo,
 * and the questions of which attached object lies under the mouse. Grid, line, measuring panel and
 * logo are created on first use. Picking walks the view's attachments and asks each object widget
 * in turn. Showing, hiding or adopting a panel at the top ends in placePanels(), which fits the
 * panels between whatever else the frame shows.
 */
#include <vtkCellArray.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/base/lines.h"
#include "views/panels/logo_panel.h"
#include "views/panels/measure_panel.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "views/view_host.h"
#include "widgets/measuring/measure_line.h"
#include "widgets/measuring/ruler.h"

namespace {

constexpr int kBorder = 6;

// The first match in the order of attachment wins; null if there is none.
ObjectAttachment* firstObjectWidget(const ViewAttachments& attachments, auto test) {
  const auto widgets = attachments.all<ObjectAttachment>();
  const auto found = std::ranges::find_if(widgets, test);
  return found == widgets.end() ? nullptr : *found;
}

QCursor cursorOf(PointerShape shape) {
  if (shape == PointerShape::Turn) return QCursor(QPixmap(":/rotationCursor"), 5, 5);
  if (shape == PointerShape::Move) return Qt::SizeAllCursor;
  return shape == PointerShape::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

/// Replaces `nearest` if the contour comes nearer to the point.
void approachContour(vtkPolyData& contour, const Point3d& point, std::optional<Point3d>& nearest) {
  vtkCellArray* lines = contour.GetLines();
  // Each cell is a polyline of `count` points and so has count - 1 segments; one with fewer than
  // two points adds nothing.
  for (vtkIdType line = 0; line < lines->GetNumberOfCells(); ++line) {
    vtkIdType count;
    const vtkIdType* ids;
    lines->GetCellAtId(line, count, ids);
    for (vtkIdType i = 1; i < count; ++i) {
      const Point3d start(contour.GetPoint(ids[i - 1]));
      const Point3d end(contour.GetPoint(ids[i]));
      double t;
      const double squared = pointSegmentDistanceSquared(start, end, point, &t);
      // At equal distance the point found earlier stays.
      if (nearest && squared >= squaredDistance(*nearest, point)) continue;
      // Clamping keeps the point on the segment: a t of 1.2 would lie beyond `end` and gives `end`
      // itself.
      nearest = interpolatePoint(std::clamp(t, 0.0, 1.0), start, end);
    }
  }
}

}  // namespace

// Asking for a grid in a panorama acts like switching it off. The grid is released when off, so
// getGrid() is then null.
void CTarveluneView::setGridEnabled(bool on) {
  if (on && !isPanorama()) {
    if (!m_grid) m_grid = vtkSmartPointer<oxaWidgetGrid>::New();
    m_grid->attachView(this);
    m_grid->SetEnabled(true, false);
  } else if (m_grid) {
    m_grid->SetEnabled(false, false);
    m_grid = nullptr;
  }
}

oxaWidgetGrid* CTarveluneView::getGrid() const { return m_grid; }

void CTarveluneView::refreshGrid(bool render) {
  if (m_grid) m_grid->buildGrid();
  if (render) renderView();
}

// Unlike the grid, the line is kept when switched off and is reused the next time.
void CTarveluneView::setMeasureLineEnabled(bool on) {
  if (!m_measureLine) {
    m_measureLine = vtkSmartPointer<oxaWidgetMeasureLine>::New();
    m_measureLine->attachView(*this, *this);
  }
  m_measureLine->SetEnabled(on);
  showMeasurePanel(on);
}

bool CTarveluneView::isMeasureLineEnabled() const {
  return m_measureLine && m_measureLine->GetEnabled();
}

bool CTarveluneView::isWidgetActive() const {
  // The first test also rules out a null line, so the second may dereference it.
  return isMeasureLineEnabled() && m_measureLine->isBusy();
}

bool CTarveluneView::isMeasureLineIdle() const {
  return isMeasureLineEnabled() && m_measureLine->isUnplaced();
}

bool CTarveluneView::measureLineHandleHit() const {
  return m_measureLine && m_measureLine->pickHandle();
}

bool CTarveluneView::snapsToContours() const { return options().snapToContours; }

void CTarveluneView::showMeasuredLength(double millimetres) {
  // This has to come first: it creates the panel if need be, and the start prompt that a hidden
  // panel gets would otherwise overwrite the length.
  showMeasurePanel(true);
  m_measurePanel->showLength(QString::number(millimetres, 'f', 2));
}

ObjectAttachment* CTarveluneView::getBoxWidget(const oxaPolyData* object) {
  return firstObjectWidget(m_attachments, [&](auto* w) { return w->shownObject() == object; });
}

ObjectAttachment* CTarveluneView::getActiveBoxWidget() {
  return firstObjectWidget(m_attachments, &ObjectAttachment::isDragging);
}

oxaPolyData* CTarveluneView::getHoveredActiveObject() {
  const auto* widget = firstObjectWidget(m_attachments, &ObjectAttachment::isActiveAndHovered);
  return widget ? widget->shownObject() : nullptr;
}

// Yields a point on a contour, not an object. Only contours that pickSlice() hits compete, and
// `nearest` carries the best one from widget to widget; empty if none is hit.
std::optional<Point3d> CTarveluneView::findNearestObject(const Point3d& point) {
  std::optional<Point3d> nearest;
  for (ObjectAttachment* widget : m_attachments.all<ObjectAttachment>()) {
    vtkPolyData* contour = widget->sliceContour();
    if (contour && widget->pickSlice()) approachContour(*contour, point, nearest);
  }
  return nearest;
}

// The first hit is returned, not the nearest. `only` restricts the search by object, so another
// widget showing the same object counts too.
std::optional<Point3d> CTarveluneView::pickMeshSliceAtMouse(const ObjectAttachment* only) {
  for (ObjectAttachment* widget : m_attachments.all<ObjectAttachment>()) {
    if (only && widget->shownObject() != only->shownObject()) continue;
    if (const auto point = widget->pickSlice()) return point;
  }
  return std::nullopt;
}

vtkPolyData* CTarveluneView::pickDesignVolume() {
  auto* widget = firstObjectWidget(m_attachments, [](ObjectAttachment* w) {
    // The name is tested first, so that picking is tried only on matching objects.
    return getObjectUserDataName(w->shownObject()).starts_with("DesignVolume-") && w->pickSlice();
  });
  return widget ? widget->sliceContour() : nullptr;
}

void CTarveluneView::addHitCandidate(ObjectAttachment& widget, double distance) {
  m_widget->addHitCandidate(widget, distance);
}

void CTarveluneView::dropHitCandidate(ObjectAttachment& widget) {
  m_widget->dropHitCandidate(widget);
}

// Only the widget that set the shape last may bring back the arrow. If A sets a hand and B then
// sets a move cursor, A's later arrow is ignored and B's is obeyed.
void CTarveluneView::setPointerShape(PointerShape shape, const ViewAttachment* widget) {
  if (shape == PointerShape::Arrow && widget != m_pointerOwner) return;
  m_pointerOwner = widget;
  m_widget->setCursor(cursorOf(shape));
}

bool CTarveluneView::updateWidgetPlacement() {
  // count_if() rather than any_of(), which would stop at the first true and leave the remaining
  // attachments without their update.
  return std::ranges::count_if(m_attachments.all(), &ViewAttachment::updatePlacement) > 0;
}

int CTarveluneView::clearWidgetHighlights() {
  return std::ranges::count_if(m_attachments.all(), &ViewAttachment::clearHighlight);
}

void CTarveluneView::showMeasurePanel(bool on) {
  if (!m_measurePanel) m_measurePanel = new DlgMeasure(m_group->commands(), &m_frame);
  // Only a panel that was hidden starts with the prompt; one that is already open keeps its
  // length.
  if (on && m_measurePanel->isHidden()) {
    emit m_group->measurePanelShown();
    m_measurePanel->showStartPrompt();
  }
  m_measurePanel->setVisible(on);
  placePanels();
}

void CTarveluneView::showLogoPanel(bool on) {
  if (!m_logoPanel) {
    if (!on) return;
    m_logoPanel = new DlgLogo(m_group->host().logoPixmap(), &m_frame);
    m_logoPanel->setModal(false);
  }
  if (on) {
    emit m_group->logoPanelShown();
    // Read at each showing, so that the panel takes the background the renderer has now.
    const double* color = m_renderer->GetBackground();
    m_logoPanel->attachTo(*this, QColor::fromRgbF(color[0], color[1], color[2]));
  }
  m_logoPanel->setVisible(on);
}

void CTarveluneView::adoptTopPanel(QWidget& panel) {
  // A dialog may have the frame as its parent and still be a window. setParent() resets the window
  // flags, which makes it a plain child, and Qt hides the widget in doing so.
  if (panel.parentWidget() != &m_frame || panel.isWindow()) panel.setParent(&m_frame);
  m_topPanel = &panel;
  panel.installEventFilter(&m_frame);
  placePanels();
}

std::vector<const QWidget*> CTarveluneView::shownTopPanels() const {
  std::vector<const QWidget*> shown;
  // The adopted panel may have been given another parent since; it counts only while this frame
  // holds it.
  if (m_topPanel && m_topPanel->parentWidget() == &m_frame && !m_topPanel->isHidden())
    shown.push_back(m_topPanel.data());
  if (m_measurePanel && !m_measurePanel->isHidden()) shown.push_back(m_measurePanel);
  return shown;
}

void CTarveluneView::placePanels() {
  QWidget* const panels[] = {
      m_topPanel && m_topPanel->parentWidget() == &m_frame ? m_topPanel.data() : nullptr,
      m_measurePanel};
  // What else the frame shows over the picture stays in its corners, and the buttons on the
  // picture at its top stay above the panels.
  std::vector<QRect> corners;
  for (const QWidget* shown :
       m_frame.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (shown != m_widget && !shown->isHidden() && shown != panels[0] && shown != panels[1])
      corners.push_back(shown->geometry());
  }
  int top = kBorder;
  for (const QWidget* shown :
       m_widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Geometry is relative to the picture, so the picture's own y is added: at y 0, a button whose
    // last row is 29 puts the panels at 30.
    if (!shown->isHidden()) top = std::max(top, m_widget->y() + shown->geometry().bottom() + 1);
  }
  for (QWidget* panel : panels) {
    if (!panel) continue;
    int left = kBorder, right = m_frame.width() - kBorder;
    for (const QRect& corner : corners) {
      // A corner widget wholly above or below this panel's strip does not narrow it.
      if (corner.top() >= top + panel->height() || corner.bottom() < top) continue;
      // On the side of the edge that it is nearer.
      if (corner.left() < m_frame.width() - 1 - corner.right()) {
        // In a frame 800 wide a corner widget from 0 to 49 passes the test (0 < 750) and moves
        // `left` to 50 plus the margin. One from 740 to 799 fails it (740 < 0) and moves `right`
        // to 740 less the margin.
        left = std::max(left, corner.right() + 1 + kPanelMargin);
      } else {
        right = std::min(right, corner.left() - kPanelMargin);
      }
    }
    // If the corners leave no room the width becomes 0 rather than negative.
    panel->setGeometry(left, top, std::max(0, right - left), panel->height());
    // A hidden panel is placed as well but takes up no height, so the next one gets the same top.
    if (!panel->isHidden()) top += panel->height();
  }
  if (m_logoPanel) m_logoPanel->placePanelBottomLeft();
}
