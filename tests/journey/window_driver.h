#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <source_location>
#include <thread>
#include <vector>

#include "tests/support/event_waits.h"

class QAbstractButton;
class QFileDialog;
class QWidget;

namespace journey {

using namespace std::chrono_literals;

/// How long a wait may still last: until a minute before the test runner stops the test (its limit
/// is handed over in TARVELUNE_TEST_LIMIT, in seconds), so that a wait that runs out says what it
/// waited for; `test::kHung` when the runner sets no limit.
std::chrono::milliseconds timeLeftToWait();

/// Turns the event loop until `done` holds; false, saying where it waited, if it did not within
/// `limit` or the time left to wait. By default only a hang runs out: a loaded machine is slow,
/// never wrong.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = test::kHung,
               std::source_location where = std::source_location::current());

/// The button among `within`'s children whose text is `text` (mnemonics ignored); null if none.
QAbstractButton* findButton(QWidget& within, const QString& text);

/// The text of the first shown label or button among `within`'s children that is narrower than its
/// text asks; empty once each has its room. Until a layout has caught up with new texts, they show
/// squeezed to a letter.
QString firstSqueezed(QWidget& within);

/// Presses the left button on `widget` at `at` (its centre by default) and lets it go.
void click(QWidget& widget, QPoint at = {-1, -1});

/// Chooses `name` (in the dialog's folder, or a whole path) and accepts. The name is typed for the
/// picture, but the choice is given to the dialog itself: its Save and Open buttons follow a
/// listing of the folder that it reads on a thread, and a key pressed too early may find them off
/// and leave the dialog open for good.
void chooseInFileDialog(QFileDialog& dialog, const QString& name);

/// Answers the dialogs and message boxes that come up while the journey waits or clicks. A dialog
/// is met by the first armed answer that matches it, and each answer serves once. A message box
/// that no answer expects is noted and closed with its default button, so that the road goes on
/// and the test can say what came up.
class DialogWatcher {
 public:
  using Matcher = std::function<bool(QWidget&)>;
  using Action = std::function<void(QWidget&)>;

  /// Pictures of the dialogs go to `pictures`, named after their answer.
  explicit DialogWatcher(std::filesystem::path pictures);

  /// Arms an answer; true once it has served.
  std::shared_ptr<bool> expect(QString name, Matcher matches, Action act);
  /// A message box whose text holds `part`, answered with the button captioned `button`.
  std::shared_ptr<bool> expectMessage(QString name, QString part, QString button);

  /// Turns the event loop until a whole look over the windows, begun after this call, has found no
  /// dialog it had not met: what was open or opening by then has been answered or noted. Fails the
  /// test, saying where, if that is not so within the time left to wait.
  void settle(std::source_location where = std::source_location::current());

  /// What came up that nobody expected, as "title: text"; cleared by reading.
  std::vector<QString> takeUnexpected();
  /// Every box's text in the order they came, for the record.
  const std::vector<QString>& log() const { return m_log; }

 private:
  struct Answer {
    QString name;
    Matcher matches;
    Action act;
    std::shared_ptr<bool> served;
  };

  void poll();
  void serve(QWidget& dialog);

  std::filesystem::path m_pictures;
  std::list<Answer> m_answers;
  std::vector<QString> m_unexpected;
  std::vector<QString> m_log;
  std::vector<QPointer<QWidget>> m_seen;
  QTimer m_timer;
  bool m_busy = false;
  int m_quietLooks = 0;
};

/// Prints where this process's main thread stands, and which wait it is in, if it is still alive
/// after `after`, or half a minute before the test runner's limit, whichever comes first: a main
/// thread that never comes back to its wait says so before it is stopped from outside. Needs gdb
/// for the stack; says so without it.
class HangReporter {
 public:
  explicit HangReporter(std::chrono::seconds after = std::chrono::hours(24));
  ~HangReporter();
  HangReporter(const HangReporter&) = delete;
  HangReporter& operator=(const HangReporter&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_done = false;
  std::thread m_watch;
};

/// The text of a message box or the title of a dialog, for the record.
QString describe(QWidget& dialog);

}  // namespace journey
