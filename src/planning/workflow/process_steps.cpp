/*
 * Turns process types and step commands into translated names, and tells which types may be chosen
 * and which steps have a stored state. Everything rests on constant tables that the functions only
 * read, so no call depends on an earlier one. The tables hold source texts, and translation
 * happens at each call, so a name follows the translator installed at that moment.
 */
#include "planning/workflow/process_steps.h"

#include <QCoreApplication>
#include <iterator>

namespace {

using enum oxaGuiCommand;

// Indexed by the `ProcessType` number, so the order must match the enum: 5 gives "Surface
// Extraction". The macro only marks a text for extraction; its context must equal the one passed
// to `translate`, or the translation is not found.
constexpr const char* kProcessTypeNames[] = {
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Planning (Brick)"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Planning (Model and printed template)"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Volume Compare"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Prosthodontics"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Template Design"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Surface Extraction"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Surface Based Design"),
    QT_TRANSLATE_NOOP("ToolbarTop_Processes", "Volume Editor"),
};

// The keys name the states in stored cases, so a changed key would no longer match what older
// cases hold.
constexpr StoredStep kStoredSteps[] = {
    {Reference, "StateReference"},
    {Occlusion, "StateOcclusion"},
    {Segmentation, "StateSegmentation"},
    {DigitalWaxup, "StateDWaxup"},
    {Implants, "StatePlacement"},
    {NerveDetection, "StateNerve"},
    {NerveLeftDetection, "StateNerveLeft"},
    {NerveRightDetection, "StateNerveRight"},
    {ExportX1, "StateExportX1"},
    {ExportX2, "StateExportX2"},
    {ExportCreatePO, "StateExportCreatePO"},
    {HelpDentalProfessional, "StateHelpDentalProfessional"},
    {ExportCAD, "StateExportCAD"},
    {ExportStent, "StateExportStent"},
    {ExportSurgicalPlan, "StateExportSurgiPlan"},
    {ExportSendMessage, "StateExportSendMessage"},
    {Check, "StateCheck"},
    {StentDesign, "StateStent"},
    {VolumeEdit, "StateVolumeEdit"},
    {PRWaxup, "StatePRWaxup"},
    {PRTemplate, "StatePRTemplate"},
    {PRCommon, "StatePRCommon"},
    {PlusButton, "StateUserDefinedSTL"},
};

// Independent of `kStoredSteps`: `VCAnalyse` has a name but no key, `ExportSendMessage` a key but
// no name.
constexpr struct {
  oxaGuiCommand step;
  const char* name;
} kStepNames[] = {
    {Occlusion, QT_TRANSLATE_NOOP("ProcessName", "Occlusion")},
    {NerveDetection, QT_TRANSLATE_NOOP("ProcessName", "Nerve")},
    {NerveLeftDetection, QT_TRANSLATE_NOOP("ProcessName", "Left Nerve")},
    {NerveRightDetection, QT_TRANSLATE_NOOP("ProcessName", "Right Nerve")},
    {Segmentation, QT_TRANSLATE_NOOP("ProcessName", "Segmentation")},
    {Implants, QT_TRANSLATE_NOOP("ProcessName", "Implants")},
    {Reference, QT_TRANSLATE_NOOP("ProcessName", "Reference")},
    {Export, QT_TRANSLATE_NOOP("ProcessName", "Export")},
    {ExportX1, QT_TRANSLATE_NOOP("ProcessName", "Drilling Plan X1")},
    {ExportX2, QT_TRANSLATE_NOOP("ProcessName", "Drilling Plan X2")},
    {ExportSurgicalPlan, QT_TRANSLATE_NOOP("ProcessName", "Surgical Plan")},
    {ExportIsoSurface, QT_TRANSLATE_NOOP("ProcessName", "Iso Surface (STL File)")},
    {ExportCAD, QT_TRANSLATE_NOOP("ProcessName", "Planning Data (STL File)")},
    {ExportStent, QT_TRANSLATE_NOOP("ProcessName", "Template (STL File)")},
    {Check, QT_TRANSLATE_NOOP("ProcessName", "Template Validation")},
    {StentDesign, QT_TRANSLATE_NOOP("ProcessName", "Template")},
    {PRTemplate, QT_TRANSLATE_NOOP("ProcessName", "Template")},
    {VCSurfaces, QT_TRANSLATE_NOOP("ProcessName", "Surface Definition")},
    {VCAnalyse, QT_TRANSLATE_NOOP("ProcessName", "Analyse Volume")},
    {PRWaxup, QT_TRANSLATE_NOOP("ProcessName", "Wax up")},
    {DigitalWaxup, QT_TRANSLATE_NOOP("ProcessName", "Virtual Waxup")},
    {PRCommon, QT_TRANSLATE_NOOP("ProcessName", "Model")},
    {VolumeEdit, QT_TRANSLATE_NOOP("ProcessName", "Volume Designer")},
    {PlusButton, QT_TRANSLATE_NOOP("ProcessName", "Additional STLs")},
};

}  // namespace

// Takes a plain int, so a number outside the table, such as -1 or 8, gets a fallback text instead
// of reading past the array.
QString getProcessTypeName(int type, Edition edition) {
  if (type < 0 || type >= std::ssize(kProcessTypeNames)) {
    return QCoreApplication::translate("ToolbarTop_Processes", "No name available");
  }
  if (type == kPlanningWithBrick && edition.isFaltrumEdition()) {
    return QCoreApplication::translate("ToolbarTop_Processes", "Faltrum Process");
  }
  return QCoreApplication::translate("ToolbarTop_Processes", kProcessTypeNames[type]);
}

// Types 3 and 4 are refused although they have names, so a case that carries one can still be
// labelled.
bool isOptionAvailable(int type) {
  return type >= kPlanningWithBrick && type <= kVolumeEditor && type != kProsthodontics &&
         type != kTemplateDesign;
}

// The view stays valid for the whole run, since the table is static.
std::span<const StoredStep> storedSteps() { return kStoredSteps; }

QString getProcessStepName(oxaGuiCommand step, int processType) {
  // Must come before the search, which would find the table's general name for `Occlusion`.
  if (step == Occlusion && processType == kSurfaceExtraction) {
    return QCoreApplication::translate("ProcessName", "Lower boundary");
  }
  for (const auto& row : kStepNames) {
    if (row.step == step) return QCoreApplication::translate("ProcessName", row.name);
  }
  return {};
}
