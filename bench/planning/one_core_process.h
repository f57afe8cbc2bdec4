#pragma once

#include <benchmark/benchmark.h>

#include <string>

// A benchmark held to one core must be held there before it starts a thread: VTK's and the
// program's pools start their workers early and would otherwise keep the cores they were given.
namespace bench {

/// Whether this process was started by `runOnOneCore`, held to one core from its start.
bool startedOnOneCore();

/// Runs the benchmark `name` of this program in a process of its own, held to the first core that
/// this one may use from its start, and reports that run's time per iteration as this iteration's
/// own (the benchmark uses manual time), with its iterations and the core as counters. Skips the
/// benchmark with the reason where the run fails.
void runOnOneCore(benchmark::State& state, const std::string& name);

}  // namespace bench
