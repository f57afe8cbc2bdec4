#include <benchmark/benchmark.h>

#include "kernel/base/allocator.h"

// The benchmarks measure the program's computations with the program's allocator settings.
int main(int argc, char* argv[]) {
  tuneAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
