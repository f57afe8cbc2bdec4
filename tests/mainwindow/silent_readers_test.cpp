// The mesh viewer tells what a POL file had to leave out, as the import does.

#include <gmock/gmock.h>

#include "casefile/document/document.h"
#include "mainwindow/menus/file_commands.h"
#include "tests/mainwindow/menu_fixture.h"
#include "tests/support/mesh_shapes.h"

namespace {

using testing::HasSubstr;
using SilentReaders = MenuCommands;

TEST_F(SilentReaders, TheViewerTellsOfPolygonsThatNameNoVertex) {
  ASSERT_TRUE(test::boxMesh({0, 0, 0}, {2, 2, 2}).writePolFile(folder / "sound.pol"));
  std::string pol = test::readBytes(folder / "sound.pol");
  // The last corner of the last triangle names a vertex beyond the eight.
  pol.replace(pol.size() - 4, 4, std::string("\x08\0\0\0", 4));
  test::writeBytes(folder / "cube.pol", pol);
  prompts.files = {{path("sound.pol"), path("cube.pol")}};
  viewMesh(*window);
  ASSERT_EQ(prompts.shown.size(), 1u) << prompts.text();
  EXPECT_THAT(prompts.text(),
              HasSubstr("cube.pol: 1 of its polygons name vertices that it does not hold"));
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("sound.pol")));
}

}  // namespace
