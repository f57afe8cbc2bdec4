/*
 * Counts up from 1 atomically, so concurrent threads draw different serials.
 */
#include "kernel/surfnet/grid_point.h"

#include <atomic>

int Quellorn::CGridPoint::nextSerial() {
  static std::atomic<int> next = 1;
  return next++;
}
