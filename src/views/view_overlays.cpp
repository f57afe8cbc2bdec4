/*
 * Draws what lies over a view's picture: the hover label, the status line, orientation labels, the
 * distance legend and the mouse pad. All of these live in one Overlays object, so createOverlays()
 * has to run before the methods that reach for it. Hover labels go through placeTooltip(), which
 * remembers the last text, position and kind; that memory settles which of several callers
 * answering one mouse move is heard, and which may take the label away. prepareRender() and
 * updateOverlayLayout() refresh what depends on the planes and on the size of the picture.
 */
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

#include <QWidget>

#include "views/overlays/distance_legend.h"
#include "views/overlays/grey_value_tooltip.h"
#include "views/overlays/mouse_pad.h"
#include "views/overlays/orientation_labels.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "views/view_host.h"
#include "widgets/image/image_viewer.h"

namespace {

constexpr char kTooltipKey[] = "Tooltip";

// What placeTooltip() was last given, even if the caption came out empty. Hiding compares the
// text, placing compares position and kind.
struct Tooltip {
  QString text;
  QPoint position;
  int kind = -1;
};

// With texts shown, "Bone" and 812.5 give "Bone 812.50". With texts switched off a text suppresses
// its value too and the caption is empty, while a value without a text is still shown.
QString tooltipCaption(const QString& text, std::optional<double> value, bool textsShown) {
  const QString number = value ? QString::number(*value, 'f', 2) : QString();
  if (text.isEmpty()) return number;
  if (!textsShown) return {};
  return value ? text + ' ' + number : text;
}

}  // namespace

// In the order in which they are drawn.
struct CTarveluneView::Overlays {
  explicit Overlays(vtkRenderer& renderer)
      : mousePad(renderer), orientation(renderer), legend(renderer), labels(renderer) {}

  MousePad mousePad;
  OrientationLabels orientation;
  DistanceLegend legend;
  ViewLabelSet labels;
  vtkSmartPointer<vtkTextActor> status;
  Tooltip lastTooltip;
};

// Deleting needs the complete type, which is defined in this file.
void CTarveluneView::OverlaysDeleter::operator()(Overlays* overlays) const { delete overlays; }

void CTarveluneView::createOverlays() { m_overlays.reset(new Overlays(*m_renderer)); }

void CTarveluneView::setTextLabel(const Point3d& position, const std::string& key,
                                  const QString& text) {
  m_overlays->labels.setLabel(position, key, text);
}

bool CTarveluneView::removeTooltipLabel() { return m_overlays->labels.removeLabel(kTooltipKey); }

// True only if a hide took effect. Hiding needs the text last given: a caller whose tooltip has
// been replaced gets false and leaves the newer label alone. With `keepLabel` the label stays but
// its text is forgotten, so hiding it twice returns false the second time.
bool CTarveluneView::showTooltip(int kind, bool show, const QString& text, int x, int y,
                                 std::optional<double> value, bool keepLabel) {
  Tooltip& last = m_overlays->lastTooltip;
  if (!show) {
    if (text.isEmpty() || text != last.text) return false;
    if (!keepLabel) removeTooltipLabel();
    last.text.clear();
    return true;
  }
  placeTooltip(kind, text, x, y, value, std::nullopt);
  return false;
}

void CTarveluneView::showTooltipBeside(int kind, const QString& text, int x, int y,
                                       const DisplayBox& clearOf, std::optional<double> value) {
  placeTooltip(kind, text, x, y, value, clearOf);
}

void CTarveluneView::placeTooltip(int kind, const QString& text, int x, int y,
                                  std::optional<double> value,
                                  const std::optional<DisplayBox>& clearOf) {
  Tooltip& last = m_overlays->lastTooltip;
  const ViewOptions now = options();
  if (!now.useUnicodeTooltips) return;

  const bool sameMove = last.position == QPoint(x, y) && !last.text.isEmpty();
  // A tooth button or a spline point takes the click over the object beneath it, so its hint says
  // what the click does: the object's name may not replace it.
  if (kind == 2 && last.kind == 6 && sameMove) return;
  const QString caption = tooltipCaption(text, value, now.showToolTips);
  // Two widgets answer the same move of the mouse: the silent one must not wipe out the other.
  const bool answersSameMove = kind == 3 && last.kind == 2 && last.position == QPoint(x, y);
  // If kind 2 has just labelled (120, 80) and kind 3 comes with an empty caption for the same
  // pixel, the label stays. At another pixel the empty caption is passed on.
  if (!caption.isEmpty() || !answersSameMove) {
    m_overlays->labels.setFontSize(labelFontSize(m_frame.window()));
    const std::vector<DisplayBox> covered = coveredPicture();
    if (clearOf) {
      m_overlays->labels.setLabelBeside(*clearOf, y, kTooltipKey, caption, covered);
    } else {
      m_overlays->labels.setLabelAtPixel(x, y, kTooltipKey, caption, covered);
    }
  }
  // Written last, because the tests above need the values of the previous call.
  last = {text, {x, y}, kind};
}

// Qt counts device-independent pixels from the top, the labels need device pixels from the bottom:
// y is flipped and both are scaled.
std::vector<DisplayBox> CTarveluneView::coveredPicture() const {
  std::vector<DisplayBox> covered;
  const double ratio = m_widget->devicePixelRatioF();
  const int height = m_widget->height();
  const auto add = [&](const QRect& inWidget) {
    const QRect part = inWidget.intersected(m_widget->rect());
    if (part.isEmpty()) return;
    DisplayBox box;
    // right() and bottom() of a QRect name the last pixel inside, hence the ones. With height 400
    // and ratio 2, a 50 by 30 button at (10, 20) gives x 20 to 120 and y 700 to 760.
    box.include({part.left() * ratio, (height - part.bottom() - 1) * ratio});
    box.include({(part.right() + 1) * ratio, (height - part.top()) * ratio});
    covered.push_back(box);
  };
  for (const QWidget* over :
       m_frame.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // isHidden() rather than isVisible(), which is also false while a parent is not shown.
    if (over != m_widget && !over->isHidden()) add(over->geometry().translated(-m_widget->pos()));
  }
  for (const QWidget* on :
       m_widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!on->isHidden()) add(on->geometry());
  }
  return covered;
}

void CTarveluneView::showStatusText(const QString& text, const std::array<double, 3>& color) {
  auto& status = m_overlays->status;
  if (!status) {
    status = vtkSmartPointer<vtkTextActor>::New();
    status->PickableOff();
    m_renderer->AddViewProp(status);
  }
  status->GetTextProperty()->SetColor(color[0], color[1], color[2]);
  status->GetTextProperty()->SetFontSize(options().statusFontSize);
  status->GetTextProperty()->BoldOn();
  status->GetTextProperty()->SetVerticalJustificationToTop();
  // The renderer's y runs upwards, so the top margin depends on the height: 600 pixels give 594.
  // updateOverlayLayout() repeats this for a new size.
  status->SetPosition(10, m_renderer->GetSize()[1] - 6);
  status->SetInput(text.toUtf8().constData());
  renderView();
}

vtkActor2D* CTarveluneView::getStatusTextActor() const { return m_overlays->status; }

void CTarveluneView::prepareRender() {
  // Pending wheel steps are taken first, so that the labels are placed for the planes as they will
  // be drawn.
  if (m_group) m_group->moveScrolledSlices();
  placeOrientationLabels();
}

void CTarveluneView::placeOrientationLabels() {
  const ViewedCase viewed = m_group ? m_group->host().viewedCase() : ViewedCase();
  if (options().showOrientation && (viewed.hasVolume || viewed.hasCurrentObject)) {
    m_overlays->orientation.show(m_type, *m_viewer);
  } else {
    m_overlays->orientation.hide();
  }
}

void CTarveluneView::updateOrientationLabels(bool render) {
  if (isVolumeView()) return;
  updateSliceLines();
  if (render) renderView();
}

DistanceLegend& CTarveluneView::distanceLegend() { return m_overlays->legend; }

void CTarveluneView::buildMousePad() {
  m_overlays->mousePad.build(mousePadWidth(), m_widget->devicePixelRatioF());
}

// Switching off hides just the ticks. The pad stays built, and updateOverlayLayout() goes on
// rebuilding it.
void CTarveluneView::setMousePadVisible(bool on) {
  if (on && !isVolumeView() && !options().daemon) {
    buildMousePad();
  } else {
    m_overlays->mousePad.hideTicks();
  }
}

void CTarveluneView::updateOverlayLayout() {
  // A band without its ticks has to follow the edge too.
  if (m_overlays->mousePad.isBuilt()) buildMousePad();
  // After the rebuild, so that hiding the ticks has the last word.
  setMousePadVisible(options().showMousePad);
  if (m_overlays->status) m_overlays->status->SetPosition(10, m_renderer->GetSize()[1] - 6);
  placePanels();
}

void CTarveluneView::setMouseHoverObserver(
    std::shared_ptr<zarn::IViewerMouseHoverObserver> observer) {
  m_hoverObserver = std::move(observer);
}

void CTarveluneView::setGreyValueTooltipEnabled(bool on) {
  if (m_hoverObserver) m_hoverObserver->setEnabled(on);
}

void CTarveluneView::notifyMouseLeave() {
  if (m_hoverObserver) m_hoverObserver->hideToolTip();
}
