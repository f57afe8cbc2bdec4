#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

/// A one-shot menu of `entries` at `point` of `widget`; returns the chosen entry exactly as given,
/// or an empty text when the menu was dismissed. `current` is highlighted where an entry equals it.
QString execContextMenu(QWidget* widget, const QPoint& point, const QStringList& entries,
                        const QString& current);
QString execContextMenuAt(QWidget* widget, QPoint point, const QStringList& entries,
                          const QString& current);

/// The same, with the entries of each group in a sub-menu of that name: those that start with the
/// group's text (`prefixMode`) or contain it. An entry comes back without mnemonics or "...".
QString execObjectContextMenu(QWidget* widget, const QPoint& point, const QStringList& entries,
                              const QStringList& groups, const QString& current, bool prefixMode);
