#pragma once

#include <QObject>
#include <functional>
#include <vector>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

/// Makes room on a toolbar that is narrower than its buttons: first its logo goes, then its last
/// buttons, from the right end on, move to a strip that an arrow at that end opens below it, and
/// then the bars that a step lays out beside the steps. They come back, in their places, as the
/// toolbar gets wider. The toolbar's layout has no spacing, so that each of them takes exactly its
/// own least width from it.
///
/// The strip is a pop-up: a click beside it, the arrow or Escape closes it, and so does the
/// program's losing the keyboard while the strip has it. Opened while no window of the program
/// has the keyboard (a desktop that gives it to none, or the program losing it as the strip
/// opens), it stays open as the program goes, or stays, without it: the window system tells of
/// that loss only after the strip has opened, and it says nothing about the strip.
class ToolbarOverflow : public QObject {
  Q_OBJECT

 public:
  /// `movable` lists the buttons that may move, the rightmost first; `arrowGroup` is the layout at
  /// the toolbar's right end, which takes the arrow last. A click on a button in the strip closes
  /// the strip before the button's own handlers run, as long as this is made before they are
  /// connected.
  ToolbarOverflow(QWidget& toolbar, QLabel& logo, std::vector<QAbstractButton*> movable,
                  QHBoxLayout& arrowGroup);

  /// Lets a step's bar, laid out in one of the toolbar's rows now, make way after the buttons, the
  /// last added first; it leaves them when it is deleted. A click on one of its buttons in the
  /// strip closes the strip before the handlers connected after this. Where another row keeps the
  /// column of the bar's row as wide as `columnLeast` says at least, the bar frees only what
  /// its row is wider.
  void addMovable(QWidget& bar, std::function<int()> columnLeast = {});

  /// Moves the logo and the buttons for the toolbar's width now; nothing moves where none need.
  void fit();
  /// The width that the toolbar needs at the least: with no logo and every button in the strip.
  int leastWidth() const;

  bool isInStrip(const QWidget& button) const;
  QToolButton& arrow() const { return *m_arrow; }
  QFrame& strip() const { return *m_strip; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Home {
    QWidget* button;
    QHBoxLayout* group;
    int index;
    Qt::Alignment alignment;
    /// None where the group's row alone sets its column's width.
    std::function<int()> columnLeast;
  };

  Home homeOf(QWidget& button);
  void forget(QObject* button);

  /// What the toolbar's layout needs, the logo and the arrow left out, with the first `moved` of
  /// the buttons in the strip and the others at home.
  int widthMoving(std::size_t moved) const;
  bool anyShownAmong(std::size_t moved) const;
  void moveOut(const Home& home);
  void moveHome(const Home& home);
  void placeStrip();
  void showStrip();
  void fitLater();
  /// Whether the strip is asked to close as the program loses the keyboard, without having had
  /// it since it opened.
  bool isStaleDeactivation() const;

  QWidget& m_toolbar;
  QLabel& m_logo;
  QToolButton* m_arrow;
  QFrame* m_strip;
  QHBoxLayout* m_stripRow;
  std::vector<Home> m_homes;
  /// How many of `m_homes`, from the first, are in the strip.
  std::size_t m_moved = 0;
  bool m_logoShown = true;
  bool m_fitting = false;
  bool m_fitQueued = false;
  /// Since the strip last opened, no window of the program has had the keyboard.
  bool m_openedWithoutKeyboard = false;
  /// The program's state as last announced: while the application changes it, what it says
  /// already differs from this.
  Qt::ApplicationState m_announcedState;
};
