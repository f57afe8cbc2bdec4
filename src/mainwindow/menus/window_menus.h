#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class CTarveluneDoc;
class FreeMoveBoxes;
class MainWindow;
class QAction;
class QMenu;
struct MenuRow;

/// The window's menu bar: research, study and developer menus that the shell's "menuOptions"
/// selects for the account. The bar is empty until a case has been set up, and is built anew from
/// `menuRows` each time the menus are due, so that a second case adds nothing.
class WindowMenus : public QObject {
 public:
  explicit WindowMenus(MainWindow& window);
  ~WindowMenus() override;

  /// Bit 0 "&Stent", 1 "&Beta functions", 2 "&ZAZ Study Precision" (with the debug console), 3
  /// "&STG", 10 all of them and "&File", "&View", "&Edit" and "&Projects" before. 0 until the
  /// shell says otherwise.
  unsigned menuOptions() const;
  /// Builds the bar anew. A menu without entries is left out.
  void buildMenus();

  FreeMoveBoxes& freeMoveBoxes() const { return *m_freeMoveBoxes; }

  /// Says what an entry did, or why it could not, in the 3-D view's status line, for a few
  /// seconds: for what the views do not show.
  void tell(const QString& text);
  /// While an entry chosen in its open menu is carried out: where it stood on the screen. None for
  /// an entry that came by its shortcut.
  std::optional<QPoint> chosenEntryPlace() const { return m_chosenEntryPlace; }

 private:
  void addEntry(QMenu& menu, const MenuRow& row);
  /// Commands come and go with the step: their entries show only while the program can run them.
  void showRunnableEntries(QMenu& menu) const;
  /// Carries out the entry, knowing where it was chosen.
  void carryOut(QAction& action, const std::function<void()>& work);

  MainWindow& m_window;
  CTarveluneDoc& m_doc;
  bool m_caseSetUp = false;
  bool m_studyShown = false;
  std::unique_ptr<FreeMoveBoxes> m_freeMoveBoxes;
  // The entry under the keys or the mouse in the menu that is open or has just closed.
  QPointer<QMenu> m_hoveredMenu;
  QPointer<QAction> m_hoveredAction;
  std::optional<QPoint> m_chosenEntryPlace;
  QTimer m_noticeEnd;
};
