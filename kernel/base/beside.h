#pragma once

#include <future>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>

/// Starts `job()` on a thread of its own, as `std::async` does with `std::launch::async`: its
/// future's end waits for it. Where the system can start no thread, the job waits instead and runs
/// on the thread that asks for its result (`get` or `wait`), as the loops of `parallelFor` run on
/// the threads that did start; a job whose result nobody asks for then never runs.
template <class Job>
std::future<std::invoke_result_t<Job&>> startBeside(Job job) {
  // Held apart from the first try, which could take the job with it when it fails.
  const auto held = std::make_shared<Job>(std::move(job));
  try {
    return std::async(std::launch::async, [held] { return (*held)(); });
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, [held] { return (*held)(); });
  }
}
