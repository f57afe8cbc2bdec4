// What a reader had to leave out of a file reaches the user with the import; a note that the shell
// could not record is said to be so.

#include <vtkPolyData.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextEdit>

#include "dialogs/notes/note_entry_dialog.h"
#include "dialogs/notes/notes_dialog.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/import/mesh_import.h"
#include "planning/notes/annotations.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/fake_shell.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace {

using testing::HasSubstr;

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A strip of `n` facets, each with its own three corners.
std::string textStl(int n, int withoutCorner = -1, int withExtraCorner = -1) {
  // The defaults of -1 match no facet index, so the strip is whole unless a caller picks a facet
  // to damage.
  std::string text = "solid strip\n";
  for (int i = 0; i < n; ++i) {
    // The number is kept as text so that ".9" can be appended: facet 17 spans x from 17 to 17.9
    // and ends short of facet 18.
    const std::string x = std::to_string(i);
    text += "facet normal 0 0 1\nouter loop\nvertex " + x + " 0 0\nvertex " + x + ".9 0 0\n";
    // Skipping this line leaves the chosen facet with two corners; the line after it gives its
    // chosen facet a fourth.
    if (i != withoutCorner) text += "vertex " + x + " 1 0\n";
    if (i == withExtraCorner) text += "vertex " + x + " 2 0\n";
    text += "endloop\nendfacet\n";
  }
  return text + "endsolid strip\n";
}

TEST(SilentDrops, AnImportSaysHowManyFacetsOrPolygonsItsFileLost) {
  test::ScratchFolder folder;
  // A text cut between two facets, or in the word that opens the next, holds whole facets only.
  const std::string sound = textStl(200);
  // The search starts three quarters into the text, so many whole facets come before the cut and
  // more follow it. Adding 9, the length of "endfacet" and its newline, puts the cut right behind
  // that facet. Three characters further, the text ends in "fac", a broken keyword.
  const std::size_t facetEnd = sound.find("endfacet\n", sound.size() * 3 / 4) + 9;
  constexpr const char* kUnended =
      "scan.stl: its text ends without its closing \"endsolid\": it may have been cut short, and "
      "the end of the scan may be missing.";
  // The notice for the broken keyword is spelled out in full because its first sentence goes on
  // after a semicolon, where kUnended ends with a full stop.
  const struct {
    const char* what;
    std::string text;
    const char* notice;
  } cases[] = {
      {"sound", sound, ""},
      {"cut between two facets", sound.substr(0, facetEnd), kUnended},
      {"cut in a keyword", sound.substr(0, facetEnd + 3),
       "scan.stl: its text ends without its closing \"endsolid\": it may have been cut short, and "
       "the end of the scan may be missing; 1 of its facets hold their keywords out of order, "
       "where facets may have run together and those between them are missing: it may be "
       "damaged."},
      {"a corner lost", textStl(200, 17),
       "scan.stl: 1 of its facets had fewer than three corners and were left out: it may be "
       "damaged."},
      {"a corner gained", textStl(200, -1, 40),
       "scan.stl: 1 of its facets had more than three corners, of which only the first three were "
       "taken: it may be damaged."},
  };
  for (const auto& [what, text, notice] : cases) {
    SCOPED_TRACE(what);
    // Every case overwrites the same file, as each notice begins with the file's name.
    test::writeBytes(folder / "scan.stl", text);
    const MeshImport import = readMeshFiles({qpath(folder / "scan.stl")}, -1);
    // Damage of these kinds does not fail the import: the mesh still arrives, and the loss is told
    // in the notice rather than in the error.
    ASSERT_TRUE(import.mesh) << import.error.toStdString();
    // The whole text is compared, so the sound file must give no notice at all.
    EXPECT_EQ(import.notice, notice);
  }

  ASSERT_TRUE(test::boxMesh({0, 0, 0}, {2, 2, 2}).writePolFile(folder / "cube.pol"));
  // The file is patched in place and keeps its length. The new index is 8, while the box's
  // vertices run from 0 to 7. The string needs its explicit length of 4, as it would otherwise end
  // at the first zero byte.
  std::string pol = test::readBytes(folder / "cube.pol");
  // The last corner of the last triangle names a vertex beyond the eight.
  pol.replace(pol.size() - 4, 4, std::string("\x08\0\0\0", 4));
  test::writeBytes(folder / "cube.pol", pol);
  const MeshImport import = readMeshFiles({qpath(folder / "cube.pol")}, -1);
  ASSERT_TRUE(import.mesh) << import.error.toStdString();
  // A box has 12 triangles, two to a side; only the one with the bad index is dropped.
  EXPECT_EQ(import.mesh->GetNumberOfPolys(), 11);
  EXPECT_EQ(import.notice,
            "cube.pol: 1 of its polygons name vertices that it does not hold and were left out: "
            "it may be damaged.");
}

TEST(SilentDrops, ANoteCannotBeConfirmedWithoutItsText) {
  for (const int mode : {1, DlgNoteAdd::kComment}) {
    DlgNoteAdd entry(mode);
    QPushButton* ok = entry.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());
    auto* text = entry.findChild<QTextEdit*>("textEdit_Comment");
    // Blanks and line breaks alone count as no text. The button is checked at once, without
    // running an event loop, because QTextEdit signals the change within the call.
    text->setPlainText(" \n ");
    EXPECT_FALSE(ok->isEnabled());
    // While the button is disabled, its tooltip has to say something to the user.
    EXPECT_FALSE(ok->toolTip().isEmpty());
    text->setPlainText("a word");
    EXPECT_TRUE(ok->isEnabled());
  }
}

class SilentNotes : public testing::Test, public test::ViewedDocument {
 protected:
  SilentNotes() {
    showPhantom();
    doc.account().shell = shell;
  }
  // Being a member with an initializer, it exists before the constructor's body hands it to the
  // account. The test and the document share the one object, so a test can switch its behaviour
  // midway.
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
};

TEST_F(SilentNotes, ANoteThatTheShellCannotRecordIsKeptAndSaidToBeSo) {
  shell->recordsComments = false;
  const ON_UUID id = doc.notes().createNote("jaw", "look here", {0, 0, 0});
  // A valid id shows that the note was made although the shell refused it; the comment added below
  // needs that id, so the test stops without one.
  ASSERT_FALSE(id.isNil());
  EXPECT_EQ(doc.notes().notes().size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("could not record it among the case's comments"));

  // Drops the first warning, so that the empty text expected at the end speaks for the second call
  // alone.
  prompts.shown.clear();
  shell->recordsComments = true;
  EXPECT_TRUE(doc.notes().addComment(id, "and here"));
  EXPECT_EQ(prompts.text(), "");
}

}  // namespace
