/*
 * Keeps the box widgets of one object and passes calls on to them. The set holds a counted
 * reference to each widget, so clear() detaches them before letting go, as others may still hold
 * one. Look-ups go through the list in the order of making and give the first match.
 */
#include "widgets/objects/widget_set.h"

#include "widgets/objects/box_widget.h"
#include "widgets/widget_view.h"

oxaWidgetSet::oxaWidgetSet(oxaPolyData& object) : m_object(object) {}

oxaWidgetSet::~oxaWidgetSet() { clear(); }

oxaBoxWidget& oxaWidgetSet::addWidget(IWidgetView& view, IWidgetHost& host) {
  // Asking again for the same view gives the widget it has, which keeps to one widget for each
  // view.
  if (oxaBoxWidget* known = findBoxWidget(view)) return *known;
  auto* widget = new oxaBoxWidget(view, m_object, host);
  widget->InitializeObjectBase();
  // Take() adopts the reference that `new` made; an ordinary smart pointer would add a second one
  // and the widget would never be freed.
  return *m_widgets.emplace_back(vtkSmartPointer<oxaBoxWidget>::Take(widget));
}

void oxaWidgetSet::clear() {
  // The list is emptied first, so whatever detach() sets off finds an empty set, while the
  // exchanged list keeps the widgets alive until the loop ends.
  for (const auto& widget : std::exchange(m_widgets, {})) widget->detach();
}

std::vector<oxaBoxWidget*> oxaWidgetSet::all() const {
  return {m_widgets.begin(), m_widgets.end()};
}

oxaBoxWidget* oxaWidgetSet::findBoxWidget(const IWidgetView& view) const {
  const auto found = std::ranges::find(m_widgets, &view, [](auto& w) { return w->view(); });
  return found == m_widgets.end() ? nullptr : found->Get();
}

oxaBoxWidget* oxaWidgetSet::findBoxWidget(ViewType type) const {
  const auto found = std::ranges::find(m_widgets, type, [](auto& w) { return w->getViewType(); });
  return found == m_widgets.end() ? nullptr : found->Get();
}

void oxaWidgetSet::SetEnabled(bool on) {
  for (const auto& widget : m_widgets) widget->SetEnabled(on);
}

void oxaWidgetSet::showInViews() {
  for (const auto& widget : m_widgets) widget->showInView();
}

bool oxaWidgetSet::hasContourInOtherView(ViewType type) const {
  return std::ranges::any_of(m_widgets, [&](const auto& widget) {
    return widget->getViewType() != type && widget->hasAnyContour();
  });
}

int oxaWidgetSet::syncAbutmentWidgets(const oxaBoxWidget& source, bool update) {
  int count = 0;
  // A render may remove widgets: go through a copy.
  for (const vtkSmartPointer<oxaBoxWidget>& widget : std::vector(m_widgets)) {
    if (widget == &source || !widget->companion() || !widget->view() || !widget->isShown()) {
      continue;
    }
    ++count;
    // The widgets read the implant's sizes at each render.
    if (update) widget->view()->requestRender();
  }
  // The same widgets are counted whether or not they were asked to render.
  return count;
}
