/*
 * Adds up time over laps: `stop` moves the current lap into the finished sum, and a reading adds
 * the running lap on the fly without ending it. The destructor prints the total through the same
 * operator that callers can use.
 */
#include "kernel/base/stopwatch.h"

#include <ostream>
#include <utility>

#include "kernel/base/log.h"

StopUhr::StopUhr(bool startRunning, std::string message, bool silent)
    : m_message(std::move(message)), m_silent(silent), m_running(startRunning) {}

StopUhr::~StopUhr() {
  if (!m_silent) logfile::diagnostics() << *this;
}

bool StopUhr::start() {
  if (m_running) return false;
  m_lapStart = Clock::now();
  m_running = true;
  return true;
}

bool StopUhr::stop() {
  if (!m_running) return false;
  m_finishedLaps += Clock::now() - m_lapStart;
  m_running = false;
  return true;
}

void StopUhr::restart() {
  m_finishedLaps = {};
  // `start` does nothing on a running watch, so the flag must be cleared first for the lap to
  // begin anew.
  m_running = false;
  start();
}

double StopUhr::elapsedTicks() const {
  const Clock::duration lap = m_running ? Clock::now() - m_lapStart : Clock::duration();
  return std::chrono::duration<double, std::nano>(m_finishedLaps + lap).count();
}

std::ostream& operator<<(std::ostream& stream, const StopUhr& watch) {
  if (!watch.message().empty()) stream << watch.message() << ": ";
  const double milliseconds = watch.elapsedMilliseconds();
  // 6000 ms prints as 6 seconds, 0.005 ms as 5000 ticks.
  if (milliseconds > 5000) return stream << "elapsed seconds = " << milliseconds / 1000 << '\n';
  if (milliseconds > 0.01) return stream << "elapsed milliseconds = " << milliseconds << '\n';
  return stream << "elapsed ticks=" << watch.elapsedTicks() << '\n';
}

double elapsedWallSeconds() {
  // Initialised once, before the second reading of the clock, so the first call returns nearly 0.
  static const auto first = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
}
