#pragma once

#include <QString>
#include <span>

#include "support/commands/gui_command.h"
#include "support/settings/edition.h"

/// The workflow that a case follows. The numbers are stored.
enum ProcessType : int {
  kPlanningWithBrick = 0,
  kPlanningWithModel = 1,
  kVolumeCompare = 2,
  kProsthodontics = 3,
  kTemplateDesign = 4,
  kSurfaceExtraction = 5,
  kSurfaceBasedDesign = 6,
  kVolumeEditor = 7,
};

QString getProcessTypeName(int type, Edition edition);
/// Whether the user may choose this process type.
bool isOptionAvailable(int type);

inline constexpr int kStepOpen = 0;
inline constexpr int kStepApproved = 2;

/// A step whose state is stored in the case under `key`.
struct StoredStep {
  oxaGuiCommand step;
  const char* key;
};
std::span<const StoredStep> storedSteps();

/// Empty for a command that is no step.
QString getProcessStepName(oxaGuiCommand step, int processType);
