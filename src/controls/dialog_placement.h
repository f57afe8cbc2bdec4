#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

class QCoreApplication;
class QWidget;

/// Where a widget of `size` goes: centred in `area`, or centred on `cursor` and then moved as
/// little as needed to lie wholly inside `area`.
QPoint placedAt(QSize size, const QRect& area, std::optional<QPoint> cursor);

/// Gives the widget its size hint and places it on the available area of the screen that shows
/// `reference` (the cursor's screen with `atCursor`).
void placeDialog(QWidget& widget, bool atCursor, const QWidget* reference);

/// Where a window of `size` goes on `area` so that it covers none of `keepClear`: the place whose
/// middle lies nearest `middle`; where every place covers some, the nearest of those that cover
/// the fewest. Wholly inside `area` as far as its size lets.
QPoint placedClear(QSize size, const QRect& area, const std::vector<QRect>& keepClear,
                   QPoint middle);

/// What a user clicks or reads on `window`, on the screen: the shown buttons, boxes, sliders,
/// fields, texts and pictured labels that it draws, and the frames of the windows of its own that
/// stand over it, as its help, but `except` and what lies in it.
std::vector<QRect> controlsOnScreen(const QWidget& window, const QWidget* except = nullptr);

/// Places `box`, a window over `window`, where its frame covers none of the window's controls
/// (`controlsOnScreen`): as near the middle of the window as that lets, on the available area of
/// its screen. Progress and busy boxes go there: modal, they still hide what the user waits to
/// use.
void placeClearOfControls(QWidget& box, const QWidget& window);

/// Gives `box` the first of `sizes` at which it finds a place as `placeClearOfControls` does that
/// covers none of the window's controls, and moves it there. Where no size finds one, it takes the
/// size and place that cover the fewest, the earlier size where they tie. Returns how many it
/// covers there, leaving the screen counted as one; with no sizes, the box stays as it was.
std::size_t placeAtOneOf(QWidget& box, const QWidget& window, const std::vector<QSize>& sizes);

/// Whether the frame of `box`, as it stands, covers a control of `window` or leaves its screen.
bool coversControls(const QWidget& box, const QWidget& window);

/// Has every layout under `root` measure what it holds anew. A layout keeps the sizes that it was
/// told until a widget in it says that its own have changed, and a text or a font set on a widget
/// tells only the layout right above it: one set before the window was first laid out leaves the
/// layouts further up with the sizes of before.
void measureAnew(QWidget& root);

/// Places the top-level `window`, before it is first shown, in the middle of the available area of
/// its screen, its frame allowed for, and wholly on it as far as its size lets. A window manager
/// may place a window of its own accord where it runs off the screen.
void placeInMiddleOfScreen(QWidget& window);

/// From now on every dialog that comes up stays inside the available area of its screen: one that
/// asks for more room than the screen has, as on a small or much scaled screen, is shrunk to it,
/// down to its least size, and placed wholly on it as far as that size lets.
void keepDialogsOnScreen(QCoreApplication& application);

/// The least width of `window` at which the window manager shows its whole title beside the
/// window's icon and its buttons: the title as the platform writes it, with the program's name.
int widthForWholeTitle(const QWidget& window);
