/*
 * Turns a step and an entry number into the command and the texts of that sub-menu entry. The
 * process type picks one of three constant tables, the step picks the sub-menu in it, and the
 * entry number, counted from 1, picks the row. The command and the tool tip are both looked up
 * through findSubmenu(), so they agree on which positions exist. The export descriptions stand in
 * an array of their own that runs parallel to the export sub-menu. The tables hold source texts,
 * which are translated at each call and so follow the language in use.
 */
#include "mainwindow/steps/submenu_entries.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "planning/workflow/process_steps.h"

namespace {

using enum oxaGuiCommand;

// The tool tip belongs to the entry, not to the command: PRWaxupImport says "Import wax up scan
// (STL)" in the planning steps and "Import waxup" in prosthodontics. It points to a string
// literal, so nothing has to free it.
struct Entry {
  oxaGuiCommand command;
  const char* toolTip;  ///< Null for an entry that has none.
};

// `textContext` must equal the context named in the QT_TRANSLATE_NOOP of its entries. The macro
// leaves only the text in the table, and the lookup at run time goes by `textContext`; if the two
// differ, the translation is not found.
struct Submenu {
  int step;
  const char* textContext;
  std::vector<Entry> entries;
};

// Sub-menus are found by their step, so their order is free. An entry's place is its number,
// though: in the reference step SafetyPinInsert is entry 3, and a new row above it would make it
// entry 4 for every caller.
const std::vector<Submenu> kPlanningSubmenus = {
    {kReferenceStep,
     "ToolbarTop_Reference",
     {{ReferenceFit,
       QT_TRANSLATE_NOOP("ToolbarTop_Reference", "Calculate new position for the brick")},
      {eLockReference, QT_TRANSLATE_NOOP("ToolbarTop_Reference", "Lock/unlock active object")},
      {SafetyPinInsert, QT_TRANSLATE_NOOP("ToolbarTop_Reference", "Insert safety pin")},
      {SafetyPinDelete, QT_TRANSLATE_NOOP("ToolbarTop_Reference", "Delete active safety pin")}}},
    {kNerveStep,
     "ToolbarTop_Nerve",
     {{NerveRightDetection, QT_TRANSLATE_NOOP("ToolbarTop_Nerve", "Mark right nerve")},
      {NerveDeletePoint, QT_TRANSLATE_NOOP("ToolbarTop_Nerve", "Delete active nerve marker point")},
      {NerveLeftDetection, QT_TRANSLATE_NOOP("ToolbarTop_Nerve", "Mark left nerve")},
      {NerveInsertPoint, nullptr}}},
    {kImplantsStep,
     "ToolbarTop_Implants",
     {{ImplantInsert, QT_TRANSLATE_NOOP("ToolbarTop_Implants", "Insert implant")},
      {ImplantModify, QT_TRANSLATE_NOOP("ToolbarTop_Implants", "Modify implants")},
      {ImplantSetParallel, QT_TRANSLATE_NOOP("ToolbarTop_Implants", "Set implants parallel")},
      {ImplantLock, QT_TRANSLATE_NOOP("ToolbarTop_Implants", "Lock/unlock active implant")},
      {ImplantDelete, QT_TRANSLATE_NOOP("ToolbarTop_Implants", "Delete active implant")}}},
    {kExportStep,
     "ToolbarTop_Export",
     {{ExportCreatePO, QT_TRANSLATE_NOOP("ToolbarTop_Export", "Create order")},
      {ExportX1, QT_TRANSLATE_NOOP("ToolbarTop_Export", "Export drilling plan for X1")},
      {ExportX2, QT_TRANSLATE_NOOP("ToolbarTop_Export", "Export drilling plan for X2")},
      {ExportSurgicalPlan, QT_TRANSLATE_NOOP("ToolbarTop_Export", "Export surgical plan")},
      {ExportMaterialPlan, QT_TRANSLATE_NOOP("ToolbarTop_Export", "Export material plan")},
      {ExportSendMessage,
       QT_TRANSLATE_NOOP("ToolbarTop_Export", "Send a message to your service center or friends")},
      {ExportIsoSurface, QT_TRANSLATE_NOOP("ToolbarTop_Export", "Export ISO-surface (STL file)")},
      {ExportCAD,
       QT_TRANSLATE_NOOP("ToolbarTop_Export",
                         "Export planning data (STL file) to enable external template design")},
      {ExportStent, QT_TRANSLATE_NOOP("ToolbarTop_Export",
                                      "Export template (STL file) to enable manufacturing")}}},
    {kCheckStep,
     "ToolbarTop_Check",
     {{CheckImport,
       QT_TRANSLATE_NOOP("ToolbarTop_Check", "Import surface scan (STL) of template (STL)")},
      {CheckFit, QT_TRANSLATE_NOOP("ToolbarTop_Check", "Fit surface scan (STL) of template")},
      {CheckAnalyse, QT_TRANSLATE_NOOP("ToolbarTop_Check", "Calculate implant positions")}}},
    {kWaxupStep,
     "ToolbarTop_VCSurfaces",
     {{PRWaxupImport, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Import wax up scan (STL)")},
      {PRWaxupAlign,
       QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces",
                         "Roughly fit wax up scan by defining corresponding point pairs")},
      {PRWaxupFit, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Fine fit wax up scan")},
      {DigitalWaxup,
       QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Virtually design your wax up teeth")}}},
    {kModelStep,
     "ToolbarTop_VCSurfaces",
     {{PRCommonImport,
       QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Import scan data (STL) of model")},
      {PRCommonAlign,
       QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces",
                         "Roughly fit model scan by defining corresponding point pairs")},
      {PRCommonFit, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Fine fit model scan")}}},
    {kTemplateStep,
     "ToolbarTop_Stent",
     {{StentImport, QT_TRANSLATE_NOOP("ToolbarTop_Stent",
                                      "Import data (STL) of the virtually designed template")},
      {StentWorkingDir, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Define working direction")},
      {StentClamps, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Create clamps")},
      {StentLingualWire, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Create oral wire")},
      {StentBuccalWire, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Create buccal wire")},
      {StentArcs, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Create arches")},
      {StentMucosaSupport, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Create mucosal supports")},
      {StentSleeveSupport, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Modify sleeve supports")},
      {StentName, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Imprint name")},
      {StentTrimRegion, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Trim model scan")},
      {StentFinish, QT_TRANSLATE_NOOP("ToolbarTop_Stent", "Calculate template")}}},
    {kPlusStep,
     "Additional_STLs",
     {{PlusButtonImport,
       QT_TRANSLATE_NOOP("Additional_STLs", "Import additional scan data (STLs)")},
      {PlusButtonCoarseFit,
       QT_TRANSLATE_NOOP("Additional_STLs", "Rough fit additional scan data")}}},
};

// Steps count from 1 here and in the next table as well, so a step number means nothing without
// the process type: step 1 imports a surface here and a waxup there.
const std::vector<Submenu> kVolumeCompareSubmenus = {
    {1,
     "ToolbarTop_VCSurfaces",
     {{VCSurfacesImport, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Import new surface")},
      {VCSurfacesFitRough, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Rough fit surface")},
      {VCSurfacesFitFine, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Fine fit surface")}}},
    {2,
     "ToolbarTop_VCAnalyse",
     {{VCAnalyseDefineRegion, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Define region")},
      {VCAnalyseShowColors, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Color surface")},
      {VCAnalyseShowColorScale, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Show color scale")}}},
};

// Steps 2 and 3 may share a text context, since it only says where translations are looked up. The
// step numbers must differ, because the search stops at the first match.
const std::vector<Submenu> kProsthodonticsSubmenus = {
    {1,
     "ToolbarTop_VCSurfaces",
     {{PRWaxupImport, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Import waxup")},
      {PRWaxupFit, QT_TRANSLATE_NOOP("ToolbarTop_VCSurfaces", "Fit waxup")}}},
    {2,
     "ToolbarTop_VCAnalyse",
     {{PRTemplateImport, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Import template")},
      {PRTemplateFit, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Fit template")}}},
    {3,
     "ToolbarTop_VCAnalyse",
     {{PRCommonImport, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Import common surface")},
      {PRCommonFit, QT_TRANSLATE_NOOP("ToolbarTop_VCAnalyse", "Fit common surface")}}},
};

// Row for row the same order as the entries of kExportStep in kPlanningSubmenus, nine in both. An
// entry added, removed or moved there needs the same change here, or the help describes another
// entry than the one clicked; the compiler does not check this.
constexpr const char* kExportDescriptions[] = {
    QT_TRANSLATE_NOOP("ToolbarTop_Export", "to order a template"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export", "to write the protocol for the X1"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export", "to connect to the X2 to manufacture the template"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export", "to write a surgical plan"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export", "to write a material plan"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export",
                      "to send a notification to your service center or any shared partner"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export",
                      "to export the current ISO-surface of the given bone level"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export",
                      "to export the planning data for any further CAD/CAM operation"),
    QT_TRANSLATE_NOOP("ToolbarTop_Export", "to export the template"),
};

// Null unless it has the entry.
const Submenu* findSubmenu(StepPosition at, int type) {
  // A process type that is none of these has no sub-menus at all, and its callers get their
  // fallback values.
  const auto* submenus = usesPlanningSteps(type)   ? &kPlanningSubmenus
                         : type == kVolumeCompare  ? &kVolumeCompareSubmenus
                         : type == kProsthodontics ? &kProsthodonticsSubmenus
                                                   : nullptr;
  if (!submenus) return nullptr;
  // Searches by the `step` member alone; the result is the end iterator when the process type has
  // no such step.
  const auto submenu = std::ranges::find(*submenus, at.step, &Submenu::step);
  // The end test comes first, because the iterator may be dereferenced only after it. Entry 0 and
  // negative numbers fail too, so callers can subtract 1 without a check of their own: the check
  // step has three entries, so 3 passes and 4 gives null.
  const bool found =
      submenu != submenus->end() && at.entry >= 1 && at.entry <= std::ssize(submenu->entries);
  // Points into a constant table, so it stays valid while the program runs and is not the caller's
  // to delete.
  return found ? &*submenu : nullptr;
}

}  // namespace

oxaGuiCommand getSubmenuEntryCommand(StepPosition at, int processType) {
  const Submenu* submenu = findSubmenu(at, processType);
  // Entry numbers start at 1 and the vector at 0: entry 2 of the export step reads entries[1],
  // which is ExportX1.
  return submenu ? submenu->entries[at.entry - 1].command : NoGuiCommand;
}

QString getEntryToolTip(StepPosition at, int processType, Edition edition) {
  const Submenu* submenu = findSubmenu(at, processType);
  // This fallback is plain English in any language, as it does not go through translate().
  if (!submenu) return "No tooltip available";

  const Entry& entry = submenu->entries[at.entry - 1];
  // Reached for entry 4 of the nerve step, which has a command but no text. The test stands before
  // the edition's own texts and before translate(), so neither sees a null text.
  if (!entry.toolTip) return "No tooltip available";
  // The edition's wording is chosen by command and not by position, so it still fits when the
  // entries are reordered.
  if (edition.isFaltrumEdition() && entry.command == ReferenceFit) {
    return QCoreApplication::translate("ToolbarTop_Reference",
                                       "Calculate new position for the Pyramid");
  }
  // Looked up in a context other than the sub-menu's own, so the context has to be spelled out
  // here.
  if (edition.isFaltrumEdition() && entry.command == ExportX1) {
    return QCoreApplication::translate("DO_NOT_TRANSLATE_Message", "Export of GNC coordinates");
  }
  // Both arguments are variables, from which the translation tools cannot collect a text. That is
  // why the tables mark each text with QT_TRANSLATE_NOOP.
  return QCoreApplication::translate(submenu->textContext, entry.toolTip);
}

QString getExportEntryDescription(StepPosition at, Edition edition) {
  // Checks the range against the array itself and not through findSubmenu(), so the index below is
  // valid even if the export sub-menu has another number of entries.
  if (at.step != kExportStep || at.entry < 1 || at.entry > std::ssize(kExportDescriptions)) {
    return "Not implemented yet";
  }
  // The caller passes no process type, so a planning type is named to reach the export sub-menu.
  // The edition's text appears only if usesPlanningSteps() accepts that type; otherwise the
  // command is NoGuiCommand and the common text is used.
  if (edition.isFaltrumEdition() && getSubmenuEntryCommand(at, kPlanningWithModel) == ExportX1) {
    return QCoreApplication::translate("ToolbarTop_Export",
                                       "to generate the milling machine instructions");
  }
  // Entry 1 gives "to order a template" and entry 9 "to export the template".
  return QCoreApplication::translate("ToolbarTop_Export", kExportDescriptions[at.entry - 1]);
}
