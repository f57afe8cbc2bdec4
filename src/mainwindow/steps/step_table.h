#pragma once

#include <optional>

#include "support/commands/gui_command.h"
#include "support/settings/edition.h"

/// The buttons of the step row, named for what they are in implant planning. Volume comparison and
/// prosthodontics put their own steps on the first two or three.
enum Step : int {
  kNoStep = -1,
  kReferenceStep = 1,
  kOcclusionStep,
  kSegmentationStep,
  kNerveStep,
  kImplantsStep,
  kExportStep,
  kCheckStep,
  kWaxupStep,
  kModelStep,
  kTemplateStep,
  kVolumeEditStep,
  kPlusStep,
};
inline constexpr int kStepCount = kPlusStep;
/// A step's sub-menu has the entries 1 to this; entry 0 is the step itself.
inline constexpr int kEntryCount = 11;
/// The Template step's entries from this one on design the template; the first imports one.
inline constexpr int kFirstTemplateTool = 2;

struct StepPosition {
  int step;
  int entry;
  auto operator<=>(const StepPosition&) const = default;
};

/// Whether the process type takes its steps from those of implant planning.
bool usesPlanningSteps(int processType);

/// The command that the workflow switches off to leave the step; `NoGuiCommand` if there is none.
oxaGuiCommand getDefaultStepCommand(int step, int processType);
/// What a click on the step's button sends; `NoGuiCommand` where the process type has no use for
/// it.
oxaGuiCommand getStepButtonCommand(int step, int processType, Edition edition);
/// The button that shows the command's state, if any does.
std::optional<StepPosition> getStepAndSubIndex(oxaGuiCommand command, int processType);
