/*
 * Admits one pass at a time: `take` claims the slot, `shown` frees it.
 */
#include "planning/alignment/pass_pacer.h"

#include <algorithm>

bool PassPacer::take(Clock::time_point now) {
  if (m_waiting || now.time_since_epoch().count() < m_nextAt) {
    ++m_skipped;
    return false;
  }
  m_waiting = true;
  return true;
}

void PassPacer::shown(Clock::time_point now, Clock::duration lastDraw) {
  // A 100 ms draw means waiting 400 ms, a 5 ms one 40 ms.
  const Clock::duration wait = std::max<Clock::duration>(kInterval, kDrawShare * lastDraw);
  m_nextAt = (now + wait).time_since_epoch().count();
  ++m_shown;
  // Cleared last, so that `take` cannot pair a free slot with the old `m_nextAt`.
  m_waiting = false;
}
