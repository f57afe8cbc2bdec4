/*
 * Checks that notes survive saving and reopening a case, that the oldest layout of their record
 * can still be read, and that damaged records are refused. In the fixture, addNote fills the
 * document, save writes it to the scratch folder and open reads it into a second document, whose
 * notes expectSame compares with the first ones. versionOneRecord assembles the old layout byte by
 * byte, and the tests on cut records and wrong counts work on its result.
 */
#include "casefile/objects/note.h"

#include "casefile/texts/archive_text.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/archive/binary_archive.h"
#include "tests/casefile/samples.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/scripted_prompts.h"

namespace test {
namespace {

// The 456 milliseconds are there to be lost: expectSame takes them off before it compares, so
// 10:20:30.456 is expected as 10:20:30.
const QDateTime kWritten({2025, 3, 4}, {10, 20, 30, 456}, Qt::UTC);

// Returns a plain pointer to a note handed to the document, valid for as long as the document
// holds the note.
oxaNote* addNote(oxaDocument& document, const QString& keywords, int status, int comments) {
  auto note = std::make_shared<oxaNote>("Dr. Ann", keywords, kWritten);
  note->status = status;
  for (int i = 0; i < comments; ++i)
    note->addComment(i % 2 ? "" : "Bob", QString("comment %1 🦷 <b>").arg(i),
                     kWritten.addSecs(i));
  note->cameraStates = {"setCamera=3D", "setCamera=coronal", "setCamera=axial",
                        "setCamera=sagittal"};
  note->sliceInfo = {.sliceViewMode = 1,
                     .markerId = ON_CreateUuid(),
                     .panoramaSlicePosition = 12.5,
                     .coronalSlice = 4,
                     .axialSlice = 5,
                     .sagittalSlice = 6,
                     .crossingPoint = {1, 2, 3},
                     .sagittalNormal = {1, 0, 0},
                     .coronalNormal = {0, 1, 0},
                     .axialNormal = {0, 0, 1}};
  note->setPosition(-1.5, 2.25, 40);
  note->versionLayerIndex = 1;
  document.addNote(note);
  return note.get();
}

void expectSame(const oxaNote& read, const oxaNote& written) {
  EXPECT_EQ(read.id, written.id);
  EXPECT_EQ(read.creator, written.creator);
  EXPECT_EQ(read.keywords, written.keywords);
  EXPECT_EQ(read.status, written.status);
  EXPECT_EQ(read.creationDate, kWritten.addMSecs(-456)) << "dates keep whole seconds";
  EXPECT_EQ(read.position, written.position);
  EXPECT_EQ(read.cameraStates, written.cameraStates);
  EXPECT_EQ(read.versionLayerIndex, written.versionLayerIndex);
  EXPECT_EQ(read.sliceInfo.markerId, written.sliceInfo.markerId);
  EXPECT_EQ(read.sliceInfo.panoramaSlicePosition, 12.5);
  EXPECT_EQ(read.sliceInfo.axialSlice, 5);
  EXPECT_EQ(read.sliceInfo.crossingPoint, ON_3dPoint(1, 2, 3));
  EXPECT_EQ(read.sliceInfo.axialNormal, ON_3dPoint(0, 0, 1));
  // A failed ASSERT leaves this function, which keeps the loop from indexing past the shorter
  // list; the calling test goes on.
  ASSERT_EQ(read.comments.size(), written.comments.size());
  for (std::size_t i = 0; i < read.comments.size(); ++i) {
    EXPECT_EQ(read.comments[i].id, written.comments[i].id);
    EXPECT_EQ(read.comments[i].text, written.comments[i].text);
    EXPECT_EQ(read.comments[i].creator, written.comments[i].creator);
    EXPECT_EQ(read.comments[i].creationDate, kWritten.addMSecs(-456).addSecs(i));
  }
}

// googletest builds the fixture anew for each test, so no test sees another's document or folder.
class NoteRecord : public testing::Test {
 protected:
  // Has to return void, as ASSERT_TRUE contains a plain return.
  void save() { ASSERT_TRUE(saveFirstVersion(document, path, prompts)); }

  // Gives null if the side files or the archive cannot be read. The side files come first, and the
  // version state is restored after the layers have been read.
  std::unique_ptr<oxaDocument> open() {
    auto opened = std::make_unique<oxaDocument>();
    if (!opened->readSideFiles(path) || !opened->Read(toPath(path))) return nullptr;
    opened->restoreVersionState();
    return opened;
  }

  CapturedDiagnostics diagnostics;
  // Stands before path, whose initialiser uses it. Members go in reverse order, so the document is
  // destroyed before the folder.
  ScratchFolder folder;
  QString path = qPath(folder / "notes-geo.oxa");
  ScriptedPrompts prompts;
  oxaDocument document;
};

TEST_F(NoteRecord, ThreeNotesComeBackWithTheirThreadsStatusAndViews) {
  // Called for its effect on the layers, since the result is dropped. After the next line the
  // layer at index 1 is "first", the one that the notes name in versionLayerIndex.
  document.getCurrentVersionLayer();
  document.addVersionLayer(0, "first", "Ann");
  const oxaNote* first = addNote(document, "🦷 <b>", 0, 5);
  // Status 3 has no name, so it must be kept as a number while getStatusName falls back to a fixed
  // text. The third note covers empty keywords and an empty thread.
  const oxaNote* second = addNote(document, "second", 3, 1);
  const oxaNote* third = addNote(document, "", 2, 0);
  addMesh(document, "CommonLJ", tetrahedron(2));
  save();

  const auto opened = open();
  ASSERT_NE(opened, nullptr);
  const std::vector<oxaNote*> notes = getNotes(*opened);
  ASSERT_EQ(notes.size(), 3u);
  expectSame(*notes[0], *first);
  expectSame(*notes[1], *second);
  expectSame(*notes[2], *third);
  EXPECT_EQ(notes[1]->getStatusName(), "No status name available");
  EXPECT_EQ(opened->findObjectByUuid(first->sliceInfo.markerId), notes[0])
      << "a note stands for its marker";

  const auto seen = readWithRhino3dm(toPath(path));
  ASSERT_GE(seen["layers"].size(), 2u);
  EXPECT_EQ(seen["layers"][1]["userStrings"]["comment"], "first");
  // Equal counts show that no user string of the layer was lost or added on the way.
  EXPECT_EQ(seen["layers"][1]["userStrings"].size(),
            document.getVersionLayer(1)->UserStrings().size());
}

// The fields of the oldest record, one after the other.
std::string versionOneRecord(const oxaComment& comment) {
  ON_BinaryBuffer out;
  // The version number, four texts, the count of comments and then the comment itself. The status
  // is a name here and not a number, and there is no id, view or position.
  EXPECT_TRUE(out.WriteInt(1));
  for (const char16_t* text : {u"2024-05-06T07:08:09Z", u"Ann", u"implant 36", u"InProgress"})
    EXPECT_TRUE(out.WriteString(std::u16string_view(text)));
  EXPECT_TRUE(out.WriteInt(1));
  EXPECT_TRUE(comment.Write(out));
  return out.Bytes();
}

TEST_F(NoteRecord, AVersionOneRecordReadsWithItsStatusFromTheName) {
  const oxaComment comment{.creationDate = kWritten, .creator = "Ann", .text = "look here"};
  ON_BinaryBuffer in(versionOneRecord(comment));
  oxaNote note;
  // The old record carries no id, so the one made with the note has to survive the read.
  const ON_UUID fresh = note.id;
  ASSERT_TRUE(note.Read(in)) << in.Error();
  EXPECT_EQ(note.creationDate, QDateTime({2024, 5, 6}, {7, 8, 9}, Qt::UTC));
  EXPECT_EQ(note.creator, "Ann");
  EXPECT_EQ(note.keywords, "implant 36");
  EXPECT_EQ(note.status, 1);
  EXPECT_TRUE(note.cameraStates.empty());
  EXPECT_EQ(note.id, fresh);
  ASSERT_EQ(note.comments.size(), 1u);
  EXPECT_EQ(note.lastCommentText(), "look here");
  // With one comment, index 0 is the valid one; an index on either side of it gives an empty text.
  EXPECT_EQ(note.commentText(-1), "");
  EXPECT_EQ(note.commentText(1), "");
}

TEST_F(NoteRecord, ACutRecordOrACountPastItsBytesFailsTheRead) {
  const oxaComment comment{.creationDate = kWritten, .creator = "Ann", .text = "look here"};
  const std::string whole = versionOneRecord(comment);
  // The first cut falls right behind the version number. Steps of 7 bytes then end the record now
  // between fields, now inside a number or a text.
  for (std::size_t cut = 4; cut < whole.size(); cut += 7) {
    ON_BinaryBuffer in(whole.substr(0, cut));
    oxaNote note;
    EXPECT_FALSE(note.Read(in)) << "cut after " << cut << " bytes";
  }
  std::string counted = whole;
  // The comment count stands right before the comment's record.
  ON_BinaryBuffer commentOnly;
  ASSERT_TRUE(comment.Write(commentOnly));
  // Counted from the end: the comment's record, then the four bytes of the count. Its lowest byte
  // comes first, so changing this byte makes 1 into 2.
  const std::size_t at = whole.size() - commentOnly.Bytes().size() - 4;
  counted[at] = '\x02';
  ON_BinaryBuffer in(counted);
  oxaNote note;
  EXPECT_FALSE(note.Read(in)) << "two comments announced, one there";
  // The comment that could be read is not kept either.
  EXPECT_TRUE(note.comments.empty());
}

TEST_F(NoteRecord, ADamagedNoteFailsTheOpenAndLeavesTheFile) {
  addNote(document, "k", 1, 2);
  save();
  std::string bytes = readBytes(toPath(path));
  const std::size_t text = bytes.find("setCamera=3D");
  ASSERT_NE(text, std::string::npos);
  // The count of camera states, before the length of the first text.
  bytes.replace(text - 8, 4, std::string("\xff\xff\xff\x7f", 4));
  writeBytes(toPath(path), bytes);
  EXPECT_EQ(open(), nullptr);
  // A failed open must not write to the file.
  EXPECT_EQ(readBytes(toPath(path)), bytes);
}

}  // namespace
}  // namespace test
