#pragma once

#include <QMetaObject>
#include <QObject>
#include <utility>

/// Calls `call` on the event loop's next turn, once however often it is asked before then: `posted`
/// says that a call is waiting. `posted` belongs to `receiver`, which keeps it while the call
/// waits; a call whose receiver is gone is dropped.
template <class Call>
void postOnce(QObject* receiver, bool& posted, Call call) {
  if (std::exchange(posted, true)) return;
  QMetaObject::invokeMethod(
      receiver,
      [&posted, call = std::move(call)]() mutable {
        posted = false;
        call();
      },
      Qt::QueuedConnection);
}
