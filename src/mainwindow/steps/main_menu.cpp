/*
 * Builds the top toolbar's pop-up menus as lists of a text and an action, chosen from the present
 * state of the session, the volume, the account and the known commands. Opening a menu computes
 * its list once, shows the texts and waits; the chosen action is handed back to the caller and is
 * not run here. Plain commands go through a shared table helper, while saving, the grey value and
 * the case status have actions of their own. The menu widget closes when the pointer leaves it and
 * filters out the second click of a double click.
 */
#include "mainwindow/steps/main_menu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <utility>

#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/case/case_status.h"
#include "planning/commands/command_router.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "views/view.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;
using Entries = std::vector<mainMenu::Entry>;

// Gives the free functions below the "ToolbarTop_MainMenu" translation context. Texts taken
// through mainMenu::tr instead are looked up under "mainMenu".
class Text {
  Q_DECLARE_TR_FUNCTIONS(ToolbarTop_MainMenu)
};

constexpr char kStyleSheet[] =
    "QMenu { background-color: white; margin: 2px; }"
    "QMenu::item { padding: 2px 25px 2px 20px; border: 1px solid transparent; }"
    "QMenu::item:selected { border-color: darkblue; background: rgba(100, 100, 100, 150);"
    "  border-radius: 5px; }";

// One table row; unless stated otherwise it is offered and runs its command with kCommandToggle.
struct CommandEntry {
  QString text;
  oxaGuiCommand command;
  bool offered = true;
  int state = kCommandToggle;
};

Entries commandEntries(CTarveluneDoc& doc, std::initializer_list<CommandEntry> rows) {
  Entries entries;
  for (const CommandEntry& row : rows) {
    if (!row.offered || !doc.commands().has(row.command)) continue;
    // The row is copied because the action runs after the initializer list is gone. The document
    // is held by reference and must outlive the entry.
    entries.push_back({row.text, [&doc, row] { doc.runGuiCommand(row.command, row.state); }});
  }
  return entries;
}

bool hasCase(const CTarveluneDoc& doc) { return doc.session().activeMode() != kViewingMode; }

Entries saveEntries(CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  const bool mayEdit = session.getMode() == kEditingMode;
  Entries entries;
  if (session.isEditable() || mayEdit) {
    entries.push_back({Text::tr("Save"), [&doc] { doc.storage().saveCase(); }});
  }
  // With isEditable() false in editing mode, this entry needs a locked version, while the plain
  // Save above appears either way.
  if (session.isEditable() || (mayEdit && session.isVersionLocked())) {
    entries.push_back(
        {Text::tr("Save as new version"), [&doc] { doc.storage().saveAsNewVersion(); }});
  }
  if (hasCase(doc) && doc.application().getOpenMode() != 0) {
    entries.push_back(
        {Text::tr("Switch version"), [&doc] { doc.storage().showVersionSelectDialog(); }});
  }
  return entries;
}

Entries advancedEntries(CTarveluneDoc& doc, const ViewGroup& views) {
  const oxaDocument& model = doc.session().model();
  // A dummy volume counts as none, so the contrast and 3D settings entries stay away with it.
  const bool realVolume = hasVolumes(model) && !hasDummyVolume(model);
  const bool slicesInReach = !views.getVolumeView()->getMode();
  Entries entries = commandEntries(
      doc, {
               {Text::tr("Reset all views"), ResetViews},
               {Text::tr("Measure"), MeasureLineEnable, slicesInReach},
               {Text::tr("Contrast slice views"), ContrastSliceViews, slicesInReach && realVolume,
                kCommandOn},
               {Text::tr("3D view settings"), VRSettings, hasCase(doc) && realVolume},
               {Text::tr("Case settings"), ShowSettings, hasCase(doc)},
           });
  // Read once, so the text and the action agree: an entry reading "Hide grey value" switches it
  // off, and only switching on may bring up the help.
  const bool shown = doc.application().isShowGreyValue();
  entries.push_back(
      {shown ? mainMenu::tr("Hide grey value") : mainMenu::tr("Show grey value"), [&doc, shown] {
         doc.application().setShowGreyValue(!shown);
         if (!shown) doc.help().showHelpIfEnabled(ShowGreyValue);
       }});
  return entries;
}

Entries caseStatusEntries(CTarveluneDoc& doc) {
  Entries entries;
  for (const int status : {kRequiresAttention, kInProgress, kSolved}) {
    entries.push_back({getCaseStatusName(status), [&doc, status] {
                         // The status is compared when the entry is chosen, not when the menu is
                         // built; picking the present status runs no command.
                         if (getCaseStatus(doc.session()) != status)
                           doc.runGuiCommand(CaseStatus, status);
                       }});
  }
  return entries;
}

}  // namespace

Entries mainMenu::entries(Kind kind) const {
  switch (kind) {
    case kSave:
      return saveEntries(m_doc);
    case kHelp:
      // The question to a dental professional has its command but no entry here.
      return commandEntries(m_doc, {{Text::tr("Help"), ShowQTHelp},
                                    {Text::tr("Remote assistance"), RemoteAssistance,
                                     m_doc.account().isSet("hasRemoteAssistance")},
                                    {Text::tr("About"), About}});
    case kAdvanced:
      return advancedEntries(m_doc, m_views);
    case kPrintScreen:
      return commandEntries(m_doc, {{Text::tr("Print Screen"), PrintScreen},
                                    {Text::tr("Notes"), Notes, hasCase(m_doc)}});
    case kCaseStatus:
      return caseStatusEntries(m_doc);
  }
  // Reached only by a value outside the enumeration; an empty list makes showPopup open nothing.
  return {};
}

std::function<void()> mainMenu::showPopup(Kind kind) const {
  // Kept for the whole call, because the chosen action is later found by its position in this
  // list.
  const Entries offered = entries(kind);
  if (offered.empty()) return {};

  oxaMenu menu(kind == kSave);
  menu.setStyleSheet(kStyleSheet);
  for (const Entry& entry : offered) menu.addAction(entry.text);
  // The menu's corner lies 25 pixels left of and 20 above the pointer, which puts the pointer
  // inside it: at (500, 300) it opens at (475, 280). Starting outside, the pointer might never
  // produce the leave event that closes the menu.
  QAction* chosen = menu.exec(QCursor::pos() - QPoint(25, 20));
  // Actions were added in the order of the entries, so the third action runs the third entry.
  // Closing without a choice gives an empty function, which the caller must test before calling.
  return chosen ? offered[menu.actions().indexOf(chosen)].run : nullptr;
}

// Records the place and time that isSecondClickOfOpening compares later clicks with.
void oxaMenu::showEvent(QShowEvent* event) {
  m_openedAt = QCursor::pos();
  m_sinceOpened.start();
  QMenu::showEvent(event);
}

void oxaMenu::leaveEvent(QEvent*) {
  // The exchange reads the flag and clears it in one go, so a menu created with it survives the
  // first leave and hides on the next.
  if (!std::exchange(m_ignoreNextLeave, false)) hide();
}

bool oxaMenu::isSecondClickOfOpening(const QMouseEvent& event) const {
  // Both limits must hold. The distance is the sum of the horizontal and vertical movement: 3 and
  // 4 pixels make 7, which passes with a drag distance of 10. Before the first showing the timer
  // is invalid and no click is held back.
  return m_sinceOpened.isValid() && m_sinceOpened.elapsed() < QApplication::doubleClickInterval() &&
         (event.globalPos() - m_openedAt).manhattanLength() < QApplication::startDragDistance();
}

// Swallowing the press leaves the release without a press on the menu, and Qt's menu takes no
// choice from such a release.
void oxaMenu::mousePressEvent(QMouseEvent* event) {
  if (!isSecondClickOfOpening(*event)) QMenu::mousePressEvent(event);
}

// Qt can deliver the second click as a double-click event instead of a press, so the same test is
// needed here too.
void oxaMenu::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!isSecondClickOfOpening(*event)) QMenu::mouseDoubleClickEvent(event);
}
