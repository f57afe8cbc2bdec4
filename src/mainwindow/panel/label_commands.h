#pragma once

#include "support/commands/gui_command.h"

/// What the active object of the case is, as far as the middle toolbar's labels care.
enum class PanelObject {
  kNoObject,
  kImplant,
  kBrick,
  kReference,
  kComparisonSurface,
  kAnalysisSurface,
  kWaxup,
  kDigitalWaxupTooth,
  kTemplate,
  kModel,
  kCheckSurface,
  kNoteMarker,
  kUserStl,
  kStentObject,
  kPartnerObject,
};

/// A plain snapshot of what decides the command behind a label; taken on the GUI thread.
struct LabelCommandContext {
  PanelObject active = PanelObject::kNoObject;
  /// The active object is the active implant.
  bool activeIsActiveImplant = false;
  /// The top toolbar's active command.
  oxaGuiCommand activeCommand = oxaGuiCommand::NoGuiCommand;
  /// The template design's current element type; 0 for none.
  int elementType = 0;
  /// The template design's lock while it has a current element, else the active object's.
  bool locked = false;
  /// The main window recorded Alt with the click, and where in the label it fell.
  bool altRecorded = false;
  bool clickInLeftHalf = false;
};

/// The command that a click (`step` 0), a plus (+1) or a minus (-1) on the label runs;
/// `NoGuiCommand` when it runs none.
oxaGuiCommand labelCommand(int labelId, int step, const LabelCommandContext& context);

/// The template design step is active, or the design has a current element of type 1 to 9.
bool isDesignMode(const LabelCommandContext& context);
