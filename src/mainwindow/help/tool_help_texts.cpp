// The help of the tools whose text does not depend on the case: what each does, said once.

#include "mainwindow/help/help_text_parts.h"

namespace {

using enum oxaGuiCommand;

// PRWaxupFit and PRCommonFit both show this text, so rewording it changes the help of both.
// QT_TRANSLATE_NOOP marks the literal for Qt's lupdate under the context "HelpWindow" and leaves
// it as it is; the translation is looked up later, in toolHelp(). The English string is itself the
// key of that lookup: once a word changes here, an existing translation no longer matches until
// the translation files are updated too.
constexpr const char* kFineFitText = QT_TRANSLATE_NOOP(
    "HelpWindow",
    "If there are only little artefacts you might try to optimize the alignment by clicking "
    "on<br /><img src=\":/images/Toolbar-oben/Button_P8_3_off.png\" /><br />else do the "
    "alignment manually");
// PRWaxupAlign and PRCommonAlign share this text. PlusButtonCoarseFit has a shorter one of its own
// in the table that also asks for 3-5 point pairs, so a change to that range has to be made in
// both places. The adjacent literals join into one string before it serves as the translation key:
// where a line breaks does not matter, but the space at the end of a piece does, or two words run
// together. The markup belongs to the key as well, so translations have to carry the same tags.
constexpr const char* kPointPairsText = QT_TRANSLATE_NOOP(
    "HelpWindow",
    "Please select 3-5 point pairs:<br /> Choose \"Pick point\", then for each pair click one "
    "point "
    "on the surface data<br />and a corresponding point on the volume data<br /><br />Both views "
    "show the jaw from the side of its teeth, the same way round: a tooth on the left of one view "
    "is on the left of the other. Where the CT shows both jaws, the other jaw is cut away where "
    "the two rows of teeth meet; where they cannot be told apart, both views turn towards the "
    "front until the teeth show.");

// One row of the table that toolHelp() searches. The rows are brace-initialized by position, so
// the order of the members is the order of the values in each row; swapping the two text members
// would compile and exchange the wordings. The pointers refer to string literals, or to the
// constants above, which live as long as the program, so a row owns nothing and may be copied
// freely.
struct FixedText {
  // The key of the row. It has to be unique in the table: the search stops at the first match, so
  // a second row for the same command would compile and never be shown. Two commands may well
  // share one text, as PRWaxupFit and PRCommonFit do, but each needs its own row.
  oxaGuiCommand command;
  // The English source text, not yet translated, and with HTML tags in some rows. It must not be
  // null, because it is what toolHelp() hands to tr() whenever the other wording is missing or
  // does not apply. A literal written straight into a row needs its own QT_TRANSLATE_NOOP,
  // otherwise lupdate does not collect it and it stays English in every language.
  const char* text;
  // The wording for an edition whose isFaltrumEdition() is true. A row that leaves it out gets
  // null, which means that the text above serves both kinds of edition. ImplantSetParallel,
  // ImplantLock and ReferenceFit fill it in: the first two speak of Guide Number Cylinders instead
  // of implants, the last of a pyramid instead of a brick. When the meaning of such a row changes,
  // both wordings have to be changed together.
  const char* faltrum = nullptr;
};

// What each of these tools does, said once.
const FixedText kFixedTexts[] = {
    {VolumeEdit,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Hold Shift and move the mouse around the region in a slice view to draw "
                       "one contour; letting go of Shift keeps it. Draw contours on several "
                       "slices, drag their nodes to correct them (Delete removes the node under "
                       "the mouse), then build the volume with Preview or Final")},
    {NerveInsertPoint, QT_TRANSLATE_NOOP("HelpWindow",
                                         "Click on the nerve canal in a slice view to insert a new "
                                         "marker point between the two nearest ones")},
    {Segmentation,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Browse through the slices and mark the region that belongs to "
                       "the jaw. The surface of that region is then calculated")},
    {ImplantDentalNotation,
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "The tooth numbers are shown on the occlusion spline. Click on a magenta-colored "
         "circle to select the position of an implant")},
    {ImplantSetParallel,
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "The prosthetic axes of all unlocked implants are set parallel to the axis of "
         "the active implant"),
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "The axes of all unlocked Guide Number Cylinders are set parallel to the axis of "
         "the active Guide Number Cylinder")},
    {ImplantLock,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "The active implant is locked or unlocked. A locked implant can neither be "
                       "moved nor deleted"),
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "The active Guide Number Cylinder is locked or unlocked. A locked Guide Number "
         "Cylinder can neither be moved nor deleted")},
    {ExportX1,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Choose where to save the drilling protocol of the X1. It holds the "
                       "positions of all implants relative to the brick")},
    {ExportX2, QT_TRANSLATE_NOOP("HelpWindow",
                                 "The planning is sent to the X2, which manufactures the drilling "
                                 "template")},
    {ExportSurgicalPlan,
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "The surgical plan with the implants, sleeves and drills of every position is "
         "written. Check it before the surgery")},
    {ExportMaterialPlan,
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "The material plan lists the implants, abutments and sleeves that the planning "
         "needs, with their order numbers")},
    {ExportSendMessage,
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "Write a message about this case to your service center or to a partner with "
         "whom the case is shared")},
    {ExportCAD, QT_TRANSLATE_NOOP("HelpWindow",
                                  "Choose a folder: the planning (implants, sleeves and scans) is "
                                  "written as STL files for an external template design")},
    {ExportStent,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Choose a file: the calculated template is written as a closed STL "
                       "mesh, ready to be printed, and the jaw's reduction guide beside it; "
                       "where either cannot be printed, neither is written")},
    {ExportCreatePO, QT_TRANSLATE_NOOP("HelpWindow",
                                       "An order for the drilling template of this planning is "
                                       "prepared. Check the order before you send it")},
    {HelpDentalProfessional,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "A dental professional of the service looks at this case with you. Describe "
                       "your question on the service's page that opens")},
    {Check, QT_TRANSLATE_NOOP("HelpWindow",
                              "Import the surface scan of the manufactured template, fit it to the "
                              "planning and compare the implant positions that it gives")},
    {CheckImport, QT_TRANSLATE_NOOP("HelpWindow",
                                    "Choose the surface scan (STL) of the manufactured drilling "
                                    "template")},
    {CheckFit, QT_TRANSLATE_NOOP("HelpWindow",
                                 "The scan of the manufactured template is fitted to the planned "
                                 "template. Check the fit in the slices")},
    {CheckAnalyse,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "The implant positions that the manufactured template gives are "
                       "calculated and compared with the planning")},
    // Shown once the direction is taken: the view turned afterwards changes nothing.
    {StentWorkingDir,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "The template will be put on the teeth along the direction in which you "
                       "looked into the 3D view at the click; turning the view now does not "
                       "change it. To take another, turn the 3D view until you look along it, "
                       "then click on<br /><img src=\":/images/Toolbar-oben/Button_P10_2_off.png\" "
                       "/><br />again")},
    {StentClamps, QT_TRANSLATE_NOOP("HelpWindow",
                                    "Click on the teeth of the model scan that the template is to "
                                    "clamp. Click on a clamp again to remove it")},
    {StentBuccalWire,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Click along the buccal side of the model scan to place the "
                       "points of the buccal wire")},
    {StentLingualWire, QT_TRANSLATE_NOOP("HelpWindow",
                                         "Click along the oral side of the model scan to place the "
                                         "points of the oral wire")},
    {StentArcs, QT_TRANSLATE_NOOP("HelpWindow",
                                  "Click on two sleeve supports or wires to join them with an arch "
                                  "across the jaw")},
    {StentMucosaSupport,
     QT_TRANSLATE_NOOP(
         "HelpWindow",
         "Click on the mucosa of the model scan where the template is to rest without "
         "teeth")},
    {StentTrimRegion,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Draw around the part of the model scan that the template is "
                       "not to cover. It is cut away before the template is "
                       "calculated")},
    {StentName,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Enter the text to imprint and click on the template where it is to "
                       "stand")},
    {StentSleeveSupport, QT_TRANSLATE_NOOP("HelpWindow",
                                           "Select the sleeve support of an implant and change its "
                                           "height and width")},
    // Shown once the scan is in: what comes next.
    {PRWaxupImport,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Now click on<br /><img src=\":/images/Toolbar-oben/Button_P8_2_off.png\" "
                       "/><br />to roughly align the wax up by defining corresponding point "
                       "pairs")},
    {DigitalWaxup, QT_TRANSLATE_NOOP("HelpWindow",
                                     "Click on the magenta-colored circles to place virtual teeth, "
                                     "then move and turn them in the slices")},
    {PRTemplate, QT_TRANSLATE_NOOP("HelpWindow",
                                   "Import the scan data (STL) of the template and fit it to the "
                                   "volume")},
    {PRCommonImport,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Now click on<br /><img src=\":/images/Toolbar-oben/Button_P8_2_off.png\" "
                       "/><br />to roughly align the model by defining corresponding point "
                       "pairs")},
    {PlusButtonImport,
     QT_TRANSLATE_NOOP("HelpWindow", "Choose the additional scan data (STL) to import")},
    // Said whatever the case's state.
    {ReferenceFit,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "A new position for the brick will be calculated. Please confirm the new "
                       "position before locking the brick"),
     QT_TRANSLATE_NOOP("HelpWindow",
                       "A new position for the pyramid will be calculated. Please confirm the new "
                       "position before locking the pyramid")},
    {StentImport, QT_TRANSLATE_NOOP("HelpWindow", "This function is not implemented")},
    {PRTemplateImport, QT_TRANSLATE_NOOP("HelpWindow", "This function is not implemented")},
    {PRTemplateFit, QT_TRANSLATE_NOOP("HelpWindow", "This function is not implemented")},
    {PRWaxupFit, kFineFitText},
    {PRCommonFit, kFineFitText},
    {PRWaxupAlign, kPointPairsText},
    {PRCommonAlign, kPointPairsText},
    {RemoteAssistance,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Plan this case together with a colleague who shares it. Choose your "
                       "colleague, who then joins on the copy of the case in his own program. "
                       "While the session lasts, what either of you plans shows in the other's "
                       "views; the connection statistics tell what went back and forth. Each of "
                       "you saves the case in his own program.")},
    {ShowGreyValue,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Display the grey value associated with the voxel under the mouse pointer. "
                       "This value corresponds to the grey value from the imported DICOM data. "
                       "This must not be confused with the Hounsfield number.")},
    {PlusButtonCoarseFit,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Please select 3-5 point pairs:<br /> Choose \"Pick point\", then for "
                       "each pair click one point on the additional scan data<br />and a "
                       "corresponding point on the volume data")},
};

}  // namespace

// Looks the command up in the table and translates the wording that fits the edition. Of the
// situation it reads nothing but the edition, which is why a text that depends on the state of the
// case cannot be put in this table. Because the translation is made at each call and not stored, a
// later call can answer in another language. For ImplantLock a Faltrum edition gets the sentence
// about the active Guide Number Cylinder, and another edition the one about the active implant.
std::optional<QString> help_text::toolHelp(oxaGuiCommand command, const HelpSituation& s) {
  // A plain scan from the top is enough for a table of this size. As long as each command has one
  // row, the order of the rows has no effect on the result, so a new row can go wherever it reads
  // best.
  for (const FixedText& fixed : kFixedTexts) {
    // The first match ends the search. The second wording is chosen when two things hold: the row
    // has one, and the edition asks for it. Testing the pointer as well keeps null away from tr():
    // for ExportCAD, which has one text, a Faltrum edition falls back to that text, while for
    // ReferenceFit it gets the sentence about the pyramid.
    if (fixed.command == command)
      return tr(fixed.faltrum && s.edition.isFaltrumEdition() ? fixed.faltrum : fixed.text);
  }
  // No row matched. The empty optional says that there is no fixed text for this command, which is
  // different from an empty help text, so a caller has to test the result before using it. A
  // command added to the enumeration without a row here also ends up at this point, and the
  // compiler gives no warning about it.
  return std::nullopt;
}
