/*
 * Drives a Qt window from a test: it waits for conditions, clicks and types into widgets, answers
 * dialogs as they come up and reports where a run hangs. The waits turn the event loop on the main
 * thread, and the dialog watcher's timer fires inside them, so an answer's action may itself click
 * or wait while an outer wait is still on the stack. One clock, restarted with each test, and the
 * runner's limit decide both when waits give up and when the hang reporter speaks. The reporter
 * runs on its own thread and shares only atomics with the waits.
 */
#include "tests/journey/window_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

namespace journey {

namespace {

using Clock = std::chrono::steady_clock;

// Kept as a plain tick count in an atomic, because the hang reporter's thread reads it while the
// main thread may restart it. Until the first test starts it holds the time this file's statics
// were set up.
std::atomic<Clock::rep> testStart{Clock::now().time_since_epoch().count()};

/// Each test of a run starts its own time.
class TestStart : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    testStart = Clock::now().time_since_epoch().count();
  }
};

// Runs before main, so the listener is in place for the first test. The listener list takes
// ownership of it.
[[maybe_unused]] const bool kStartsCounted = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new TestStart);
  return true;
}();

// Zero stands for no limit, which covers a variable that is unset, not a number, zero or negative.
std::chrono::seconds runnersLimit() {
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("TARVELUNE_TEST_LIMIT", &ok);
  return ok && seconds > 0 ? std::chrono::seconds(seconds) : std::chrono::seconds::zero();
}

std::chrono::milliseconds sinceTestStart() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock::now() - Clock::time_point(Clock::duration(testStart.load())));
}

/// The wait that the main thread is in, for a report from another thread.
std::atomic<const char*> waitFile{nullptr};
std::atomic<unsigned> waitLine{0};

std::string place(const std::source_location& where) {
  return std::filesystem::path(where.file_name()).filename().string() + ":" +
         std::to_string(where.line());
}

}  // namespace

// With a limit of 300 s and 100 s gone, 300 - 60 - 100 leaves 140 s. At 250 s the sum is negative
// and becomes zero, so a wait then tests its condition once and gives up.
std::chrono::milliseconds timeLeftToWait() {
  const std::chrono::seconds limit = runnersLimit();
  if (limit == std::chrono::seconds::zero()) return test::kHung;
  constexpr std::chrono::seconds kToReport{60};
  return std::max(std::chrono::milliseconds::zero(), limit - kToReport - sinceTestStart());
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::source_location where) {
  const std::chrono::milliseconds left = timeLeftToWait();
  const QDeadlineTimer deadline(std::min(limit, left));
  // The outer wait's place is kept and put back at the end, since a dialog's action may wait
  // inside another wait.
  const char* outerFile = waitFile.exchange(where.file_name());
  const unsigned outerLine = waitLine.exchange(where.line());
  bool held = true;
  // The condition is tested before the deadline, so one that came true during the last turn still
  // counts.
  while (!(held = done())) {
    if (deadline.hasExpired()) break;
    // The nested loop sleeps until an event or the short timer wakes it, so waiting costs nothing.
    QEventLoop loop;
    // The loop returns only when this timer quits it, so the condition is tested about every 20
    // ms, or later if a handler opens a modal loop of its own.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  waitFile = outerFile;
  waitLine = outerLine;
  // A wait with a shorter limit than a hang's ends quietly, as its caller may expect that; the
  // result alone tells.
  if (!held && limit >= test::kHung) {
    std::cerr << "gave up the wait at " << place(where) << " after "
              << std::chrono::duration_cast<std::chrono::seconds>(std::min(limit, left)).count()
              << " s" << (left < limit ? ", near the test runner's limit" : "") << std::endl;
  }
  return held;
}

void chooseInFileDialog(QFileDialog& dialog, const QString& name) {
  if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) {
    edit->clear();
    QTest::keyClicks(edit, name);
  }
  dialog.selectFile(name);
  // accept is protected in QFileDialog but public in QDialog; the call is virtual and still
  // reaches the file dialog's version.
  static_cast<QDialog&>(dialog).accept();  // the file dialog's own checks, as its Save button
}

QAbstractButton* findButton(QWidget& within, const QString& text) {
  for (QAbstractButton* button : within.findChildren<QAbstractButton*>()) {
    // text() returns a copy, so the button keeps its mnemonic. Every ampersand goes: "&Save" is
    // found as "Save", but "Save && Close" only with two spaces in the middle.
    if (button->isVisible() && button->text().remove('&') == text) return button;
  }
  return nullptr;
}

QString firstSqueezed(QWidget& within) {
  const auto squeezed = [](QWidget& widget, const QString& text) {
    // Widgets without text are passed over, so an empty result can only mean that nothing is
    // squeezed.
    return widget.isVisible() && !text.isEmpty() &&
           widget.width() < widget.minimumSizeHint().width();
  };
  for (QLabel* label : within.findChildren<QLabel*>()) {
    if (squeezed(*label, label->text())) return label->text();
  }
  for (QAbstractButton* button : within.findChildren<QAbstractButton*>()) {
    if (squeezed(*button, button->text())) return button->text();
  }
  return {};
}

void click(QWidget& widget, QPoint at) {
  if (at == QPoint(-1, -1)) at = widget.rect().center();
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at);
}

QString describe(QWidget& dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    QString text = box->windowTitle() + ": " + box->text();
    if (!box->informativeText().isEmpty()) text += " / " + box->informativeText();
    return text;
  }
  return dialog.windowTitle() + " (" + dialog.metaObject()->className() + ")";
}

DialogWatcher::DialogWatcher(std::filesystem::path pictures) : m_pictures(std::move(pictures)) {
  // The connection ends with the timer, a member, so no look can come after the watcher is gone.
  QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
  m_timer.start(40);
}

std::shared_ptr<bool> DialogWatcher::expect(QString name, Matcher matches, Action act) {
  // The flag is shared with the caller because the answer itself is erased once it is used.
  auto served = std::make_shared<bool>(false);
  m_answers.push_back({std::move(name), std::move(matches), std::move(act), served});
  return served;
}

std::shared_ptr<bool> DialogWatcher::expectMessage(QString name, QString part, QString button) {
  return expect(
      std::move(name),
      [part](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        // The two texts are joined without a space, which matters for a part that spans both.
        return box && (box->text() + box->informativeText()).contains(part);
      },
      [button](QWidget& dialog) {
        if (QAbstractButton* found = findButton(dialog, button)) return click(*found);
        // Left open, the message would hold the road until every wait ran out.
        ADD_FAILURE() << "the message has no button " << button.toStdString();
        static_cast<QMessageBox&>(dialog).reject();
      });
}

void DialogWatcher::settle(std::source_location where) {
  // A look that finds a new dialog ends there, and one that finds a dialog still being answered
  // does not look: a quiet look comes only once every dialog open at its time has been met.
  const int before = m_quietLooks;
  if (!waitUntil([&] { return m_quietLooks != before; }, test::kHung, where)) {
    ADD_FAILURE_AT(where.file_name(), where.line())
        << "the dialogs did not settle; the last one: "
        << (m_log.empty() ? std::string("none") : m_log.back().toStdString());
  }
}

std::vector<QString> DialogWatcher::takeUnexpected() { return std::exchange(m_unexpected, {}); }

void DialogWatcher::poll() {
  if (m_busy) return;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !(qobject_cast<QDialog*>(widget))) continue;
    // A destroyed dialog's pointer reads null, so a new dialog at the same address is not taken
    // for the old one.
    const bool seen = std::ranges::any_of(m_seen, [&](const auto& w) { return w == widget; });
    if (seen) continue;
    // Noted before it is served, or looks made while its action waits would serve it again.
    m_seen.emplace_back(widget);
    // One dialog at a time, and only once the loop that shows it has started.
    m_busy = true;
    QTimer::singleShot(0, &m_timer, [this, dialog = QPointer<QWidget>(widget)] {
      // Cleared before serving, so that dialogs opened by the action are met while it still runs.
      m_busy = false;
      if (dialog) serve(*dialog);
    });
    return;
  }
  // A dialog that was hidden is forgotten, so showing the same object again gets a new answer.
  std::erase_if(m_seen, [](const auto& widget) { return !widget || !widget->isVisible(); });
  ++m_quietLooks;
}

void DialogWatcher::serve(QWidget& dialog) {
  // Such as the choice of a series when the folder holds only one: it closes before it is seen.
  if (!dialog.isVisible()) return;
  const QString text = describe(dialog);
  m_log.push_back(text);
  for (auto answer = m_answers.begin(); answer != m_answers.end(); ++answer) {
    if (!answer->matches(dialog)) continue;
    dialog.grab().save(QString::fromStdString((m_pictures / "").string()) + answer->name + ".png");
    // The action is copied out and its answer erased first, because it may turn the event loop and
    // change the list. The flag is already true when the action starts, so a test that needs the
    // action's outcome must wait for that as well.
    const auto act = answer->act;
    *answer->served = true;
    m_answers.erase(answer);
    act(dialog);
    return;
  }
  // Help, notices and progress come and go by themselves.
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  if (!box && (!dialog.isModal() || qobject_cast<QProgressDialog*>(&dialog))) return;
  m_unexpected.push_back(text);
  if (box) {
    QAbstractButton* button = box->defaultButton();
    if (!button) button = box->escapeButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
    if (button) click(*button);
  } else if (auto* other = qobject_cast<QDialog*>(&dialog)) {
    dialog.grab().save(QString::fromStdString((m_pictures / "").string()) + "unexpected-" +
                       QString(dialog.metaObject()->className()) + ".png");
    other->reject();
  }
}

HangReporter::HangReporter(std::chrono::seconds after)
    : m_watch([this, after, pid = getpid()] {
        std::unique_lock lock(m_mutex);
        // Before the runner's limit, or the stack would not be printed.
        std::chrono::milliseconds wait = after;
        // With a limit of 300 s this falls 270 s into the test, 30 s after the waits have given
        // up, so a main thread that still returns to its wait can report first.
        if (const auto limit = runnersLimit(); limit > std::chrono::seconds::zero())
          wait = std::min(wait, limit - std::chrono::seconds(30) - sinceTestStart());
        if (m_ended.wait_for(lock, wait, [this] { return m_done; })) return;
        std::cerr << "still running after " << sinceTestStart().count() / 1000 << " s";
        if (const char* file = waitFile.load())
          std::cerr << ", in the wait at " << std::filesystem::path(file).filename().string() << ":"
                    << waitLine.load();
        std::cerr << "; the main thread stands at:" << std::endl;
        const std::string command = "gdb -p " + std::to_string(pid) +
                                    " -batch -nx -ex 'thread 1' -ex 'bt 40' 2>/dev/null"
                                    " | grep '^#' 1>&2";
        // The status is that of grep, the last in the pipe: it fails when no stack frame was
        // printed, as when gdb is missing.
        if (std::system(command.c_str()) != 0) std::cerr << "gdb could not look" << std::endl;
      }) {}

HangReporter::~HangReporter() {
  {
    // Set under the mutex, so that the change cannot fall between the thread's test of the flag
    // and its sleep.
    const std::scoped_lock lock(m_mutex);
    m_done = true;
  }
  m_ended.notify_all();
  m_watch.join();
}

}  // namespace journey
