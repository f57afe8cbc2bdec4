/*
 * Opens the note entry dialog in several modes and checks its headline, its keyword field and the
 * text it returns.
 */
#include <gmock/gmock.h>

#include <QLabel>
#include <QTextEdit>

#include "dialogs/notes/note_entry_dialog.h"

namespace {

TEST(NotesDialog, TheEntryAsksForKeywordsOnlyWithANote) {
  // The unlisted mode 7 behaves as a note too: the comment mode is the exception.
  for (const int mode : {1, 0, 7}) {
    DlgNoteAdd note(mode);
    // isVisible() is false for children of a window not yet shown, so show() must come first.
    note.show();
    EXPECT_TRUE(note.findChild<QTextEdit*>("textEdit_keywords")->isVisible());
    EXPECT_EQ(note.findChild<QLabel*>("label_Headline")->text(), "Enter your note here:");
  }
  DlgNoteAdd comment(DlgNoteAdd::kComment);
  comment.show();
  EXPECT_FALSE(comment.findChild<QTextEdit*>("textEdit_keywords")->isVisible());
  EXPECT_FALSE(comment.findChild<QLabel*>("label_keywords")->isVisible());
  EXPECT_EQ(comment.findChild<QLabel*>("label_Headline")->text(), "Enter your comment here:");
  EXPECT_EQ(comment.windowTitle(), "New Note");
  comment.findChild<QTextEdit*>("textEdit_Comment")->setPlainText("two\nlines");
  EXPECT_EQ(comment.getText(), "two\nlines");
}

}  // namespace
