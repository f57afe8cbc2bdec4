// A request may hold, as the value of a member, an array that looks like a message of its own: it
// is one request, and is answered as one. A message cut short and followed by the next still gives
// the next at once.

#include <gmock/gmock.h>

#include "comm/json_messages.h"

namespace {

using testing::ElementsAre;

template <class Char>
std::vector<std::string> split(const std::vector<std::string>& chunks) {
  JsonArraySplitter<Char> splitter;
  std::vector<std::string> arrays;
  for (const std::string& chunk : chunks) {
    const std::basic_string<Char> units(chunk.begin(), chunk.end());
    for (const auto& array : splitter.splitJsonArrays(units))
      arrays.emplace_back(array.begin(), array.end());
  }
  return arrays;
}

TEST(ToldRight, ARequestHoldingAMessageLikeValueIsOneMessage) {
  const std::string nested = R"([{"command":"keep","values":[{"command":"inner"}],"n":1}])";
  const std::string cut = R"([{"commandID":"1","name":)";
  const std::string next = R"([{"commandID":"2"}])";
  const std::string later = R"([{"commandID":"3"}])";
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    const auto run = [wide](const std::vector<std::string>& chunks) {
      return wide ? split<char16_t>(chunks) : split<char>(chunks);
    };
    EXPECT_THAT(run({nested}), ElementsAre(nested));
    EXPECT_THAT(run({nested + "\n" + next}), ElementsAre(nested, next));
    // Cut short: the next message is given when it has come, and a later one after it.
    EXPECT_THAT(run({cut + next}), ElementsAre(next));
    EXPECT_THAT(run({cut + next + later}), ElementsAre(next, later));
    EXPECT_THAT(run({cut, next, later}), ElementsAre(next, later));
  }
}

}  // namespace
