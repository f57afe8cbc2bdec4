#pragma once

// The processor's wider vectors, for the functions that take them where it has them.

#if defined(__x86_64__)
#include <immintrin.h>

#define WIDE_VECTORS __attribute__((target("avx2")))

inline bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
