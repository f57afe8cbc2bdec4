#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <cstdio>
#include <fstream>
#include <string>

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

/// The time that the cores this process may run on were busy, and the time that the host kept them
/// from running while they had work, in seconds, as the system counts them at its clock's ticks;
/// nought where the system does not tell.
struct CoresTime {
  double busy = 0;
  double stolen = 0;
};

inline CoresTime coresTime() {
  CoresTime time;
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return time;
  std::ifstream stat("/proc/stat");
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (std::string line; std::getline(stat, line);) {
    int core = -1;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, waiting = 0, irq = 0, softIrq = 0,
                       steal = 0;
    if (std::sscanf(line.c_str(), "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &core, &user,
                    &nice, &system, &idle, &waiting, &irq, &softIrq, &steal) != 9 ||
        core < 0 || core >= CPU_SETSIZE || !CPU_ISSET(core, &allowed)) {
      continue;
    }
    time.busy += static_cast<double>(user + nice + system + irq + softIrq) / tick;
    time.stolen += static_cast<double>(steal) / tick;
  }
#endif
  return time;
}

/// Counts, an iteration, over the time that it lives:
/// - `faults`, the process's page faults that found the page in memory (most are fresh pages, each
///   zeroed by the system);
/// - its threads' switches away from their cores, those where a thread waited (`sleeps`) and those
///   where it could have gone on (`preempted`: the system gave the core to another thread, or the
///   thread gave it away);
/// - `othersMs`, the time that other programs ran on the cores that the process may use, and
///   `stolenMs`, the time that the host kept those cores from running. Both are sampled at the
///   system's clock ticks: within some tens of milliseconds an iteration of a second's work on six
///   cores, and a few below nought where none ran.
/// A figure taken while other programs shared the cores says so here.
class ProcessEvents {
 public:
  explicit ProcessEvents(benchmark::State& state)
      : m_state(state), m_start(now()), m_startCpu(processSeconds()), m_startCores(coresTime()) {}
  ~ProcessEvents() {
    const rusage end = now();
    const double cpu = processSeconds() - m_startCpu;
    const CoresTime cores = coresTime();
    const auto perIteration = [](double value) {
      return benchmark::Counter(value, benchmark::Counter::kAvgIterations);
    };
    const auto count = [&](long rusage::*field) {
      return perIteration(static_cast<double>(end.*field - m_start.*field));
    };
    m_state.counters["faults"] = count(&rusage::ru_minflt);
    m_state.counters["sleeps"] = count(&rusage::ru_nvcsw);
    m_state.counters["preempted"] = count(&rusage::ru_nivcsw);
    m_state.counters["othersMs"] = perIteration(1000 * (cores.busy - m_startCores.busy - cpu));
    m_state.counters["stolenMs"] = perIteration(1000 * (cores.stolen - m_startCores.stolen));
  }
  ProcessEvents(const ProcessEvents&) = delete;
  ProcessEvents& operator=(const ProcessEvents&) = delete;

 private:
  static rusage now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
  }

  benchmark::State& m_state;
  rusage m_start;
  double m_startCpu;
  CoresTime m_startCores;
};
