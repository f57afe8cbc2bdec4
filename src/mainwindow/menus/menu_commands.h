#pragma once

class MainWindow;
class oxaPolyData;

// The entries of the menu bar that are neither a command nor a file: the case, the version, the
// views and the developer's tools. Each acts on the window's document.

/// Takes every surface and implant of the current version out of the views.
void newFile(MainWindow& window);
void saveFile(MainWindow& window);
void selectVersion(MainWindow& window);
/// The active surface; without one, says so in the 3-D view's status line, for the entries
/// that work on it.
const oxaPolyData* activeOrTell(MainWindow& window);

/// Unlocks the active version; an unlocked one stays so, and the user is told.
void unlockVersion(MainWindow& window);
/// Replaces the version's template design by that of the version it was made from.
void copyStentPrevious(MainWindow& window);
/// Switches the 3-D view's lights. While logging is on, the grid test file goes to the debug
/// folder.
void menuSlot1(MainWindow& window);
/// The chooser of the current version's meshes at the mouse: a pick activates one, with Shift
/// deletes it.
void menuSlot2(MainWindow& window);
/// Resets the four cameras while there is an active surface.
void menuSlot3(MainWindow& window);
void menuSlotChangeLanguage(MainWindow& window);

/// Makes the other jaw the current one and saves.
void jawToggle(MainWindow& window);
/// Computes the volume's histogram anew, and saves the case with its volume.
void newHisto(MainWindow& window);
/// Asks for the size of the version's photograph in the 3-D view, as a factor on its pixels.
void changeScaleOf2DImage(MainWindow& window);
/// The active surface's free box in the 3-D view: made on the first call, then off and on in turn.
void enable3dMove(MainWindow& window);
/// Hides the active surface, as an undo step.
void hideElement(MainWindow& window);
/// Moves the active surface back to where its file has it, as an undo step.
void resetElementTrafo(MainWindow& window);
/// Shows every hidden surface of the version, one undo step each.
void showElements(MainWindow& window);
