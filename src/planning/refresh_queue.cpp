#include "planning/refresh_queue.h"

#include <QScopedValueRollback>
#include <utility>

void RefreshQueue::request(Refreshes parts) {
  if (parts.testFlag(Refresh::ClearMiddleToolbars))
    m_pending.setFlag(Refresh::MiddleToolbars, false);
  m_pending |= parts;
  if (!m_pending || std::exchange(m_flushPosted, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_flushPosted = false;
        flush();
      },
      Qt::QueuedConnection);
}

void RefreshQueue::flush() {
  if (m_flushing) return;
  const QScopedValueRollback flushing(m_flushing, true);

  // Taken one after the other, so that a part which asks for a render does not cause a second one.
  const Refreshes clear = Refresh::ClearMiddleToolbars, render = Refresh::RenderAll;
  for (const Refreshes phase : {clear, ~(clear | render), render}) {
    const Refreshes parts = m_pending & phase;
    m_pending &= ~phase;
    if (parts) emit due(parts);
  }
  // A listener that turned the event loop may have used up the posted flush.
  request({});
}

void RefreshQueue::subscribe(Refreshes parts, const QObject* owner, std::function<void()> refresh) {
  connect(this, &RefreshQueue::due, owner, [parts, refresh = std::move(refresh)](Refreshes stale) {
    if (stale & parts) refresh();
  });
}
