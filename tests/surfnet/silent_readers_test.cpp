// A net text whose saved faces find no place in the net, or whose node normals are no directions,
// fails its read: a net never comes back with fewer faces or a normal a world long.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "kernel/surfnet/face.h"
#include "tests/support/damage_table.h"
#include "tests/support/text_damage.h"
#include "tests/surfnet/nets.h"

using Qsn::CSurfaceNet;
using Qsn::FaceState;

namespace {

std::string latticeText() {
  CSurfaceNet lattice;
  addLattice(lattice, 3, 3);
  lattice.updateTopology();
  for (const auto& face : lattice.faces()) face->builtState = FaceState::Draft;
  return textOf(lattice);
}

std::string replacedFirst(const std::string& text, const std::string& pattern,
                          const std::string& by) {
  const std::string replaced =
      std::regex_replace(text, std::regex(pattern), by, std::regex_constants::format_first_only);
  EXPECT_NE(replaced, text) << pattern;
  return replaced;
}

TEST(SilentReaders, ANetTextWhoseFaceFindsNoPlaceOrWhoseNormalIsNoDirectionFails) {
  const std::string text = latticeText();
  {
    CSurfaceNet net;
    ASSERT_TRUE(readInto(net, text)) << text;
    EXPECT_EQ(net.faces().size(), 4u);
  }
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      // The first loop's first node is another node of the lattice: no face has those four.
      {"a face's loop through other nodes", replacedFirst(text, "(\n 0\n4) ([0-9]+) ", "$1 8 ")},
      {"a normal seven long", replacedFirst(text, "\n0 0 0 0 0 0 1", "\n0 0 0 0 0 0 7")},
      {"a normal that is no number", replacedFirst(text, "\n0 0 0 0 0 0 1", "\n0 0 0 0 0 0 nan")},
      // The settings read one number too few: the faces' count comes from what follows.
      {"the settings a number short", replacedFirst(text, "\n0.01\n", "\n")},
      {"two faces saved in one place",
       replacedFirst(text, "(\n 0\n4) 1 3\n 4 1\n 5 4\n 2 2", "$1 4 4\n 7 1\n 8 5\n 5 2")},
  };
  for (const auto& [what, damaged] : cases) {
    SCOPED_TRACE(what);
    CSurfaceNet net;
    EXPECT_FALSE(readInto(net, damaged)) << damaged;
    EXPECT_EQ(net.listCount(), 0);
  }
}

/// What a net holds, by count: a net read from a damaged text must not hold less than the sound
/// one unless it says so.
struct Shape {
  int lists = 0;
  int listPoints = 0;
  int nodes = 0;
  int faces = 0;
  std::vector<int> faceStates = {};
  bool operator==(const Shape&) const = default;
};

std::optional<Shape> shapeRead(const std::string& text) {
  CSurfaceNet net;
  if (!readInto(net, text)) return std::nullopt;
  Shape shape{.lists = net.listCount(),
              .nodes = net.collectPoints(true).count(),
              .faces = static_cast<int>(net.faces().size())};
  for (int k = 0; k < net.listCount(); ++k) shape.listPoints += net.getPointList(k)->count();
  for (const auto& face : net.faces()) shape.faceStates.push_back(int(face->builtState));
  std::ranges::sort(shape.faceStates);
  return shape;
}

std::string damaged(const std::string& sound, std::mt19937& random) {
  static constexpr test::TextDamage kDamage{.shortLoss = 6,
                                            .longLoss = 200,
                                            .changedTo = "\n 012345789-.e",
                                            .added = "\n 017-.",
                                            .repeated = 100};
  return test::damagedOnce(sound, random, kDamage);
}

// Values that a digit changed are another sound net; what counts is that none of its parts is
// lost without a word.
TEST(SilentReaders, NoDamagedNetTextLosesPartsWhereItsTextShowsTheDamage) {
  const std::string sound = latticeText();
  const std::optional<Shape> whole = shapeRead(sound);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->faces, 4);
  std::mt19937 random(66);
  test::DamageTable table("surface-net text");
  for (int trial = 0; trial < 1500; ++trial) {
    const std::optional<Shape> read = shapeRead(damaged(sound, random));
    table.add(read.has_value(), false, read == whole, false);
  }
  table.print();
  EXPECT_EQ(table.silentWhereSeen, 0);
}

}  // namespace
