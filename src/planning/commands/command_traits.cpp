/*
 * Works out what follows a command that finishes: whether the partner gets it, whether the case
 * counts as modified, which parts of the window are refreshed, and how the command ends if it has
 * no handler. The id lists and the refresh rows are only input. On the first call of traitsOf,
 * buildTable folds them into one array with a slot per id, and later calls just index it. A
 * command that no list names keeps the defaults: mirrored, modifying, and Unknown without a
 * handler. The lists set traits independently, so a command may stand in several and collect
 * something from each.
 */
#include "planning/commands/command_traits.h"

#include <array>
#include <vector>

namespace {

using enum oxaGuiCommand;

// They open dialogs or depend on what is active on this side.
constexpr oxaGuiCommand kNotMirrored[] = {ImplantInsert,
                                          ExportX1,
                                          ExportPrinter,
                                          ExportSurgicalPlan,
                                          ExportMaterialPlan,
                                          ExportSendMessage,
                                          ExportCAD,
                                          ExportStent,
                                          ExportCreatePO,
                                          CheckImport,
                                          StentImport,
                                          StentSetup,
                                          StentWorkingDir,
                                          StentClamps,
                                          StentArcs,
                                          StentFinish,
                                          MeasureLineEnable,
                                          SetLanguage,
                                          ShowCaseInfo,
                                          ShowSettings,
                                          VRSettings,
                                          ImplActivateNext,
                                          ImplActivatePrev,
                                          RefMarkerActivateNext,
                                          RefMarkerActivatePrev,
                                          ChangeImplant,
                                          ChangeSurgicalKit,
                                          ChangeAbutmentType,
                                          DeleteActiveObject,
                                          RemoteAssistance,
                                          About,
                                          HelpDentalProfessional,
                                          PrintScreen,
                                          VCSurfaces,
                                          VCSurfaceActivateNext,
                                          VCSurfaceActivatePrev,
                                          VCSurfaceAnalyseActivateNext,
                                          VCSurfaceAnalyseActivatePrev,
                                          VCSurfacesImport,
                                          VCSurfacesFitRough,
                                          VCSurfacesFitFine,
                                          VCAnalyse,
                                          VCAnalyseDefineRegion,
                                          VCAnalyseShowColors,
                                          VCAnalyseShowColorScale,
                                          PRWaxupImport,
                                          PRWaxupFit,
                                          PRWaxupAlign,
                                          PRTemplateImport,
                                          PRCommonImport,
                                          PRCommonFit,
                                          PRCommonAlign,
                                          DigitalWaxup};

// These change what is shown and not the case, so finishing one leaves the case unmarked. That
// says nothing about the partner: apart from VRSettings, which kNotMirrored holds as well, they
// are still mirrored. A new display command has to be entered here by hand, because an id that
// none of the lists names counts as a change of the case.
constexpr oxaGuiCommand kDisplayOnly[] = {ShowImplant,
                                          ShowAbutment,
                                          ShowScanbody,
                                          ShowDesignedVolume,
                                          ShowSleeve,
                                          ShowImplantAxis,
                                          ShowSafetyCylinder,
                                          ShowReference,
                                          ShowReferenceRefMarker,
                                          ShowWaxup,
                                          ShowTemplate,
                                          ShowCommon,
                                          ShowCheck,
                                          ShowStent,
                                          ShowNotes,
                                          ShowVCSurface,
                                          ShowVCSurfaceAnalyse,
                                          ShowVCSurfaceActive,
                                          SetVVOpacity,
                                          ShowGrid,
                                          ShowNerve,
                                          ShowQTHelp,
                                          ShowHelpWindow,
                                          ShowImplantLabels,
                                          ShowDentalSpline,
                                          ShowOrientation,
                                          ContrastSliceViews,
                                          VRSettings,
                                          ShowRefMarker,
                                          VRShortCut1,
                                          VRShortCut2,
                                          VRShortCut3,
                                          VRAutoClipping,
                                          ResetViews};

// What they change in the case, they save themselves: the exports lock and save the version.
constexpr oxaGuiCommand kSavedByThemselves[] = {ExportCAD, ExportStent};

// Opening a step only shows it: what is done in it marks the case, and so does an approval that
// changes the step's state.
constexpr oxaGuiCommand kShowingSteps[] = {ProcessButtonChecked, SubProcessButtonChecked,
                                           ProcessStepApproved, Occlusion, OPGEditSpline};

// Their work is done before they reach the executor, or by their refresh.
constexpr oxaGuiCommand kWithoutWork[] = {ImplantDelete,
                                          SafetyPinDelete,
                                          ExportX2,
                                          StentClampFootDiam,
                                          StentClampTubeDiam,
                                          StentBuccalWireFootDiam,
                                          StentBuccalWireTubeDiam,
                                          StentLingualWireFootDiam,
                                          StentLingualWireTubeDiam,
                                          StentArcDiam,
                                          StentMucosaSupportThickness,
                                          StentNameDepth,
                                          StentNameDepthNext,
                                          StentNameDepthPrev,
                                          StentSleeveSupportTopThickness,
                                          StentSleeveSupportBottomThickness,
                                          StartGroupPlanning,
                                          ConnectGroupPlanning,
                                          SetLanguage,
                                          eSetObjectOpacity,
                                          VRShortCut1,
                                          VRShortCut2,
                                          VRShortCut3,
                                          NoteAddComment,
                                          VCSurfacesFitRoughSelPoint,
                                          VCSurfacesFitRoughUndoSelPoint,
                                          VCSurfacesFitFineSelPoint,
                                          VCSurfacesFitFineUndoSelPoint,
                                          VCAnalyseDefineRegionSelPoint,
                                          VCAnalyseDefineRegionUndoSelPoint,
                                          VCAnalyseShowColors,
                                          VCAnalyseShowColorScale,
                                          PRWaxupFitUndoSelPoint,
                                          PRTemplateFitUndoSelPoint,
                                          PRCommonFitUndoSelPoint};

// Without a handler these stop, so nothing is mirrored, marked or refreshed for them, whereas the
// ids of kWithoutWork finish and get all that their traits say. A registered handler decides its
// own ending, and this entry then no longer counts. ExportPrinter and ExportMaterialPlan stand in
// kNotMirrored too, which does not clash because the two lists set different fields.
constexpr oxaGuiCommand kRetired[] = {VoxelEditor,
                                      SafetyPins,
                                      ExportPrinter,
                                      ExportMaterialPlan,
                                      ChangeSleeveType_UNUSED,
                                      DigitalWaxupModify,
                                      VolumeEditIsoVolume_deprecated};

// One combination of window parts with the commands that need exactly this combination.
struct RefreshRow {
  // Flags joined with |, handed to each command of the row as a whole.
  Refreshes parts;
  std::vector<oxaGuiCommand> commands;
};

// A command belongs in one row only, because buildTable assigns the parts and does not join them:
// named in two rows, it would keep just those of the later row. Occlusion shows how to write a
// combination: it needs SettingsDialog, ViewButtons and RenderSlices, so it has a row with all
// three instead of a place in three rows. A refresh that depends on the command's state cannot be
// expressed here and goes into CommandRow::refresh or CommandRouter::addRefresh.
std::vector<RefreshRow> refreshRows() {
  // The vectors are built anew at each call and returned by value, which is acceptable because the
  // table that swallows them is built once. The order of the rows has no meaning as long as no
  // command is repeated.
  return {
      {Refresh::SettingsDialog | Refresh::ViewButtons | Refresh::RenderSlices, {Occlusion}},
      {Refresh::ViewButtons | Refresh::RenderSlices,
       {Implants, ImplantInsert, FreezeAxialView, OPGEditSpline}},
      {Refresh::TopToolbar | Refresh::ViewButtons | Refresh::RenderSlices, {SetOPGView}},
      {Refresh::MiddleToolbars | Refresh::BottomToolbar,
       {ImplantSetParallel, ShowVCSurface, ShowVCSurfaceAnalyse}},
      {Refresh::RenderSlices, {ImplantLock, ObjectLock, VCSurfaces}},
      {Refresh::SettingsDialog,
       {AdjustObjects, SafetyPinMaxNum, ShowHelpWindow, ShowSTLInPanoramaView, DentalNotationScheme,
        EnableViewRotation, SetLanguage, ToggleAxialView, ToggleSagittalView, ToggleCoronalView,
        AutoToggleViews, ShowAxialPlane, ShowCoronalPlane, ShowSagittalPlane, ShowToolTips,
        PerformanceUpdatePlanes}},
      {Refresh::BottomToolbar | Refresh::RenderSlices,
       {Check, ShowGrid, PRWaxup, PRTemplate, PRCommon}},
      {Refresh::ObjectLabels | Refresh::TopToolbar | Refresh::BottomToolbar |
           Refresh::MiddleToolbars | Refresh::RenderAll,
       {CheckImport, StentImport, PRWaxupImport, PRTemplateImport, PRCommonImport}},
      {Refresh::BottomToolbar | Refresh::MiddleToolbars | Refresh::RenderSlices, {StentDesign}},
      {Refresh::MiddleToolbars,
       {StentClamps, StentBuccalWire, StentLingualWire, StentArcs, StentMucosaSupport,
        StentTrimRegion, StentFinish, StentName, StentSleeveSupport, StentSleeveSupportTrimFlag,
        StentSleeveSupportOvality_unused, StentSleeveSupportTrimMesial,
        StentSleeveSupportTrimDistal, StentSleeveSupportBuccalCutOut,
        StentSleeveSupportLingualCutOut, StentLock, ShowVCSurfaceActive, NoteSetStatus,
        ToolbarMGoToImplant}},
      {Refresh::TopToolbar,
       {SurfAlongImplant, MoveAlongMainAxis, RotateAroundAbuAxis, MeasureLineEnable, Undo, Redo,
        PrintScreen, VCSurfacesImport, CaseStatus}},
      {Refresh::TopToolbar | Refresh::Menus, {CaseStatusComment}},
      {Refresh::BottomToolbar,
       {ShowImplant, ShowAbutment, ShowScanbody, ShowDesignedVolume, ShowSleeve, ShowImplantAxis,
        ShowSafetyCylinder, ShowReferenceRefMarker, ShowWaxup, ShowTemplate, ShowCommon, ShowStent,
        EnableWaxup, EnableTemplate, EnableCommon, EnableImplants, ShowOrientation,
        ShowDigitalWaxup}},
      {Refresh::BottomToolbar | Refresh::Render3D, {ShowCheck, ShowNotes}},
      {Refresh::BottomToolbar | Refresh::RenderAll, {ShowNerve}},
      {Refresh::SettingsDialog | Refresh::RenderAll, {ShowImplantLabels, ShowDentalSpline}},
      {Refresh::ViewButtons, {VRSettings, VRShortCut1, VRShortCut2, VRShortCut3}},
      {Refresh::RenderAll,
       {ImplNextDiameter,         ImplPrevDiameter,        ImplNextLength,      ImplPrevLength,
        ImplActivateNext,         ImplActivatePrev,        SleeveNextRadius,    SleevePrevRadius,
        SleeveNextRadiusOuter,    SleevePrevRadiusOuter,   SleeveNextLength,    SleevePrevLength,
        SleeveNextDist,           SleevePrevDist,          ChangeImplant,       ChangeSurgicalKit,
        AbutmentPrevLength1,      AbutmentNextLength1,     AbutmentPrevLength2, AbutmentNextLength2,
        AbutmentPrevAngle,        AbutmentNextAngle,       AbutmentPrevDiam,    AbutmentNextDiam,
        SafetyCylinderPrevRadius, SafetyCylinderNextRadius}},
      {Refresh::OrientationLabels | Refresh::RenderAll,
       {RotZAroundXNext, RotZAroundXPrev, RotZAroundYNext, RotZAroundYPrev}},
      {Refresh::MiddleToolbars | Refresh::RenderSlices, {eLockReference, eUnLockReference}},
      {Refresh::VolumeDialog | Refresh::ViewButtons,
       {VRBoneLevel, VROpacity, VRReduction, VRAutoClipping, VRAutoClippingDist,
        VRShowSurfInSliceViews, VRColorBackground, VRColorSurface}},
      {Refresh::VolumeDialog, {VRMips}},
      {Refresh::WindowLevelDialog, {ResetViews}},
  };
}

using Table = std::array<CommandTraits, static_cast<std::size_t>(NoGuiCommand)>;

// Each loop writes a single field, so the result for a command is the sum of its lists.
// VRShortCut1, for example, loses modifiesCase through kDisplayOnly, gets Finishes through
// kWithoutWork and ViewButtons through its refresh row, while mirrored stays true. It therefore
// ends well without a handler, goes to the partner and leaves the case unmarked.
Table buildTable() {
  // The slots start from the member defaults of CommandTraits; the loops below enter only the
  // deviations.
  Table table;
  // The subscript is not range-checked, so the lists may hold only ids below NoGuiCommand. The
  // array has exactly that many slots, and NoGuiCommand itself would land one past the last.
  const auto row = [&](oxaGuiCommand id) -> CommandTraits& {
    return table[static_cast<std::size_t>(id)];
  };
  // Only the way to the partner is cut here. SetLanguage, for example, still finishes without a
  // handler and still refreshes the settings dialog on this side.
  for (const auto id : kNotMirrored) row(id).mirrored = false;
  for (const auto id : kDisplayOnly) row(id).modifiesCase = false;
  // Three lists clear the same flag for different reasons. An id in more than one of them does no
  // harm, since the loops only clear the flag and none sets it again; their order is free.
  for (const auto id : kSavedByThemselves) row(id).modifiesCase = false;
  for (const auto id : kShowingSteps) row(id).modifiesCase = false;
  // This loop and the next write the same field. The two lists share no id; if one were entered in
  // both, the later loop would win and the command would stop instead of finishing.
  for (const auto id : kWithoutWork) row(id).bare = CommandTraits::Bare::Finishes;
  for (const auto id : kRetired) row(id).bare = CommandTraits::Bare::Stops;
  // The range-based for keeps the returned vector alive until the loop ends, so the references
  // into its rows stay good throughout.
  for (const auto& [parts, commands] : refreshRows()) {
    // A plain assignment, which replaces whatever an earlier row entered for the same id.
    for (const auto id : commands) row(id).refreshes = parts;
  }
  return table;
}

}  // namespace

// The reference leads into the shared table, which is never changed or rebuilt after its
// construction, so a caller may hold on to it instead of copying the traits.
const CommandTraits& traitsOf(oxaGuiCommand command) {
  // A local static is initialised on the first call, and the language guarantees that this happens
  // once even if several threads arrive together. Being const afterwards, the table can be read
  // without a lock.
  static const Table table = buildTable();
  // Unlike the subscript in buildTable, at checks the range: NoGuiCommand equals the number of
  // slots, so passing it throws std::out_of_range rather than reading beyond the array.
  return table.at(static_cast<std::size_t>(command));
}
