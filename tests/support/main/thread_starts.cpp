#include "tests/support/thread_starts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> refusing = false;
std::atomic<bool> offOwnerOnly = false;
std::atomic<pthread_t> owner{};
std::atomic<int> refusals = 0;
std::atomic<int> allowance = 0;

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// Every thread of the process starts here, the standard library's too: this one stands before the
// C library's, which it calls while starts are not refused.
extern "C" int pthread_create(pthread_t* __restrict thread,
                              const pthread_attr_t* __restrict attributes, void* (*start)(void*),
                              void* __restrict argument) noexcept {
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (refusing.load() && !(offOwnerOnly.load() && pthread_equal(pthread_self(), owner.load())) &&
      allowance.fetch_sub(1) <= 0) {
    ++refusals;
    return EAGAIN;
  }
  return next(thread, attributes, start, argument);
}

namespace test {

NoThreadStarts::NoThreadStarts(Where where) { refuse(where, 0); }

NoThreadStarts::NoThreadStarts(int allowed) { refuse(Anywhere, allowed); }

void NoThreadStarts::refuse(Where where, int allowed) {
  allowance = allowed;
  refusals = 0;
  owner = pthread_self();
  offOwnerOnly = where == OffThisThread;
  refusing = true;
}

NoThreadStarts::~NoThreadStarts() { refusing = false; }

int NoThreadStarts::refused() const { return refusals.load(); }

}  // namespace test
