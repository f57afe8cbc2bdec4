/*
 * Checks a stream buffer that copies whole lines of an output stream into a text widget, and the
 * console window that does this for standard output. The buffer installs itself when constructed
 * and puts the former one back when deleted, so the tests compare rdbuf() before and after. Text
 * without a line end stays pending until its newline comes or the object goes.
 */
#include "mainwindow/debug_console.h"

#include <QPlainTextEdit>
#include <iostream>
#include <sstream>

#include "tests/mainwindow/window_fixture.h"

namespace {

QStringList paragraphs(const QPlainTextEdit& text) {
  // An empty widget still has one block, and splitting an empty string gives one empty element, so
  // without this case a fresh widget would count as one line.
  return text.toPlainText().isEmpty() && text.blockCount() == 1 ? QStringList()
                                                                : text.toPlainText().split('\n');
}

TEST(DebugStream, ShowsEachLineOnceItEndsAndTheRestWhenItGoes) {
  QPlainTextEdit text;
  std::ostringstream stream;
  std::streambuf* const before = stream.rdbuf();
  auto* lines = new QDebugStream(stream, &text);
  stream << "abc";
  EXPECT_EQ(paragraphs(text), QStringList());
  stream << '\n';
  EXPECT_EQ(paragraphs(text), QStringList{"abc"});
  stream << "a\nb\nc";
  // The first newline ends the pending "c", the second makes an empty line, and "d7" stays hidden
  // even after the flush.
  stream << "\n\nd" << 7 << std::flush;
  EXPECT_EQ(paragraphs(text), QStringList({
                                  "abc",
                                  "a",
                                  "b",
                                  "c",
                                  "",
                              }));
  delete lines;
  EXPECT_EQ(paragraphs(text), QStringList({"abc", "a", "b", "c", "", "d7"}));
  EXPECT_EQ(stream.rdbuf(), before);
}

TEST(DebugStream, LinesFromAnotherThreadArriveWholeAndInOrder) {
  QPlainTextEdit text;
  std::ostringstream stream;
  auto* lines = new QDebugStream(stream, &text);
  std::thread writer([&] {
    for (int i = 0; i < 50; ++i) stream << "line " << i << '\n';
  });
  writer.join();
  // Widgets belong to the GUI thread, so this runs whatever the writer left in its event queue.
  // The join comes first so that all fifty lines have been written by then.
  QCoreApplication::processEvents();
  const QStringList shown = paragraphs(text);
  ASSERT_EQ(shown.size(), 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(shown[i], QString("line %1").arg(i));
  delete lines;
}

class ConsoleTest : public WindowTest {};

TEST_F(ConsoleTest, OnlyAProgramStartedWithItShowsItAndThenItTakesStandardOutput) {
  EXPECT_FALSE(window->showConsole()) << "without the switch there is none";
  window->createConsole();
  application.daemon = true;
  EXPECT_FALSE(window->showConsole()) << "a daemon shows none";
  application.daemon = false;

  std::streambuf* const standard = std::cout.rdbuf();
  ASSERT_TRUE(window->showConsole());
  QPlainTextEdit& console = window->console()->window();
  EXPECT_TRUE(console.isVisible());
  EXPECT_EQ(console.size(), QSize(600, 700));
  EXPECT_EQ(console.windowTitle(), "console");
  std::cout << "hello" << std::endl;
  console.close();
  // Showing the console a second time must not attach it to the stream twice, or "again" would
  // appear in two lines.
  ASSERT_TRUE(window->showConsole()) << "shown again after it was closed";
  std::cout << "again" << std::endl;
  EXPECT_EQ(paragraphs(console), QStringList({"hello", "again"})) << "each line once";

  window.reset();
  // Standard output outlives the window, so it must not be left pointing at a buffer that went
  // with it.
  EXPECT_EQ(std::cout.rdbuf(), standard);
}

}  // namespace
