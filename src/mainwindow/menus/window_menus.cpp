/*
 * Fills the main window's menu bar from a shared table of rows and runs the chosen entries. A
 * rebuild drops the old menus, then keeps the titles that the account's option bits select and
 * that have something to offer. Each row becomes an action holding either a command id, run
 * through the document, or a function called with the window. Both go through one path that first
 * lets the case refuse the change and then records where the entry was clicked.
 */
#include "mainwindow/menus/window_menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <utility>

#include "mainwindow/main_window.h"
#include "mainwindow/menus/free_move_boxes.h"
#include "mainwindow/menus/menu_table.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "views/view.h"

namespace {

constexpr unsigned kAllMenus = 1U << 10;
// Marks actions that run a command, so that showRunnableEntries can tell them from function
// entries and separators.
constexpr char kCommandProperty[] = "guiCommand";
// Long enough to be read twice.
constexpr int kNoticeMilliseconds = 8000;

constexpr MenuTitle kMenuOrder[] = {MenuTitle::File,     MenuTitle::View,  MenuTitle::Edit,
                                    MenuTitle::Projects, MenuTitle::Stent, MenuTitle::Beta,
                                    MenuTitle::Study,    MenuTitle::Stg};

// The bit that brings a menu on its own; the first four come only with all of them.
std::optional<int> ownBit(MenuTitle menu) {
  switch (menu) {
    case MenuTitle::Stent:
      return 0;
    case MenuTitle::Beta:
      return 1;
    case MenuTitle::Study:
      return 2;
    case MenuTitle::Stg:
      return 3;
    default:
      return std::nullopt;
  }
}

bool isSelected(MenuTitle menu, unsigned options) {
  const std::optional<int> bit = ownBit(menu);
  // Options 6 (binary 110) select bits 1 and 2, so Beta and Study; 1024 selects every title. A
  // title without a bit of its own must not reach the shift, hence the test of bit first.
  return (options & kAllMenus) || (bit && (options >> *bit & 1U));
}

QString textOf(const char* text, bool translated) {
  return translated ? QCoreApplication::translate("MainWindow", text) : QString::fromUtf8(text);
}

bool isOffered(const MenuRow& row) { return !row.offered || row.offered(); }

bool hasEntries(MenuTitle menu) {
  for (const MenuRow& row : menuRows()) {
    // Separators have no text and do not count, so a menu left with nothing else is skipped.
    if (row.menu == menu && row.text && isOffered(row)) return true;
  }
  return false;
}

}  // namespace

WindowMenus::WindowMenus(MainWindow& window)
    : m_window(window),
      m_doc(window.document()),
      m_freeMoveBoxes(std::make_unique<FreeMoveBoxes>(m_doc)) {
  // The hook outlives the window.
  m_doc.loading().add(LoadStage::Account, [self = QPointer(this)] {
    // This sets the flag and builds nothing: the bar stays empty until buildMenus next runs.
    if (self) self->m_caseSetUp = true;
  });
  m_doc.ui().subscribe(Refresh::Menus, this, [this] { buildMenus(); });
  m_noticeEnd.setSingleShot(true);
  connect(&m_noticeEnd, &QTimer::timeout, this, [this] {
    // The view is looked up when the time is up, as it may have gone since the notice was shown.
    if (CTarveluneView* view = m_doc.sliceViews().getVolumeView()) view->showStatusText({});
  });
}

WindowMenus::~WindowMenus() = default;

unsigned WindowMenus::menuOptions() const {
  return m_doc.account().settings.menuOptions.value_or(0);
}

void WindowMenus::buildMenus() {
  QMenuBar& bar = *m_window.menuBar();
  // An entry's own command may rebuild the menus while its menu is still delivering the click.
  for (QMenu* menu : bar.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
    // A dropped menu still lives until the event loop deletes it; its late signals must not touch
    // the hover state of the new ones.
    menu->disconnect(this);
    menu->deleteLater();
  }
  bar.clear();
  if (!m_caseSetUp) return;

  const unsigned options = menuOptions();
  // The console opens when Study goes from unselected to selected: options 0 then 4 open it, a
  // rebuild with 4 again does not.
  const bool studyWasShown = std::exchange(m_studyShown, isSelected(MenuTitle::Study, options));
  if (m_studyShown && !studyWasShown) m_window.showConsole();
  for (const MenuTitle title : kMenuOrder) {
    if (!isSelected(title, options) || !hasEntries(title)) continue;
    QMenu& menu = *bar.addMenu(QString::fromUtf8(menuTitleText(title)));
    for (const MenuRow& row : menuRows()) {
      if (row.menu == title && isOffered(row)) addEntry(menu, row);
    }
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { showRunnableEntries(menu); });
    connect(&menu, &QMenu::hovered, this, [this, &menu](QAction* action) {
      m_hoveredMenu = &menu;
      m_hoveredAction = action;
    });
    // The chosen entry is carried out as its menu closes, before the loop turns again.
    connect(&menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { m_hoveredAction = nullptr; }); });
    // A hidden action is disabled along with its shortcut, so this has to be right before the menu
    // is first opened.
    showRunnableEntries(menu);
  }
}

void WindowMenus::addEntry(QMenu& menu, const MenuRow& row) {
  if (!row.text) {
    menu.addSeparator();
    return;
  }
  auto* action = menu.addAction(textOf(row.text, row.translatedText));
  action->setStatusTip(textOf(row.statusTip, row.translatedTip));
  if (row.shortcut != 0) action->setShortcut(QKeySequence(row.shortcut));
  // Refused before the entry asks anything, with the case's reason.
  const auto refused = [this, action, changes = row.changesCase] {
    // The ampersand marking the mnemonic is taken out of the name given with the refusal.
    return changes && refuseChangeOfCase(m_doc, QString(action->text()).remove('&'));
  };
  if (const auto* command = std::get_if<oxaGuiCommand>(&row.action)) {
    action->setProperty(kCommandProperty, static_cast<int>(*command));
    connect(action, &QAction::triggered, this, [this, action, refused, id = *command] {
      if (!refused()) carryOut(*action, [this, id] { m_doc.runGuiCommand(id); });
    });
  } else if (const auto* function = std::get_if<MenuFunction>(&row.action)) {
    connect(action, &QAction::triggered, this, [this, action, refused, call = *function] {
      if (!refused()) carryOut(*action, [this, call] { call(m_window); });
    });
  }
}

void WindowMenus::carryOut(QAction& action, const std::function<void()>& work) {
  const bool fromMenu = m_hoveredAction == &action && m_hoveredMenu;
  // The place is worked out before the work starts, since that may rebuild the menus. The previous
  // value is kept so that an entry carried out inside another gives it back.
  const std::optional<QPoint> outer = std::exchange(
      m_chosenEntryPlace, fromMenu ? std::optional(m_hoveredMenu->mapToGlobal(
                                         m_hoveredMenu->actionGeometry(&action).center()))
                                   : std::nullopt);
  work();
  // The action may be deleted by now, so nothing after the work uses it.
  m_chosenEntryPlace = outer;
}

void WindowMenus::tell(const QString& text) {
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  if (!view) return;
  view->showStatusText(text);
  // Starting a running timer restarts it, so a second notice gets its full time.
  m_noticeEnd.start(kNoticeMilliseconds);
}

void WindowMenus::showRunnableEntries(QMenu& menu) const {
  for (QAction* action : menu.actions()) {
    const QVariant command = action->property(kCommandProperty);
    if (command.isValid()) {
      action->setVisible(m_doc.commands().canRun(static_cast<oxaGuiCommand>(command.toInt())));
    }
  }
}
