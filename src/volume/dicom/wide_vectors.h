#pragma once

// The processor's wider vectors, for the functions that take them where it has them.

#if defined(__x86_64__)
#include <immintrin.h>

#include <atomic>

#define WIDE_VECTORS __attribute__((target("avx2")))

inline bool hasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

/// The 512-bit vectors with their 16-bit operations, beyond the wider ones.
#define WIDEST_VECTORS __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

/// While set, `hasWidestVectors` says no, and the 512-bit bodies leave their work to the 256-bit
/// ones: so that the two can be compared, and timed, in one process on a processor that has both.
inline std::atomic<bool> widestVectorsHeldBack{false};

inline bool hasWidestVectors() {
  static const bool has = hasWideVectors() && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has && !widestVectorsHeldBack.load(std::memory_order_relaxed);
}

/// Holds the 512-bit bodies back while it lives, where `held`.
class WidestVectorsHeldBack {
 public:
  explicit WidestVectorsHeldBack(bool held = true)
      : m_before(widestVectorsHeldBack.exchange(held)) {}
  ~WidestVectorsHeldBack() { widestVectorsHeldBack = m_before; }
  WidestVectorsHeldBack(const WidestVectorsHeldBack&) = delete;
  WidestVectorsHeldBack& operator=(const WidestVectorsHeldBack&) = delete;

 private:
  bool m_before;
};
#endif
