#pragma once

#include "mainwindow/help/help_texts.h"
#include "mainwindow/panel/label_commands.h"

/// What a click on a label of the middle toolbar changes in the case by itself, without a command.
enum class PanelEdit {
  kNone,
  kImprintLabel,
  kToggleModelGlue,
  kPartnerAssignment,
  kPartnerData,
  kSleeveOuterDiameter,
  kSleeveInnerDiameter,
  kSleeveDistance,
  kSleeveLength,
  kRenumber,
  kAbutmentAddOn,
  kDrillDiameter,
  kScanBody,
  kGlueVertical,
  kGlueHorizontal,
};

/// A plain snapshot of what decides the reaction to a click on a label.
struct LabelClickContext {
  LabelCommandContext commands{};
  /// The top toolbar's last step command.
  oxaGuiCommand lastStep = oxaGuiCommand::NoGuiCommand;
  /// The top toolbar's "Implants" step button, and its current step button.
  bool implantsButtonOn = false;
  bool currentStepButtonOn = false;
  /// The case may not be edited at all.
  bool readOnlyMode = false;
  bool hasPartnerData = false;
  /// Implant planning with or without brick, and with brick.
  bool implantPlanning = true;
  bool withBrick = false;
  /// The active object's position, or the template design in its step, is locked; and the
  /// current version's layer.
  bool objectLocked = false;
  bool versionLocked = false;
  /// Of the active implant: its surgical kit, and whether its kit steps the sleeve distance by
  /// a tenth without changing the sleeve's length.
  int surgicalKit = -1;
  bool distanceStepsByTenth = false;
};

/// What a click leads to, in this order: a switch to the object's process step, a help text,
/// an edit of the panel's own and a GUI command for the active object.
struct LabelClickPlan {
  oxaGuiCommand switchToStep = oxaGuiCommand::NoGuiCommand;
  /// 0 for none; 9: the object is locked; 12: the version is locked.
  int helpText = 0;
  PanelEdit edit = PanelEdit::kNone;
  oxaGuiCommand command = oxaGuiCommand::NoGuiCommand;

  bool operator==(const LabelClickPlan&) const = default;
};

/// The reaction to a click on the label `labelId`. A locked object or version lets no edit of the
/// planning through, whatever the label.
LabelClickPlan planLabelClick(int labelId, const LabelClickContext& context);
