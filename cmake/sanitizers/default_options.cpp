// The sanitizers' settings for every program and test of a sanitizer build, so that a run needs no
// environment of its own. Settings in the environment still come after these.

#include <cstdlib>

#define TARVELUNE_OPTIONS(name) \
  extern "C" __attribute__((visibility("default"), used)) const char* name()

// The leak checker's own record of the threads' dynamically loaded thread-local blocks is at times
// garbage under load (a block "at 0x45a1-0x18000056a3" in a drawing test's main thread), and its
// scan then crashes and fails a test that passed. Without the record those blocks, which the C
// library allocates with malloc, are still reached through the threads' vectors of them.
TARVELUNE_OPTIONS(__asan_default_options) {
  return "check_initialization_order=1:intercept_tls_get_addr=0";
}

TARVELUNE_OPTIONS(__lsan_default_options) {
  return "suppressions=" TARVELUNE_SUPPRESSIONS "/lsan.supp:print_suppressions=0";
}

TARVELUNE_OPTIONS(__ubsan_default_options) { return "print_stacktrace=1"; }

// The libraries are not instrumented: what they read and write through the C library (Qt's events,
// the thread pools' task records) is left out, while their locks and thread joins still count.
TARVELUNE_OPTIONS(__tsan_default_options) {
  return "suppressions=" TARVELUNE_SUPPRESSIONS
         "/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1";
}

#if defined(__SANITIZE_ADDRESS__)
// Libraries stay loaded until the process ends. Mesa unloads its driver when Qt closes the display,
// and the blocks that the driver's globals still held would be counted as lost, from a library that
// can no longer be named.
extern "C" __attribute__((visibility("default"))) int dlclose(void*) { return 0; }
#endif

#if defined(__SANITIZE_THREAD__)
namespace {

// ITK's thread pool and VTK's, through Threading Building Blocks, hand work back through futexes
// that the sanitizer cannot see, so every voxel that they write would look raced. ITK's own
// threads, joined after each filter, and VTK's sequential loops show the same work to it.
__attribute__((constructor)) void useVisibleLibraryThreads() {
  setenv("ITK_GLOBAL_DEFAULT_THREADER", "Platform", 0);
  setenv("VTK_SMP_BACKEND_IN_USE", "Sequential", 0);
}

}  // namespace
#endif
