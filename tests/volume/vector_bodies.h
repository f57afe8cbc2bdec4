#pragma once

// The vector bodies that a test sets beside the portable code, each in turn: the 512-bit ones where
// the processor has them, then the 256-bit ones with the 512-bit ones held back.

#include <gtest/gtest.h>

#include <string>

#include "volume/dicom/wide_vectors.h"

namespace test {

/// Calls `body(name)` once for each vector body that this processor runs, holding the 512-bit
/// bodies back for the 256-bit turn; once, on the portable code, where there are none.
template <class Body>
void inEachVectorBody(Body&& body) {
#if defined(__x86_64__)
  const bool widest = hasWidestVectors();
  for (const bool heldBack : {false, true}) {
    if (!heldBack && !widest) continue;
    const WidestVectorsHeldBack held(heldBack);
    body(std::string(heldBack ? "256-bit" : "512-bit"));
  }
#else
  body(std::string("no vector bodies"));
#endif
}

/// Marks the test skipped, with the reason, where the 512-bit bodies did not run: a test of them
/// that passed on the 256-bit bodies alone would say nothing of them.
inline void skipWhereNoWidestVectors() {
#if defined(__x86_64__)
  if (hasWidestVectors()) return;
#endif
  GTEST_SKIP() << "this processor has no 512-bit vectors with their 16-bit operations: their "
                  "bodies were not compared";
}

}  // namespace test
