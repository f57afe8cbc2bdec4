#pragma once

#include <QObject>
#include <functional>

class QTimer;

/// Counts the operations that the autosave timer must not interrupt. They may begin and end on any
/// thread; the timer is stopped and started on the thread that made this.
class AutosaveSuspension {
 public:
  /// `stop` returns whether the timer was running. Only then does `start` follow.
  AutosaveSuspension(std::function<bool()> stop, std::function<void()> start)
      : m_stop(std::move(stop)), m_start(std::move(start)) {}

  void suspend();
  void resume();

 private:
  QObject m_onTimersThread;
  std::function<bool()> m_stop;
  std::function<void()> m_start;
  int m_depth = 0;
  bool m_wasRunning = false;
};

/// Holds the autosave timer while it lives.
class CAutoSaveSuspend {
 public:
  explicit CAutoSaveSuspend(AutosaveSuspension& suspension) : m_suspension(suspension) {
    m_suspension.suspend();
  }
  ~CAutoSaveSuspend() { m_suspension.resume(); }
  CAutoSaveSuspend(const CAutoSaveSuspend&) = delete;
  CAutoSaveSuspend& operator=(const CAutoSaveSuspend&) = delete;

 private:
  AutosaveSuspension& m_suspension;
};

/// Holds a running timer of this thread while it lives. The timer may be null.
class CAutoTimerSuspend {
 public:
  explicit CAutoTimerSuspend(QTimer* timer);
  ~CAutoTimerSuspend();
  CAutoTimerSuspend(const CAutoTimerSuspend&) = delete;
  CAutoTimerSuspend& operator=(const CAutoTimerSuspend&) = delete;

 private:
  QTimer* m_stopped;
};
