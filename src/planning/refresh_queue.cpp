#include "planning/refresh_queue.h"

#include <QScopedValueRollback>
#include <utility>

namespace {

const Refreshes kRenders = Refresh::RenderAll;

}  // namespace

RefreshQueue::RefreshQueue() {
  m_frame.setSingleShot(true);
  m_frame.setInterval(kFrameMs);
  m_frame.setTimerType(Qt::PreciseTimer);
  connect(&m_frame, &QTimer::timeout, this, &RefreshQueue::flush);
}

void RefreshQueue::request(Refreshes parts) {
  if (parts.testFlag(Refresh::ClearMiddleToolbars))
    m_pending.setFlag(Refresh::MiddleToolbars, false);
  m_pending |= parts;
  // The frame starts with the first render of a burst and is not pushed back by the others: a
  // long burst is seen while it goes.
  if ((m_pending & kRenders) && !m_frame.isActive()) m_frame.start();
  if (!(m_pending & ~kRenders) || std::exchange(m_turnPosted, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_turnPosted = false;
        flushBeforeRenders();
      },
      Qt::QueuedConnection);
}

void RefreshQueue::flush() {
  m_frame.stop();
  deliver(~Refreshes());
}

void RefreshQueue::flushBeforeRenders() { deliver(~kRenders); }

void RefreshQueue::deliver(Refreshes parts) {
  if (m_flushing) return;
  {
    const QScopedValueRollback flushing(m_flushing, true);
    // Taken one after the other, so that a part which asks for a render does not cause a second.
    const Refreshes clear = Refresh::ClearMiddleToolbars;
    for (const Refreshes phase : {clear, ~(clear | kRenders), kRenders}) {
      const Refreshes stale = m_pending & phase & parts;
      m_pending &= ~stale;
      if (stale) emit due(stale);
    }
  }
  // A listener that turned the event loop may have used up the posted delivery or the frame.
  request({});
}

void RefreshQueue::subscribe(Refreshes parts, const QObject* owner, std::function<void()> refresh) {
  connect(this, &RefreshQueue::due, owner, [parts, refresh = std::move(refresh)](Refreshes stale) {
    if (stale & parts) refresh();
  });
}
