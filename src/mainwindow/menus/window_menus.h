#pragma once

#include <QObject>
#include <memory>

class CTarveluneDoc;
class FreeMoveBoxes;
class MainWindow;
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

 private:
  void addEntry(QMenu& menu, const MenuRow& row);
  /// Commands come and go with the step: their entries show only while the program can run them.
  void showRunnableEntries(QMenu& menu) const;

  MainWindow& m_window;
  CTarveluneDoc& m_doc;
  bool m_caseSetUp = false;
  bool m_studyShown = false;
  std::unique_ptr<FreeMoveBoxes> m_freeMoveBoxes;
};
