// A face text that is cut short or damaged fails its read: it never reads as a face without loops.

#include <gmock/gmock.h>

#include <regex>
#include <sstream>

#include "kernel/nurbs/faces/face.h"
#include "tests/nurbs/face_cases.h"

namespace {

std::string textOf(const CFace& face) {
  std::ostringstream out;
  EXPECT_TRUE(face.writeText(out));
  return out.str();
}

bool reads(const std::string& text) {
  CFace face;
  std::istringstream in(text);
  return readFace(face, in);
}

/// The text with the weight of the `n`th control point damaged as a flipped bit damages it.
const std::regex kWeight("\\] +1\\.0000000000000000");

std::string withDamagedWeight(const std::string& text, int n) {
  auto match = std::sregex_iterator(text.begin(), text.end(), kWeight);
  std::advance(match, n);
  std::string damaged = text;
  damaged[match->position() + match->length() - 8] = 'p';
  return damaged;
}

TEST(SilentDrops, AFaceTextCutOrWithADamagedWeightFailsItsRead) {
  const std::string text = textOf(*test::squareWithHole(10, 2.5));
  ASSERT_TRUE(reads(text));
  // The base surface ends where the count of loops begins.
  const std::size_t afterSurface = text.find("\n2\n", text.find("P 1,1")) + 1;
  const std::size_t firstEdge = text.find('\n', afterSurface + 2) + 1;
  const int weights = static_cast<int>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), kWeight), std::sregex_iterator()));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut after the surface", text.substr(0, afterSurface)},
      {"cut after the count of loops", text.substr(0, afterSurface + 2)},
      {"cut after the count of edges", text.substr(0, firstEdge)},
      {"a weight of the surface", withDamagedWeight(text, 3)},
      {"a weight of an edge's curve", withDamagedWeight(text, 5)},
      {"the last weight of all", withDamagedWeight(text, weights - 1)},
  };
  for (const auto& [what, damaged] : cases) {
    EXPECT_FALSE(reads(damaged)) << what << "\n" << damaged;
  }
}

}  // namespace
