#include "bench/planning/one_core_process.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace bench {
namespace {

constexpr char kOnOneCore[] = "TL_BENCH_ON_ONE_CORE";

struct Run {
  double seconds = 0;
  double iterations = 0;
};

double secondsOf(const nlohmann::json& row) {
  const std::string unit = row.value("time_unit", "ns");
  const double scale = unit == "s" ? 1 : unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : 1e-9;
  return row.at("real_time").get<double>() * scale;
}

/// The first row of the run's output that names the benchmark, which skipped rows lack.
std::optional<Run> readRun(const std::filesystem::path& output, std::string& reason) {
  std::ifstream file(output);
  const nlohmann::json report = nlohmann::json::parse(file, nullptr, false);
  if (report.is_discarded() || !report.contains("benchmarks")) {
    reason = "the run on one core wrote no result";
    return std::nullopt;
  }
  for (const nlohmann::json& row : report["benchmarks"]) {
    if (row.contains("error_message")) {
      reason = row["error_message"].get<std::string>();
      return std::nullopt;
    }
    if (row.contains("real_time")) return Run{secondsOf(row), row.value("iterations", 0.0)};
  }
  reason = "the run on one core measured nothing";
  return std::nullopt;
}

}  // namespace

bool startedOnOneCore() { return std::getenv(kOnOneCore) != nullptr; }

void runOnOneCore(benchmark::State& state, const std::string& name) {
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof(allowed), &allowed);
  int core = 0;
  while (core < CPU_SETSIZE && !CPU_ISSET(core, &allowed)) ++core;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);

  const test::ScratchFolder scratch;
  const std::filesystem::path output = scratch / "run.json";
  std::vector<std::string> arguments{"/proc/self/exe", "--benchmark_filter=^" + name + "(/|$)",
                                     "--benchmark_out=" + output.string(),
                                     "--benchmark_out_format=json"};
  std::vector<std::string> variables{std::string(kOnOneCore) + "=1"};
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argv = pointers(arguments), envp = pointers(variables);

  // Its own table goes nowhere: the figure is this benchmark's row.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // A new process takes the affinity of the thread that starts it.
  sched_setaffinity(0, sizeof(one), &one);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  sched_setaffinity(0, sizeof(allowed), &allowed);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    state.SkipWithError("the run on one core failed");
    return;
  }
  std::string reason;
  const std::optional<Run> run = readRun(output, reason);
  if (!run) {
    state.SkipWithError(reason.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(run->seconds);
  state.counters["core"] = core;
  state.counters["itsIterations"] = run->iterations;
}

}  // namespace bench
