/*
 * Runs a modal pop-up menu and returns the chosen text, as a flat list or with sub-menus. The
 * handler of the triggered action writes into a local string while `exec` blocks, so the string
 * stays empty when the menu is dismissed. The flat form reads back the untouched entry, the
 * grouped form a text derived from the caption.
 */
#include "mainwindow/panel/context_menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace {

bool belongs(const QString& entry, const QString& group, bool prefixMode) {
  return prefixMode ? entry.startsWith(group) : entry.contains(group);
}

// Doubled, so that "&" is shown and not taken for a mnemonic.
QString caption(QString entry) { return entry.replace('&', "&&"); }

QAction* addEntry(QMenu& menu, const QString& entry, QString& result) {
  QAction* action = menu.addAction(caption(entry));
  // Without an icon text of its own, an action derives it from its caption: "..." is dropped and
  // "&&" becomes "&", so "A && B..." yields "A & B".
  QObject::connect(action, &QAction::triggered, action,
                   [&result, action] { result = action->iconText(); });
  return action;
}

}  // namespace

QString execContextMenu(QWidget* widget, const QPoint& point, const QStringList& entries,
                        const QString& current) {
  QMenu menu("Context menu", widget);
  QString result;
  QAction* active = nullptr;
  for (const QString& entry : entries) {
    QAction* action = menu.addAction(caption(entry));
    // The caption has its "&" doubled, so the entry itself travels as data to be returned
    // unchanged.
    action->setData(entry);
    QObject::connect(action, &QAction::triggered, action,
                     [&result, action] { result = action->data().toString(); });
    if (entry == current) active = action;
  }
  if (active) menu.setActiveAction(active);
  menu.exec(widget->mapToGlobal(point));
  return result;
}

QString execContextMenuAt(QWidget* widget, QPoint point, const QStringList& entries,
                          const QString& current) {
  return execContextMenu(widget, point, entries, current);
}

QString execObjectContextMenu(QWidget* widget, const QPoint& point, const QStringList& entries,
                              const QStringList& groups, const QString& current, bool prefixMode) {
  QMenu menu("ContextMenu", widget);
  QString result;
  QAction* active = nullptr;
  for (const QString& entry : entries) {
    // An entry that belongs to some group appears only in sub-menus; one that matches two groups
    // appears in both.
    const bool grouped = std::any_of(groups.begin(), groups.end(), [&](const QString& group) {
      return belongs(entry, group, prefixMode);
    });
    if (grouped) continue;
    QAction* action = addEntry(menu, entry, result);
    if (entry == current) active = action;
  }
  if (active) menu.setActiveAction(active);
  for (const QString& group : groups) {
    auto* sub = new QMenu(group, &menu);
    for (const QString& entry : entries) {
      if (!belongs(entry, group, prefixMode)) continue;
      QAction* action = addEntry(*sub, entry, result);
      if (entry == current) sub->setActiveAction(action);
    }
    // A group without entries gets no sub-menu. It is deleted here because its parent would
    // otherwise keep it until the whole menu goes.
    if (sub->isEmpty()) {
      delete sub;
      continue;
    }
    menu.addMenu(sub);
  }
  menu.exec(widget->mapToGlobal(point));
  return result.replace("&&", "&");
}
