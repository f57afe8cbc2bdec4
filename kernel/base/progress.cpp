/*
 * Turns steps into a percentage and a remaining time, and logs them only when the percentage has
 * passed the next one due.
 */
#include "kernel/base/progress.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/log.h"

void CSimpleProgress::setRange(int first, int last) {
  m_first = m_position = first;
  m_last = last;
  m_nextReport = 1;
  m_watch.restart();
}

int CSimpleProgress::step(int count) {
  m_position += count;
  const double share = 100.0 * (m_position - m_first) / std::max(1, m_last - m_first);
  const int percent = static_cast<int>(std::clamp(share, 0.0, 100.0));
  const double seconds = m_watch.elapsedMilliseconds() / 1000;
  // Assumes a steady pace: 30 s at 25 % leave 30 * 75 / 25 = 90 s. Below 1 % it divides by 1.
  const double remaining = std::ceil(seconds * (100 - percent) / std::max(1, percent));
  // Stored before the early return, so that readers see each step, reported or not.
  m_percent = percent;
  m_remainingSeconds = remaining;
  if (percent <= m_nextReport) return 0;
  if (m_printEnabled) {
    logfile::diagnostics() << m_text << (m_text.empty() ? "" : " ") << m_nextReport
                           << "% done, finish in " << static_cast<int>(remaining)
                           << " seconds.   \n";
  }
  m_nextReport = percent + 1;
  return percent;
}
