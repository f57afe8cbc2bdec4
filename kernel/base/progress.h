#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "kernel/base/stopwatch.h"

/// Where a long computation reports its steps and learns that it should stop. It is called from
/// the computing thread; only the cancel flag is meant for other threads.
class CProgress {
 public:
  virtual ~CProgress() = default;

  virtual bool isCancelled() const = 0;
  virtual void setCancelled(bool cancelled) = 0;

  /// Begins a run at `first` and restarts the clock.
  virtual void setRange(int first, int last) = 0;
  /// Advances by `count`. Returns a positive number when the shown percentage rose, else 0.
  virtual int step(int count) = 0;
  /// Sets the position back to 0.
  virtual void reset() = 0;

  virtual void setText(std::string_view text) = 0;
  virtual std::string getText() const = 0;
};

/// Writes the percentage and the estimated remaining time to the diagnostics.
class CSimpleProgress : public CProgress {
 public:
  explicit CSimpleProgress(bool printEnabled = true) : m_printEnabled(printEnabled) {}

  bool isCancelled() const override { return m_cancelled; }
  void setCancelled(bool cancelled) override { m_cancelled = cancelled; }
  void setRange(int first, int last) override;
  int step(int count) override;
  void reset() override { m_position = 0; }
  void setText(std::string_view text) override { m_text = text; }
  std::string getText() const override { return m_text; }

  /// As of the last step; these two may be read from any thread.
  int percent() const { return m_percent; }
  double remainingSeconds() const { return m_remainingSeconds; }

 private:
  bool m_printEnabled;
  int m_first = 0;
  int m_last = 0;
  int m_position = 0;
  int m_nextReport = 1;
  std::string m_text;
  StopUhr m_watch{true, "", true};
  std::atomic<int> m_percent = 0;
  std::atomic<double> m_remainingSeconds = 0;
  std::atomic<bool> m_cancelled = false;
};

/// Gives a class an optional reporter, which it does not own.
class CProgressFeature {
 public:
  CProgress* progress = nullptr;

  /// Begins a run of `steps` steps.
  void startProgress(int steps) const {
    if (!progress) return;
    progress->setRange(0, steps);
    progress->reset();
  }

  /// Reports steps. False when the computation should stop.
  bool stepProgress(int count = 1) const {
    if (progress) progress->step(count);
    return !isCancelled();
  }

  bool isCancelled() const { return progress && progress->isCancelled(); }
};
