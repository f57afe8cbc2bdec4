#pragma once

#include <atomic>
#include <chrono>

/// Which of a fit's passes the window shows as they come from the fit's thread. Each shown pass
/// moves the object and draws the views anew, and a 3-D view of a large CT drawn in software takes
/// the cores that the fit needs: a window that drew every pass as it came would slow the fit many
/// times over. So one pass waits to be shown at a time, and the next only after the window has
/// been left for `kDrawShare` times as long as its last drawing of the 3-D view took, and no
/// sooner than `kInterval`, as fast as the eye follows.
class PassPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::milliseconds(40);
  static constexpr int kDrawShare = 4;

  /// On the fit's thread, as a pass ends at `now`: whether to show it. If so, it waits to be shown
  /// until `shown`.
  bool take(Clock::time_point now);
  /// On the window's thread: the waiting pass is shown at `now`, and the 3-D view last took
  /// `lastDraw` to draw.
  void shown(Clock::time_point now, Clock::duration lastDraw);
  /// Shown passes and those that waited for the one before or for the window's time.
  int shownCount() const { return m_shown; }
  int skippedCount() const { return m_skipped; }

 private:
  std::atomic<bool> m_waiting = false;
  std::atomic<Clock::rep> m_nextAt = 0;
  std::atomic<int> m_shown = 0;
  std::atomic<int> m_skipped = 0;
};
