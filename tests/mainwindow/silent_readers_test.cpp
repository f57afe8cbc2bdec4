// The mesh viewer tells what a POL file had to leave out, as the import does.

#include <gmock/gmock.h>

#include "casefile/document/document.h"
#include "mainwindow/menus/file_commands.h"
#include "mainwindow/point_matching.h"
#include "tests/mainwindow/menu_fixture.h"
#include "tests/support/mesh_shapes.h"
#include "views/matching/mesh_view.h"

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

// A text STL whose facets a deletion ran together is shown with what it holds, and the viewer
// says where it may be damaged, as the import does; a file it cannot read at all is named with
// the reason.
TEST_F(SilentReaders, TheViewerTellsOfATextStlThatIsDamagedAndWhyOneIsNotRead) {
  const auto facet = [](const char* corners) {
    return std::string("facet normal 0 0 0\nouter loop\n") + corners + "endloop\nendfacet\n";
  };
  const std::string first = "vertex 0 0 0\nvertex 0 10 0\nvertex 10 0 0\n",
                    second = "vertex 0 0 0\nvertex 10 0 0\nvertex 0 0 10\n",
                    third = "vertex 10 0 0\nvertex 0 10 0\nvertex 0 0 10\n",
                    fourth = "vertex 0 0 0\nvertex 0 0 10\nvertex 0 10 0\n";
  // The end of the second facet and the start of the third are gone.
  test::writeBytes(folder / "joined.stl", "solid t\n" + facet(first.c_str()) +
                                              "facet normal 0 0 0\nouter loop\n" + second +
                                              "outer loop\n" + third + "endloop\nendfacet\n" +
                                              facet(fourth.c_str()) + "endsolid t\n");
  test::writeBytes(folder / "empty.stl", "solid t\nendsolid t\n");
  prompts.files = {{path("joined.stl"), path("empty.stl")}};
  viewMesh(*window);
  ASSERT_EQ(prompts.shown.size(), 1u) << prompts.text();
  EXPECT_THAT(prompts.text(), HasSubstr("joined.stl: "));
  EXPECT_THAT(prompts.text(), HasSubstr("1 of its facets hold their keywords out of order"));
  EXPECT_THAT(prompts.text(), HasSubstr("empty.stl could not be imported: it holds no triangle"));
  const TLVTKView* viewer = window->pointMatching().meshView();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->meshCount(), 1);
}

}  // namespace
