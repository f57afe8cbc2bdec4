#pragma once

class MainWindow;

// The file commands of the menu bar: each asks through the document's prompts where to read or
// write, and tells the user when that fails. A cancelled choice changes nothing.

/// Reads a template design file into the version's design; a file that cannot be read, or is not
/// a design, leaves the design as it was.
void importStentConstruction(MainWindow& window);
/// Writes the version's design to a file of the user's choice.
void exportStentConstruction(MainWindow& window);
