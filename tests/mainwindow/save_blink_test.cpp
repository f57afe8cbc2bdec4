// The save button blinks until a CT becomes a case, but rests while a question waits: each change
// of its picture composes the whole window anew.
#include <QDialog>
#include <QSignalSpy>
#include <QTimer>

#include "controls/click_label.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/event_waits.h"
#include "tests/support/imported_volume.h"
#include "volume/voxels.h"

namespace {

// Puts a small imported volume in the window in viewing mode, so that the save button's timer runs
// before the test body starts.
class SaveBlink : public WindowTest {
 protected:
  SaveBlink() {
    test::showImported(doc, allocateImage({{20, 20, 20}, {1, 1, 1}, {-10, -10, -10}}));
    session.setMode(kViewingMode, false, true);
    window->stepBar().toolbar().updateForState();
    settle();
  }

  TopToolbar& bar = window->stepBar().toolbar();
  // The cache key tells one pixmap from another without comparing pixels, so a changed key means
  // that the label was given another picture.
  qint64 picture() const { return bar.controls().btnSave->pixmap(Qt::ReturnByValue).cacheKey(); }
};

TEST_F(SaveBlink, ChangesItsPictureButRestsWhileAQuestionWaits) {
  ASSERT_TRUE(bar.saveBlinkTimer().isActive());
  QSignalSpy ticks(&bar.saveBlinkTimer(), &QTimer::timeout);
  const qint64 before = picture();
  ASSERT_TRUE(test::waitUntil([&] { return picture() != before; }));

  QDialog question(window.get());
  question.setModal(true);
  question.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &question);
  const qint64 waiting = picture();
  // The spy has counted since before the first blink, so the wait is for three ticks past this
  // count: with 2 seen, until 5. The timer keeps running behind the question, and only the picture
  // must hold still.
  const int seen = static_cast<int>(ticks.count());
  ASSERT_TRUE(test::waitUntil([&] { return ticks.count() >= seen + 3; }));
  EXPECT_EQ(picture(), waiting);

  question.close();
  ASSERT_TRUE(test::waitUntil([&] { return picture() != waiting; }));
}

}  // namespace
