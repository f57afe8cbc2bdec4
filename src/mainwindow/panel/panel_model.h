#pragma once

#include <map>

#include "support/commands/gui_command.h"

/// What the active object of the case is; several may hold at once (a template is also a scan).
struct PanelObjectKinds {
  bool reference = false;
  bool brick = false;
  bool analysis = false;
  bool comparison = false;
  bool waxup = false;
  bool digitalWaxup = false;
  bool templateScan = false;
  bool model = false;
  bool userStl = false;
  bool checkSurface = false;
  bool stent = false;
  bool partnerObject = false;
};

/// A plain snapshot of everything that decides which parts of the middle toolbar are shown. Taken
/// on the GUI thread, so that both middle toolbars show the one panel that it gives.
struct PanelSituation {
  /// -1 empties the panel; any other value fills it.
  int request = 0;
  int editState = 0;
  bool toolbarsMinimised = false;
  /// The top toolbar: its last step command, whether that step's button is on, the Export button,
  /// the active command and the open sub-menu's command.
  oxaGuiCommand lastStep = oxaGuiCommand::NoGuiCommand;
  bool stepOn = false;
  bool exportOn = false;
  oxaGuiCommand activeCommand = oxaGuiCommand::NoGuiCommand;
  oxaGuiCommand submenu = oxaGuiCommand::NoGuiCommand;
  /// The saved state of the template design step.
  int designStepState = 0;
  int processType = 0;
  bool forceRefresh = false;
  bool editable = false;
  bool editingActiveObject = false;
  bool faltrum = false;
  bool travex = false;

  bool hasCurrent = false;
  PanelObjectKinds kinds{};
  bool currentIsNote = false;
  bool hasImplant = false;
  bool implantIsCurrent = false;
  /// The active implant's maker names itself Faltrum: its drill diameter is shown.
  bool faltrumImplant = false;
  /// Of the active implant.
  bool abutmentValid = false;
  bool abutmentAnchored = false;
  bool sleeveDefinitionFlag = false;
  /// A fixation pin of the maker whose pins keep no sleeve distance.
  bool pifFixationPin = false;
  bool hasPifAbutments = false;
  bool hasScanBody = false;
  /// Implants of the active version that are neither fixation pins nor minis.
  int implantCount = 0;
  bool sleevesShown = false;
  bool abutmentsShown = false;

  /// The template design's current element kind, 0 for none.
  int elementKind = 0;
  bool templateDesignFlag = false;
  bool jawModelExists = false;
  bool stentObjectExists = false;
  bool stentShown = false;
  /// Of the sleeve support element: the implant at its tooth exists, is named and has its own
  /// sleeve definition; the document's sleeve definition there.
  bool elementImplantGlue = false;
  bool elementSleeveDefinition = false;

  bool nerveWidgetPoints = false;
  bool leftNervePoints = false;
  bool rightNervePoints = false;
  /// The volume editor: the active version's volume index; the current point cloud has a curve.
  int volumeIndex = 0;
  bool pointCloudHasCurve = false;
};

/// The parts of the middle toolbar that are not labels.
enum PanelWidget : int {
  kMinMaxButton = 1000,
  kOpacitySlider,
  kProgressBar,
  kAddImplantButton,
};

/// Shown and enabled, by label id or `PanelWidget`. An id that the panel did not touch keeps
/// what it had: the panel is refreshed over its last state.
struct PanelModel {
  std::map<int, bool> shown;
  std::map<int, bool> enabled;
  bool cleared = false;
  /// The object number is a value label, or a clickable one for some template elements.
  bool objectNumberClickable = false;
  /// Ask for the opacity of the active object.
  bool readOpacity = false;

  bool isShown(int id) const;
  bool isEnabled(int id) const;
};

/// Shows and hides the panel's parts for the situation, over the panel's last state. Nothing
/// changes while the toolbars are minimised.
void updateInfoPanel(const PanelSituation& situation, PanelModel& panel);
