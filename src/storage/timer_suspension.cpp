/*
 * Both calls do their counting on the thread of m_onTimersThread, at once or queued, so the depth
 * needs no lock and nested operations stop and restart the timer once.
 */
#include "storage/timer_suspension.h"

#include <QTimer>

void AutosaveSuspension::suspend() {
  QMetaObject::invokeMethod(&m_onTimersThread, [this] {
    if (m_depth++ == 0) m_wasRunning = m_stop();
  });
}

void AutosaveSuspension::resume() {
  QMetaObject::invokeMethod(&m_onTimersThread, [this] {
    if (--m_depth == 0 && m_wasRunning) m_start();
  });
}

CAutoTimerSuspend::CAutoTimerSuspend(QTimer* timer)
    : m_stopped(timer && timer->isActive() ? timer : nullptr) {
  if (m_stopped) m_stopped->stop();
}

CAutoTimerSuspend::~CAutoTimerSuspend() {
  if (m_stopped) m_stopped->start();
}
