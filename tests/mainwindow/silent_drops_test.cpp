// The textured import offers only what it reads, and names a file of any other kind.

#include <gmock/gmock.h>

#include "casefile/document/document.h"
#include "mainwindow/menus/file_commands.h"
#include "tests/mainwindow/menu_fixture.h"

namespace {

using testing::HasSubstr;
using SilentDrops = MenuCommands;

// Answers one file request with two files that the dialog's filter does not offer, then checks
// that the message names both and that the case gains no object.
TEST_F(SilentDrops, TheTexturedImportOffersWhatItReadsAndNamesWhatItCannot) {
  // A whole triangle, so an unchanged object count cannot be put down to an empty mesh; the STL
  // below holds no facet.
  test::writeBytes(folder / "scan.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  test::writeBytes(folder / "scan.stl", "solid s\nendsolid s\n");
  const std::size_t before = session.model().getPolyDataList(Scope::CurrentVersion).size();
  prompts.files = {{path("scan.obj"), path("scan.stl")}};
  importVRML(*window);
  ASSERT_EQ(prompts.fileRequests.size(), 1u);
  const QString filter = prompts.fileRequests.front().filter;
  EXPECT_FALSE(filter.contains("obj", Qt::CaseInsensitive)) << filter.toStdString();
  EXPECT_FALSE(filter.contains("stl", Qt::CaseInsensitive)) << filter.toStdString();
  EXPECT_TRUE(filter.contains("*.3dm") && filter.contains("*.ply") && filter.contains("*.wrl"));
  EXPECT_THAT(prompts.text(), HasSubstr("scan.obj"));
  EXPECT_THAT(prompts.text(), HasSubstr("scan.stl"));
  // Compared with the count taken before the import, so objects that the fixture already holds do
  // not matter.
  EXPECT_EQ(session.model().getPolyDataList(Scope::CurrentVersion).size(), before);
}

}  // namespace
