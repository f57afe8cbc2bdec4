#pragma once

class MainWindow;

// The file commands of the menu bar: each asks through the document's prompts where to read or
// write, and tells the user when that fails. A cancelled choice changes nothing.

/// Reads a template design file into the version's design; a file that cannot be read, or is not
/// a design, leaves the design as it was.
/// Asks for a partner's order folder and brings the order into the case.
void importPrentix(MainWindow& window);
void importStentConstruction(MainWindow& window);
/// Writes the version's design to a file of the user's choice.
void exportStentConstruction(MainWindow& window);

/// Reads a single DICOM picture and shows it in the 3-D view, outside the case.
void importImage(MainWindow& window);
/// Asks for the patient's name, which the first volume keeps, and birthday; stores both and
/// rewrites the volume file. Cancelling either question changes nothing.
void editPatientNameAndBirthday(MainWindow& window);
/// Adds each mesh of a 3dm file as a surface of the file's name, with its texture; a VRML scene and
/// a PLY mesh are only shown in the 3-D view.
void importVRML(MainWindow& window);
/// Prints the plans of a drilling-device plan file, and compares them when there are two (see
/// `readPlanFile`).
void hurnelAB(MainWindow& window);
/// Shows STL and POL files in a view of their own.
void viewMesh(MainWindow& window);
/// Writes an encrypted copy of the catalogue where the user chooses.
void encryptDatabase(MainWindow& window);
/// Writes the middle half of the first volume along each axis as a MetaImage file where the user
/// chooses.
void createIOSVolumeFile(MainWindow& window);
/// Whether the program brings the evaluation body that `imprintTextOntoVortalBody` engraves.
bool hasEvaluationBody();
/// Engraves a text of the user's, the time by default, into the evaluation body and writes it as
/// STL where the user chooses.
void imprintTextOntoVortalBody(MainWindow& window);
/// The exports of the volume; see `exportVolumeAsDicom` and `exportForPhone`.
void exportVolumeAsDICOM(MainWindow& window);
void iPhoneExportSlot(MainWindow& window);
