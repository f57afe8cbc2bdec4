#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

/// The CPU time of all the process's threads so far, system time included: time on other threads,
/// also that of a thread waiting awake for work, is time that the user's other work does not get.
inline double processSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto inSeconds = [](const timeval& time) { return time.tv_sec + time.tv_usec * 1e-6; };
  return inSeconds(usage.ru_utime) + inSeconds(usage.ru_stime);
}

/// Counts `cpuMs`, the process's CPU time an iteration, over the time that it lives.
class ProcessCpuTime {
 public:
  explicit ProcessCpuTime(benchmark::State& state) : m_state(state), m_start(processSeconds()) {}
  ~ProcessCpuTime() {
    m_state.counters["cpuMs"] =
        benchmark::Counter(1000 * (processSeconds() - m_start), benchmark::Counter::kAvgIterations);
  }
  ProcessCpuTime(const ProcessCpuTime&) = delete;
  ProcessCpuTime& operator=(const ProcessCpuTime&) = delete;

 private:
  benchmark::State& m_state;
  double m_start;
};
