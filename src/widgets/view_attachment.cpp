/*
 * Keeps a widget's pointer to its view and that view's list in step, whichever goes first.
 */
#include "widgets/view_attachment.h"

#include "widgets/widget_view.h"

ViewAttachment::~ViewAttachment() { attachView(nullptr); }

void ViewAttachment::attachView(IWidgetView* view) {
  if (view == m_view) return;
  if (m_view) std::erase(m_view->attachments().m_items, this);
  m_view = view;
  if (m_view) m_view->attachments().m_items.push_back(this);
}

ViewAttachments::~ViewAttachments() {
  // Keeps a widget that outlives the view from reaching into the destroyed list.
  for (ViewAttachment* item : m_items) item->m_view = nullptr;
}
