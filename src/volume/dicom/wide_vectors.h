#pragma once

// The processor's wider vectors, for the functions that take them where it has them.

#if defined(__x86_64__)
#include <immintrin.h>

#define WIDE_VECTORS __attribute__((target("avx2")))

inline bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

/// The 512-bit vectors with their 16-bit operations, beyond the wider ones.
#define WIDEST_VECTORS __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

inline bool hasWidestVectors() {
  static const bool has = hasWideVectors() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has;
}
#endif
