#pragma once

#include <gmock/gmock.h>

namespace test {

/// A refusal of the computation that is the program's fault ends by saying that the same design
/// gives the same template and what small change of it may let it be built.
inline auto endsAsTheProgramsFault() {
  return testing::EndsWith(
      "The fault is the program's, not the design's, and the same design gives the same template: "
      "a small change of the design, such as moving an element near that place by 0.1 mm, gives "
      "the template other facets there, which may let it be built.");
}

}  // namespace test
