/*
 * Describes the menu bar as one constant table and decides when a change to the case has to be
 * refused. A row ties an entry's text, status tip and shortcut to a function, either a free one or
 * a lambda without captures that calls a method of MainWindow; readers get the rows through
 * menuRows and the headings through menuTitleText. Rows wrapped in changing are marked as altering
 * the case or its folder, and refuseChangeOfCase supplies the check and the reason for refusing
 * them. A function can also call that check itself, as unlockVersion does to leave the lock out of
 * it.
 */
#include "mainwindow/menus/menu_table.h"

#include <QCoreApplication>
#include <Qt>

#include "kernel/base/log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menus/file_commands.h"
#include "mainwindow/menus/menu_commands.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum MenuTitle;
using enum oxaGuiCommand;

// In each menu's order. A later feature enters its rows at their place; a separator is a row of
// its own.
const MenuRow kRows[] = {
    changing(
        {File, "&Import DCM image", "Import a single 2D-DCM image", 0, false, false, importImage}),
    changing({File, "&set Patient Name", "set Patient name in Volume Data", 0, false, false,
              editPatientNameAndBirthday}),
    changing({File, "&copy Stent Construction from previous Layer", "copy stent from previous", 0,
              false, false, copyStentPrevious}),
    {File, "&New", "Create an empty file", int{Qt::CTRL} | Qt::Key_N, false, false, newFile},
    {File, "&Save...", "Save File", int{Qt::CTRL} | Qt::Key_S, false, false, saveFile},
    {File, "Export iPhone", "Export iPhone HTML Page", 0, false, false, iPhoneExportSlot},
    changing({File, "Save as iOS volume data", "save as iOS volume data", 0, false, false,
              createIOSVolumeFile}),
    {File, "Select &Version...", "Select Version", int{Qt::CTRL} | Qt::Key_V, false, false,
     selectVersion},
    {File, "unlock Version", "unlock Version", 0, false, false, unlockVersion},
    {File},
    changing({File, "Import Mesh", "Import Mesh", 0, false, false, ImportMesh}),
    changing({File, "&Import Common STL", "Import STL", 0, false, false, PRCommonImport}),
    changing({File, "&Import Template STL", "Import Template STL", 0, true, false, StentImport}),
    changing({File, "&Import Wax up STL", "Import Wax up STL", 0, false, false, PRWaxupImport}),
    changing({File, "&fit last polydata to dicom", "fit last Polydata to dicom", 0, false, false,
              +[](MainWindow& window) { window.fitCommon(); }}),
    changing({File, "&Fit Implant to Dicom", "Fit Implant to DICOM", 0, false, false,
              +[](MainWindow& window) { window.fitImplant(); }}),
    changing({File, "&analyze middle fit", "analyze middle fit", 0, true, true,
              +[](MainWindow& window) { window.analyzeFit(); }}),
    {File, "&viewMesh", "viewMesh", 0, false, false, viewMesh},
    changing({File, "Import VRML", "Import VRML", 0, false, false, importVRML}),
    changing({File, "&insert Tooth", "insert Tooth", 0, false, false,
              +[](MainWindow& window) { window.insertScannedTooth(); }}),
    {File, "Hurnel A/B check", "compare to Hurnel Plans virtually", 0, false, false, hurnelAB},
    changing({File, "toggle Jaw", "toggle jaw type", 0, false, false, jawToggle}),
    changing({File, "recompute Histogram", "recompute Histogram", 0, false, false, newHisto}),

    changing({Edit, "move3d", "move3d", 0, false, false, enable3dMove}),
    {Edit, "hideElement", "hideElement", 0, false, false, hideElement},
    changing({Edit, "resetTrafo", "resetTrafo", 0, false, false, resetElementTrafo}),
    {Edit, "encrypt implant db", "encrypt db", 0, false, false, encryptDatabase},
    {Edit, "showElements", "showElements", 0, false, false, showElements},
    {Edit, "toggle 3d lights", "toggle 3d lights", 0, false, false, menuSlot1},
    {Edit, "set active object (shift to delete)", "set active object", 0, false, false, menuSlot2},
    {Edit, "set Object Color", "et Object Color", 0, false, false, menuSlot3},
    changing({Edit, "delete all scan abutments", "delete all scan abutments", 0, false, false,
              +[](MainWindow& window) { window.menuSlot5(); }}),
    changing({Edit, "test scanabutment from json", "insert combinations scan abutments", 0, false,
              false, +[](MainWindow& window) { window.menuSlot7(); }}),
    {Edit, "Select UI Language", "Set Language", int{Qt::CTRL} | int{Qt::SHIFT} | Qt::Key_L, false,
     false, menuSlotChangeLanguage},

    // It writes its meshes to the debug folder, which exists only while logging is on.
    changing({Projects, "&fit Astra Scanbody", "fit Astra Scanbody to surface scan", 0, false,
              false, +[](MainWindow& window) { window.pr_fitAstraScanbody(); },
              +[] { return logfile::isLogging(); }}),
    changing({Projects, "Kessat import Post model scan",
              "import Post model scan with scan abutments ", 0, false, false,
              +[](MainWindow& window) { window.pr_importPostScanKessat(); }}),
    changing({Projects, "Kessat Results", "perform Kessat study eval ", 0, false, false,
              +[](MainWindow& window) { window.pr_Kessat(); }}),
    changing({Projects, "FQ Register Waxup", "Register individual teeth from Waxup and Spline ", 0,
              false, false, +[](MainWindow& window) { window.pr_FQRegister(); }}),
    changing({Projects, "execute sleeve definition",
              "compute an sleeve defined from json parameters", 0, false, false,
              +[](MainWindow& window) { window.test_geom_params(); }}),

    changing({Stent, "&exchange model data", "exchange model data", 0, false, false,
              +[](MainWindow& window) { window.exchangeModelData(); }}),
    changing({Stent, "&import stent", "import stent from stl", 0, false, false,
              +[](MainWindow& window) { window.Stent1(); }}),

    changing({Beta, "Fit bone to dicom", "Fit stl to bone ", 0, false, false,
              +[](MainWindow& window) { window.pr_ZOZ24_fitBone(); }}),
    changing({Beta, "Fit implant to dicom", "2/4 Corwe/Ballastre fit stl to implant", 0, false,
              false, +[](MainWindow& window) { window.pr_ZOZ24_fitImplant(); }}),
    changing({Beta, "compare pre/post", "compare pre/post", 0, false, false,
              +[](MainWindow& window) { window.pr_ZOZ24(); }}),
    changing({Beta, "FRS change scale", "FRS:change scale", 0, false, false, changeScaleOf2DImage}),
    changing({Beta, "pre/post Imagefusion", "pre/post difference Images", 0, false, false,
              +[](MainWindow& window) { window.prePostImageFusion(); }}),
    changing({Beta, "import Prentix data", "imports a Prentix directory containg 3ox,xml,stl files",
              0, false, false, importPrentix}),
    changing({Beta, "import Stent construction", "import existing stent construction", 0, false,
              false, importStentConstruction}),
    {Beta, "export Stent construction", "export existing stent construction", 0, false, false,
     exportStentConstruction},
    changing({Beta, "print text to evaluation body", "print text to evaluation body", 0, false,
              false, imprintTextOntoVortalBody, hasEvaluationBody}),
    {Beta, "Export volume", "export the volume as one DICOM file and the surfaces as STL", 0, false,
     false, exportVolumeAsDICOM},

    changing({Study, "&Insert Study Implants", "Insert Study Iplants", 0, false, false,
              +[](MainWindow& window) { window.insertStudyImplants(); }}),
    changing({Study, "&Fit Implant and Scan abutment to Dicom",
              "Fit Implant and Scan abutment to DICOM", 0, false, false,
              +[](MainWindow& window) { window.fitImplant(); }}),
    changing({Study, "&Analyze Implant Position", "analyze middle fit", 0, false, false,
              +[](MainWindow& window) { window.analyzeFit(); }}),
    changing({Study, "Kessat import Post model scan", "import Post model scan with scan abutments ",
              0, false, false, +[](MainWindow& window) { window.pr_importPostScanKessat(); }}),
    changing({Study, "Kessat Results", "perform Kessat study eval ", 0, false, false,
              +[](MainWindow& window) { window.pr_Kessat(); }}),
    changing({Study, "Kessat Fit Simplant Implant", "perform Fit Simplant Implant", 0, false, false,
              +[](MainWindow& window) { window.pr_KessatFitSimplant(); }}),
    changing({Study, "2/4 Corwe/Ballastre fit bone", "2/4 Corwe/Ballastre fit stl to bone ", 0,
              false, false, +[](MainWindow& window) { window.pr_ZOZ24_fitBone(); }}),
    changing({Study, "2/4 Corwe/Ballastre fit implant", "2/4 Corwe/Ballastre fit stl to implant", 0,
              false, false, +[](MainWindow& window) { window.pr_ZOZ24_fitImplant(); }}),
    changing({Study, "2/4 Corwe/Ballastre compare", "2/4 Corwe/Ballastre compare results ", 0,
              false, false, +[](MainWindow& window) { window.pr_ZOZ24(); }}),
    changing({Study, "&exchange waxup data (fit->analyze)", "", 0, false, false,
              +[](MainWindow& window) { window.ExchangeWaxupData(); }}),
    changing({Study, "Zoz-Eze:&import radiological stent",
              "Zoz-Eze: import radiological stent from stl", 0, false, false,
              +[](MainWindow& window) { window.Stent1(); }}),
    changing({Study, "&Analyze I.Velk Study",
              "use I. Velk manual to prepare the situation for analysis", 0, false, false,
              +[](MainWindow& window) { window.analyzeVelkFit(); }}),
    changing({Study, "Analyze 'Roduri Talix/Nouj'", "perform 'Roduri soft tissue study evaluation'",
              0, false, false, +[](MainWindow& window) { window.OnAnalyzeTalixSoftTissue(); }}),

    changing({Stg, "&insert reduction surface", "create reduction surface", 0, false, false,
              +[](MainWindow& window) { window.StentInsertReductionSurface(); }}),
    changing({Stg, "set &designed surface as model", "exchange Model and Designed Surface", 0,
              false, false, +[](MainWindow& window) { window.BRGExchangeModelAndDesign(); }}),
    changing({Stg, "set &bone iso-surface as model", "exchange Model and Bone Iso Surface", 0,
              false, false, +[](MainWindow& window) { window.BRGExchangeModelAndBoneIso(); }}),
    changing({Stg, "&trim model with reduction surface",
              "trim the model with the reduction surface", 0, false, false,
              +[](MainWindow& window) { window.BRGTrimModelWithReductionSurface(); }}),
    changing({Stg, "update implant positions", "copy implant positions from other version", 0,
              false, false,
              +[](MainWindow& window) { window.BRGUpdateImplantPositionsFromOtherVersion(); }}),
};

}  // namespace

// Gives the heading as a string literal, so the caller has nothing to free and the pointer stays
// valid while the program runs. In Qt the ampersand marks the letter that opens the menu together
// with Alt: "&Beta functions" opens with Alt+B. The text is not translated here.
const char* menuTitleText(MenuTitle menu) {
  // There is no default branch on purpose of the check it allows: compilers that warn about
  // unhandled enumerators can then point here when a menu is added to MenuTitle without a heading.
  switch (menu) {
    case File:
      return "&File";
    // No row of kRows names this menu, so going through menuRows alone does not lead to this
    // heading.
    case View:
      return "&View";
    case Edit:
      return "&Edit";
    case Projects:
      return "&Projects";
    case Stent:
      return "&Stent";
    case Beta:
      return "&Beta functions";
    // The heading the user reads differs from the enumerator. Rows are assigned by the enumerator,
    // so the wording can change here without touching the table.
    case Study:
      return "&ZAZ Study Precision";
    case Stg:
      return "&STG";
  }
  // Reached just by a value outside the enumerators, such as one cast from a number. The result is
  // empty and not null, so it can be turned into a QString or printed without a check.
  return "";
}

// A view of the static table, valid as long as the program runs; its length comes from the array,
// so a new row needs no count adjusted. The order of the rows is the order in the menus. A row
// such as {File} is a separator and has a null text, which a reader must test before using it.
// Some functions stand in more than one menu: pr_Kessat is called from Projects and from Study, so
// a change to it reaches both entries.
std::span<const MenuRow> menuRows() { return kRows; }

// Goes through the reasons from the widest to the narrowest and stops at the first that holds, so
// the user gets one message. True means refused and told: the caller just returns. For a read-only
// case whose version is locked too, the message speaks of the missing permission, and does not
// advise a new version that could not be made either.
bool refuseChangeOfCase(CTarveluneDoc& doc, const QString& title, bool inLockedVersion) {
  // Damage comes first, whatever the mode and the lock. The storage gives the reason itself, under
  // the same title, so nothing is added here.
  if (doc.storage().refuseIfDamaged(title)) return true;
  const CaseSession& session = doc.session();
  // A short form for this function's messages, which are filed under the context "Message" like
  // those of the menu commands.
  const auto tr = [](const char* text) { return QCoreApplication::translate("Message", text); };
  // Tests for the one mode that allows changes and not for those that forbid them, so a mode added
  // later is refused until it is admitted here.
  if (session.getMode() != kEditingMode) {
    // Read-only gets the text about permission; any other mode that is not editing gets the one
    // about viewing, so a new mode would be described that way as well.
    doc.prompts().infoSlot(
        session.getMode() == kReadOnlyMode
            ? tr("The case is open read-only, and it is not changed: you have no permission to "
                 "edit it.")
            : tr("The case is open for viewing only, and it is not changed."),
        title, true);
    return true;
  }
  // The lock counts just when the caller wants it to. unlockVersion passes false: for a locked
  // version in a case open for editing, the first half of the condition is then true and the
  // answer is false, so it may go on. With the default of true, the same version would be refused
  // because of the very lock that is to be lifted.
  if (!inLockedVersion || !session.isVersionLocked()) return false;
  // Here the case itself could be changed and just the version stands in the way, so the message
  // can name a way out: a new version.
  doc.prompts().infoSlot(
      tr("This version of the case is locked, and it is not changed: create a new version (the "
         "lock button at the top, or \"Save as new version\") and change it there."),
      title, true);
  return true;
}
