#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <functional>
#include <iostream>

namespace test {

/// Opens a pop-up menu by `open` and hands it to `answer` once it shows, from within the loop that
/// the pop-up runs; `open` is what a user does to open it (a click on its button, say) and returns
/// once the pop-up has closed again.
///
/// The tests share one display with other programs, and the toolbar's pop-ups close as soon as the
/// mouse leaves them: another program that moves the display's pointer, or maps a window of its
/// own under it, makes one close before it was answered. A test moves the pointer only within a
/// pop-up that it has open, so one that the mouse leaves while it shows, and that closes with
/// nothing chosen, is opened again as a user would open it, and `answer` is run on the new one;
/// stderr tells of each. False, with a failure added, when `open` opened no pop-up, or one that
/// closed of itself before it was answered.
inline bool answerPopUp(const std::function<void()>& open,
                        const std::function<void(QMenu&)>& answer) {
  class Watch : public QObject {
   public:
    explicit Watch(const std::function<void(QMenu&)>& answer) : m_answer(answer) {
      qApp->installEventFilter(this);
    }
    ~Watch() override { qApp->removeEventFilter(this); }

    bool shown = false, answered = false, chosen = false, leftWhileShown = false;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* menu = qobject_cast<QMenu*>(watched);
      if (!menu || !menu->isWindow()) return false;
      if (event->type() == QEvent::Show && !m_menu) {
        m_menu = menu;
        shown = true;
        connect(menu, &QMenu::triggered, this, [this] { chosen = true; });
        // The show comes before the pop-up runs its loop; the answer is given from within it.
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (!m_menu || !m_menu->isVisible()) return;
              answered = true;
              m_answer(*m_menu);
            },
            Qt::QueuedConnection);
      } else if (event->type() == QEvent::Leave && menu == m_menu && menu->isVisible()) {
        leftWhileShown = true;
      }
      return false;
    }

   private:
    const std::function<void(QMenu&)>& m_answer;
    QPointer<QMenu> m_menu;
  };

  for (;;) {
    Watch watch(answer);
    open();
    if (!watch.shown) {
      ADD_FAILURE() << "no pop-up opened";
      return false;
    }
    if (watch.chosen || !watch.leftWhileShown) {
      if (watch.answered) return true;
      ADD_FAILURE() << "the pop-up closed before it was answered";
      return false;
    }
    std::cerr << "the pop-up closed as the pointer left it, moved by another program on the "
                 "display: it is opened again\n";
  }
}

/// Opens a pop-up by `open` and clicks its entry `text`, where the entry's own text is; as
/// `answerPopUp`. False, with a failure added, when the pop-up has no such entry.
inline bool chooseInPopUp(const std::function<void()>& open, const QString& text) {
  bool offered = false;
  const bool answered = answerPopUp(open, [&](QMenu& menu) {
    for (QAction* action : menu.actions()) {
      if (action->text() != text) continue;
      offered = true;
      QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
      return;
    }
    menu.close();
  });
  if (answered && !offered) ADD_FAILURE() << "the pop-up offers no " << text.toStdString();
  return answered && offered;
}

}  // namespace test
