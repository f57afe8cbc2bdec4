#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <functional>
#include <vector>

class CTarveluneDoc;
class ViewGroup;

/// The pop-up menus of the top toolbar. Their entries are worked out whenever one opens, so they
/// are never behind the case or the language.
class mainMenu {
  Q_DECLARE_TR_FUNCTIONS(mainMenu)

 public:
  enum Kind { kSave = 1, kHelp, kAdvanced, kPrintScreen, kCaseStatus };

  struct Entry {
    QString text;
    std::function<void()> run;
  };

  mainMenu(CTarveluneDoc& doc, const ViewGroup& views) : m_doc(doc), m_views(views) {}

  /// None whose command the program lacks.
  std::vector<Entry> entries(Kind kind) const;
  /// Opens under the mouse and waits. Returns what was chosen, for the caller to run; may be empty.
  std::function<void()> showPopup(Kind kind) const;

 private:
  CTarveluneDoc& m_doc;
  const ViewGroup& m_views;
};

/// A pop-up that closes when the mouse leaves it. It opens under the pointer, over its first entry,
/// so the second click of a double click on the button that opened it would choose that entry:
/// a press that comes within the double-click time and where the pointer was when it opened is
/// not taken as a choice.
class oxaMenu : public QMenu {
 public:
  explicit oxaMenu(bool ignoreNextLeave) : m_ignoreNextLeave(ignoreNextLeave) {}

 protected:
  void showEvent(QShowEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool isSecondClickOfOpening(const QMouseEvent& event) const;

  bool m_ignoreNextLeave;
  QPoint m_openedAt;
  QElapsedTimer m_sinceOpened;
};
