#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

/// A stopwatch that sums its laps. Unless silent, it writes itself to the diagnostics when it goes.
class StopUhr {
 public:
  explicit StopUhr(bool startRunning = true, std::string message = {}, bool silent = false);
  /// A message alone would be taken for `startRunning`; that is `iTorv::CBenchmark`.
  explicit StopUhr(const char*) = delete;
  ~StopUhr();
  StopUhr(const StopUhr&) = delete;
  StopUhr& operator=(const StopUhr&) = delete;

  /// Starts or resumes; false when it was running.
  bool start();
  /// Pauses; false when it was not running.
  bool stop();
  /// Runs from zero.
  void restart();

  /// The finished laps and the current one. A tick is a nanosecond.
  double elapsedTicks() const;
  double elapsedMilliseconds() const { return elapsedTicks() / 1e6; }

  const std::string& message() const { return m_message; }

 private:
  using Clock = std::chrono::steady_clock;

  std::string m_message;
  bool m_silent;
  bool m_running;
  Clock::time_point m_lapStart = Clock::now();
  Clock::duration m_finishedLaps{};
};

/// One line with the message and the time in a unit that suits it.
std::ostream& operator<<(std::ostream& stream, const StopUhr& watch);

namespace iTorv {

/// Reports the time that its scope took.
class CBenchmark : public StopUhr {
 public:
  explicit CBenchmark(std::string message) : StopUhr(true, std::move(message)) {}
};

}  // namespace iTorv

/// Seconds since the first call.
double elapsedWallSeconds();
