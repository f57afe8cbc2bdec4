#pragma once

#include <QCoreApplication>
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

/// A pop-up that closes when the mouse leaves it.
class oxaMenu : public QMenu {
 public:
  explicit oxaMenu(bool ignoreNextLeave) : m_ignoreNextLeave(ignoreNextLeave) {}

 protected:
  void leaveEvent(QEvent* event) override;

 private:
  bool m_ignoreNextLeave;
};
