#pragma once

#include <QString>
#include <map>
#include <set>

#include "support/commands/gui_command.h"
#include "support/settings/edition.h"

/// What the help texts say depends on: a snapshot of the case and of the step bar, taken on the GUI
/// thread when a text is asked for. The texts are HTML; nothing in here comes from a user.
struct HelpSituation {
  int processType = 1;
  Edition edition = {};
  /// The screen's device pixel ratio; exactly 1 takes the small pictures.
  double devicePixelRatio = 1.0;
  /// The command of the open step or sub-step.
  oxaGuiCommand currentStepCommand = oxaGuiCommand::NoGuiCommand;

  struct ActiveObject {
    bool exists = false;
    /// How the texts name its kind ("wax up", "model" ...).
    QString kindName;
    bool ofCurrentStep = true;
    bool positionLocked = false;
    bool safetyPin = false;
    bool brick = false;
    /// A wax-up, a template, a model scan or a check surface: something to align.
    bool scan = false;
  } active;
  bool hasActiveImplant = false;
  /// The flag of "ImplantModify".
  bool implantModification = false;
  bool dentalNotationShown = false;
  /// Implants are placed on the tooth chart of the insert dialog, which stands in for the axial
  /// view and its magenta circles.
  bool implantChartInUse = false;

  enum class Brick { kNone, kUnlocked, kLocked };
  /// The current jaw's brick.
  Brick jawBrick = Brick::kNone;
  bool allSafetyPinsLocked = false;
  /// How many locked safety pins the lock check counted.
  int lockCount = 0;
  bool hasReferenceObjects = false;
  int safetyPins = 0;
  int maxSafetyPins = 0;

  int leftNervePoints = 0;
  int rightNervePoints = 0;
  bool hasModel = false;
  bool versionLocked = false;
  /// The case began from a single picture, shown in the 3-D view: it has no slices.
  bool pictureCase = false;

  int surfAlongImplantState = 0;
  bool moveAlongMainAxis = false;
  bool rotateAroundAbuAxis = false;
  bool measureLineOn = false;

  /// The entries of the step sub-menus that the case is offered, by step button.
  std::map<int, std::set<int>> offeredEntries;
  /// The case-status button's tool tip.
  QString caseStatusToolTip;

  /// Step buttons that are visible, and the step commands whose state is not open.
  std::set<int> visibleSteps;
  std::set<oxaGuiCommand> doneSteps;
};

inline constexpr int kHelpObjectLocked = 9;
inline constexpr int kHelpVersionLocked = 12;

/// The text of a numbered help; empty where there is none.
QString getHelpText(int helpId, const HelpSituation& situation);
/// What to do now that `command` became active. Empty where the command wants no help shown;
/// "No text available for this command!" where it has none.
QString getStepHelpText(oxaGuiCommand command, const HelpSituation& situation);
