#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QCoreApplication;
class QWidget;

/// Where a widget of `size` goes: centred in `area`, or centred on `cursor` and then moved as
/// little as needed to lie wholly inside `area`.
QPoint placedAt(QSize size, const QRect& area, std::optional<QPoint> cursor);

/// Gives the widget its size hint and places it on the available area of the screen that shows
/// `reference` (the cursor's screen with `atCursor`).
void placeDialog(QWidget& widget, bool atCursor, const QWidget* reference);

/// Has every layout under `root` measure what it holds anew. A layout keeps the sizes that it was
/// told until a widget in it says that its own have changed, and a text or a font set on a widget
/// tells only the layout right above it: one set before the window was first laid out leaves the
/// layouts further up with the sizes of before.
void measureAnew(QWidget& root);

/// From now on every dialog that comes up stays inside the available area of its screen: one that
/// asks for more room than the screen has, as on a small or much scaled screen, is shrunk to it,
/// down to its least size, and placed wholly on it as far as that size lets.
void keepDialogsOnScreen(QCoreApplication& application);

/// The least width of `window` at which the window manager shows its whole title beside the
/// window's icon and its buttons: the title as the platform writes it, with the program's name.
int widthForWholeTitle(const QWidget& window);
