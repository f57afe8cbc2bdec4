#include "views/frames/view_frame.h"

#include <QCoreApplication>
#include <QToolButton>
#include <algorithm>

#include "support/commands/command_sink.h"
#include "views/render_widget.h"

namespace {

/// Between the frame's edges and its render widget, below and on either side.
constexpr int kInset = 6;

}  // namespace

ViewFrame::ViewFrame(ViewGroup& group, const Traits& traits, QWidget* parent)
    : QFrame(parent),
      CTarveluneView(group, traits.type, *this),
      m_traits(traits),
      m_minMaxButton(new QToolButton(this)) {
  setObjectName(traits.objectName);
  setStyleSheet(QString("#%1 { %2 border-radius: 5px; }").arg(traits.objectName, traits.style));
  setMinimumSize(traits.minimumWidth, traits.minimumHeight);
  // A window of its own: the window system puts each view on the screen alone, so that a render
  // costs the composition of its own view, not of the whole main window with every other view in
  // it. Its neighbours and the window around it keep none.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setAttribute(Qt::WA_NativeWindow);

  m_minMaxButton->setObjectName("minMaxButton");
  m_minMaxButton->resize(15, 11);
  m_minMaxButton->setIconSize(m_minMaxButton->size());
  m_minMaxButton->setCursor(Qt::PointingHandCursor);
  m_minMaxButton->setStyleSheet("#minMaxButton { border:none; background:none; color:#000000 }");
  connect(m_minMaxButton, &QToolButton::clicked, this, &ViewFrame::minMaxBtnClicked);
  connect(m_minMaxButton, &QToolButton::clicked, this, &ViewFrame::minMaxButtonClicked);
  setMaximized(false);

  // The render window has its new size only then.
  connect(getRenderWidget(), &QOpenGLWidget::resized, this, [this] {
    if (!isInGroup()) return;
    updateOverlayLayout();
    updateOrientationLabels();
  });
  connect(getRenderWidget(), &CTLQVTKWidget::MouseLeave, this, [this] { notifyMouseLeave(); });
}

void ViewFrame::setMaximized(bool on) {
  setMode(on);
  m_minMaxButton->setIcon(
      QIcon(on ? ":/images/min_max_buttons/min.png" : ":/images/min_max_buttons/max.png"));
  ViewFrame::retranslate();
}

void ViewFrame::retranslate() {
  m_minMaxButton->setToolTip(
      QCoreApplication::translate(m_traits.textContext, getMode() ? "Change to display four views"
                                                                  : "Change to full screen mode"));
}

void ViewFrame::minMaxButtonClicked() {
  group().commands().executeCommand(m_traits.maximizeCommand, getMode() ? kCommandOff : kCommandOn);
}

void ViewFrame::resizeEvent(QResizeEvent*) {
  getRenderWidget()->setGeometry(kInset, m_traits.topInset, width() - 2 * kInset,
                                 height() - 2 * kInset);
  placePanels();
}

// The buttons first, for the panels to end beside them, and all for the frame's size now.
void ViewFrame::placePanels() {
  placeBottomLeft(*m_minMaxButton, rect());
  placeButtons();
  CTarveluneView::placePanels();
  fitMinimumToButtons();
}

void ViewFrame::fitMinimumToButtons() {
  // Each is placed from the bottom right corner, as far from it whatever the view's size, once it
  // is placed for the size now: a view resized while hidden has its new size before its resize.
  placeBottomLeft(*m_minMaxButton, rect());
  int fromRight = 0;
  int fromBottom = height() - m_minMaxButton->y();
  for (const QWidget* button : cornerButtons()) {
    fromRight = std::max(fromRight, reachFromRight(*button));
    fromBottom = std::max(fromBottom, height() - button->y());
  }
  const int beside = m_minMaxButton->x() + m_minMaxButton->width() + kPanelMargin;
  int least = std::max(m_traits.minimumWidth, beside + fromRight);
  int lowest = std::max(m_traits.minimumHeight, fromBottom + kPanelMargin);
  // What stands on the picture at its top keeps the room on its right, and stays above the corner
  // buttons.
  for (const QWidget* shown :
       getRenderWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (shown->isHidden()) continue;
    least = std::max(least, kInset + shown->geometry().right() + 1 + kInset);
    lowest = std::max(
        lowest, m_traits.topInset + shown->geometry().bottom() + 1 + kPanelMargin + fromBottom);
  }
  // The panels across the top show their labels whole, between the corners' buttons where they
  // reach beside them, and the view reaches below them.
  int buttonsTop = m_minMaxButton->y();
  for (const QWidget* button : cornerButtons()) {
    if (!button->isHidden()) buttonsTop = std::min(buttonsTop, button->y());
  }
  for (const QWidget* panel : shownTopPanels()) {
    const int room =
        panel->geometry().bottom() < buttonsTop ? 2 * kInset : beside + kPanelMargin + fromRight;
    least = std::max(least, room + panel->minimumSizeHint().width());
    lowest = std::max(lowest, panel->geometry().bottom() + 1 + kInset);
  }
  setMinimumSize(least, lowest);
}

// The mouse leaves often, and a view that highlighted nothing is not drawn again for it.
void ViewFrame::leaveEvent(QEvent*) {
  if (!isInGroup()) return;
  const bool cleared = clearWidgetHighlights() > 0;
  if (CTarveluneView* volumeView = group().getVolumeView(); volumeView && volumeView != this) {
    if (volumeView->clearWidgetHighlights() > 0) group().requestRender(*volumeView);
  }
  if (removeTooltipLabel() || cleared) group().requestRender(*this);
}

void ViewFrame::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

// The measuring panel moves up and down as the adopted panel above it goes and comes.
bool ViewFrame::eventFilter(QObject*, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShowToParent || type == QEvent::HideToParent ||
      type == QEvent::ParentChange) {
    placePanels();
  }
  return false;
}
