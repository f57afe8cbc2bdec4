#pragma once

#include <set>

#include "mainwindow/steps/step_table.h"
#include "planning/case/case_session.h"
#include "planning/workflow/process_steps.h"

/// All that decides which steps and entries the user is offered.
struct StepContext {
  int processType = kPlanningWithModel;
  int editState = kEditingMode;
  /// The mode asked for the case, which a locked version does not change.
  int mode = kEditingMode;
  bool viewOnly = false;
  Edition edition = {};
  oxaGuiCommand activeCommand = oxaGuiCommand::NoGuiCommand;

  // The account
  bool templateDesignSetting = false;
  bool volumeEditSetting = false;
  bool purchaseOrderSetting = false;
  bool hasPlusSign = false;
  bool hasMeshFineFit = false;

  // The case, in its current version and jaw
  bool lowerJaw = true;
  bool hasCaseFile = true;
  bool versionLocked = false;
  bool hasPrentixData = false;
  bool hasVolume = true;
  bool hasModel = false;
  bool hasWaxup = false;
  bool hasTemplateScan = false;
  bool hasStent = false;
  bool hasCheckObjects = false;
  int comparisonSurfaces = 0;
};

StepContext readStepContext(CTarveluneDoc& doc);

/// `shown` is the answer before: process types without a row of their own keep it, or a part of it.
std::set<int> getVisibleSteps(const StepContext& context, const std::set<int>& shown = {});
std::set<int> getOfferedEntries(int step, const StepContext& context);
/// Of the offered entries, those shown off: what they would change is locked.
std::set<int> getLockedEntries(int step, const StepContext& context);
