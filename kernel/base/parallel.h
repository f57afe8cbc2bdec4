#pragma once

#include <functional>

/// Calls `body(begin, end)` for the blocks [0, grain), [grain, 2 grain) ... of [0, count), on all
/// cores, and returns when all are done. The blocks do not depend on the machine, so results that
/// are kept by block (`begin / grain`) repeat.
///
/// A single block, or a loop inside another one, runs on the calling thread. After an exception no
/// further block starts, and the first one is thrown again here.
void parallelForBlocks(int count, int grain, const std::function<void(int begin, int end)>& body);

/// The cores that a loop runs on: those the process may use, which `taskset` can narrow.
int parallelCores();

/// Calls `body(i)` for every i in [0, count), `grain` at a time. Starting threads costs tens of
/// microseconds: the default suits cheap bodies; pass 1 for a few heavy jobs.
template <class Body>
void parallelFor(int count, Body&& body, int grain = 1024) {
  parallelForBlocks(count, grain, [&body](int begin, int end) {
    for (int i = begin; i < end; ++i) body(i);
  });
}
