// A net text whose node numbers or nodes are damaged fails its read: a nerve canal never comes back
// with fewer nodes than it was saved with, nor with one a world away.

#include <gtest/gtest.h>

#include <regex>

#include "kernel/surfnet/face.h"
#include "tests/surfnet/nets.h"

using Qsn::CSurfaceNet;

namespace {

std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return std::string(text).replace(at, from.size(), to);
}

TEST(SilentDrops, ANodeNumberThatNamesNoNodeFailsTheReadOfThePresentWritersText) {
  CSurfaceNet canal;  // as a nerve keeps it: one open list and no topology
  canal.withTopology = false;
  addList(canal, {gridPoint(1, 2, 3, {0, 0, 1}), gridPoint(4, 5, 6, {0, 0, 1}),
                  gridPoint(7, 8, 9, {0, 0, 1})});
  CSurfaceNet lattice;
  addLattice(lattice, 2, 2);
  lattice.updateTopology();
  const std::string canalText = textOf(canal);
  const std::string latticeText = textOf(lattice);
  ASSERT_EQ(canalText.substr(0, 10), "Version 2\n");
  ASSERT_EQ(latticeText.substr(0, 10), "Version 8\n");

  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a polyline's number beyond the nodes", replaced(canalText, "\n0 1 2\n", "\n0 1 7\n")},
      {"a polyline's number negative", replaced(canalText, "\n0 1 2\n", "\n0 -1 2\n")},
      {"the same in version 8", std::regex_replace(latticeText, std::regex("\n0 1\n"), "\n0 9\n",
                                                   std::regex_constants::format_first_only)},
      {"a loop's number beyond the nodes",
       std::regex_replace(latticeText, std::regex("(\n 0\n4) [0-9]+ "), "$1 40 ",
                          std::regex_constants::format_first_only)},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    ASSERT_NE(text, canalText);
    ASSERT_NE(text, latticeText);
    CSurfaceNet net;
    EXPECT_FALSE(readInto(net, text)) << text;
    EXPECT_EQ(net.listCount(), 0);
  }

  // Older writers wrote -1 for a point that they had not numbered: it is passed over, as before.
  CSurfaceNet older;
  ASSERT_TRUE(readInto(older, replaced(replaced(canalText, "Version 2", "Version 4"), "\n 1\n0 1 2",
                                       "\n 1\n0 -1 2")));
  EXPECT_EQ(older.getPointList(0)->count(), 2);
}

TEST(SilentDrops, ANodeFarBeyondAnyModelFailsTheRead) {
  CSurfaceNet canal;
  canal.withTopology = false;
  addList(canal, {gridPoint(1, 2, 3, {0, 0, 1}), gridPoint(4, 5, 6, {0, 0, 1})});
  const std::string text = textOf(canal);
  for (const char* far : {"4294967295", "1e20", "-3e9", "inf"}) {
    SCOPED_TRACE(far);
    CSurfaceNet net;
    EXPECT_FALSE(readInto(net, replaced(text, "\n1 4 5 6", std::string("\n1 4 ") + far + " 6")));
    EXPECT_EQ(net.listCount(), 0);
  }
  CSurfaceNet near;
  EXPECT_TRUE(readInto(near, replaced(text, "\n1 4 5 6", "\n1 4 -9e5 6")));
}

}  // namespace
