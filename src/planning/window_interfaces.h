#pragma once

#include <QString>
#include <vector>

#include "dialogs/implants/implant_slots.h"
#include "support/commands/gui_command.h"
#include "support/settings/window_settings.h"

class CPointOnMesh;
class QWidget;
class oxaPolyData;
enum class ViewType;

// What the planning asks of the main window beyond showing its state (for that see `RefreshQueue`).
// The bodies here are what happens in a run without a window.

/// The row of process steps and its sub-menu, which know the step that is open.
class IStepBar {
 public:
  virtual ~IStepBar() = default;

  /// The command of the open step or sub-step.
  virtual oxaGuiCommand getActiveCommand() const { return oxaGuiCommand::NoGuiCommand; }
  /// The same, but it stays when the step is closed.
  virtual oxaGuiCommand getLastStepCommand() const { return oxaGuiCommand::NoGuiCommand; }
  /// The number of the open step's button; -1 when none is open.
  virtual int getCurrentProcessStep() const { return -1; }
  virtual oxaGuiCommand getStepCommand(int /*step*/) const { return oxaGuiCommand::NoGuiCommand; }
  /// Makes `command` the active and the last valid step command.
  virtual void setStepCommand(oxaGuiCommand /*command*/) {}

  virtual void showSubmenuForCommand(oxaGuiCommand /*command*/, bool /*on*/, bool /*showHelp*/) {}
  virtual void setSubmenuButtonState(oxaGuiCommand /*command*/, bool /*on*/, bool /*showHelp*/) {}
  virtual void setSubmenuEntryState(oxaGuiCommand /*command*/, bool /*approved*/) {}
  virtual void setTopToolbarStepState(oxaGuiCommand /*command*/, bool /*approved*/) {}
  virtual void setTopToolbarButtonState(oxaGuiCommand /*command*/, bool /*on*/) {}
  /// Lets the button of the step that `command` belongs to be clicked, or not.
  virtual void setStepButtonEnabled(oxaGuiCommand /*command*/, bool /*enabled*/) {}
};

class IHelpPresenter {
 public:
  virtual ~IHelpPresenter() = default;

  virtual void hideHelpWindow() {}
  virtual void showHelpIfEnabled(oxaGuiCommand /*command*/) {}
  /// Brings the text of `command` up to date in a help window that shows it; shows none.
  virtual void refreshHelpFor(oxaGuiCommand /*command*/) {}
  /// Hides the help window while it shows the text of `command`, once that no longer holds.
  virtual void withdrawHelpFor(oxaGuiCommand /*command*/) {}
  /// One of the numbered texts that belong to no command.
  virtual void showHelpForMode(int /*mode*/) {}
  /// A text of its own, which may hold markup and pictures of the program's.
  virtual void showHelpText(const QString& /*text*/) {}
  /// A short result, such as that of the check of an implant against the nerves.
  virtual void showInfoText(const QString& /*text*/) {}
  virtual void hideInfoText() {}
  /// Each true when the window's visibility changed.
  virtual bool setHelpWindowHidden(bool /*hide*/) { return false; }
  virtual bool setInfoWindowHidden(bool /*hide*/) { return false; }
};

/// The tooth chart through which implants are placed by tooth, where the account uses it
/// (`useImplantInsertDialog`).
class IImplantChart {
 public:
  virtual ~IImplantChart() = default;

  /// Shows or hides the chart. Showing first asks for the preferred implant where none is chosen;
  /// false when the user refuses it, and the chart stays hidden.
  virtual bool execImplantsDialog(bool /*show*/) { return true; }
  /// Whether the chart exists and is hidden.
  virtual bool isInsertImplantHidden() const { return false; }
  /// Shows or hides the axial view's button back to the chart. It shows only where the chart is
  /// in use and the case gave it up for the axial view.
  virtual void setInsertImplantsButtonVisible(bool /*visible*/) {}
  /// The teeth handed over for insertion, each with its article. The chart hands over none: a
  /// click on a free tooth places the preferred implant at once.
  virtual std::vector<ImplantSlot> GetTeethFromTable() const { return {}; }
};

/// The main window as a whole.
class IWindowShell {
 public:
  virtual ~IWindowShell() = default;

  /// The parent of dialogs.
  virtual QWidget* widget() const { return nullptr; }
  /// Lays the window out anew for the process type and the edit state. The open step loses its
  /// sub-menu and its highlight, but stays current until the workflow leaves it.
  virtual void updateGuiForState() {}
  /// Off while a long operation must not be disturbed.
  virtual void setToolbarsEnabled(bool /*enabled*/) {}
  /// The template is being computed: no step, toolbar or panel takes input but the progress
  /// bars, a click on which asks to stop.
  virtual void ComputeStentStarted() { setToolbarsEnabled(false); }
  /// The computation has ended: the progress bars go and the window takes input again.
  virtual void ComputeStentFinished() { setToolbarsEnabled(true); }
  /// The computation was stopped from outside: the window takes input again, the progress bars
  /// stay as they are and nothing is taken over.
  virtual void ComputeStentTerminated() { setToolbarsEnabled(true); }
  /// Both middle toolbars' progress bars, reset to the range and shown.
  virtual void showComputationProgress(int /*minimum*/, int /*maximum*/) {}
  virtual void setComputationProgressRange(int /*minimum*/, int /*maximum*/) {}
  virtual void setComputationProgress(int /*value*/) {}
  virtual void close() {}
  /// Closes without a question.
  virtual void ForceToClose() {}

  /// False when the view is in that state already, or has to stay as it is.
  virtual bool toggleViewMaximized(ViewType /*view*/, bool /*maximize*/) { return false; }
  /// The coronal view's share of the upper row.
  virtual void setUpperViewSplit(int /*percent*/) {}
  /// Whether this was the last key pressed, anywhere in the program, and none was released since.
  virtual bool isKeyHeld(int /*key*/) const { return false; }
  /// Whether the last mouse press, anywhere in the program, lay in the left half of the widget that
  /// it went to, as a click on the left of a label steps down.
  virtual bool isPressInLeftHalf() const { return false; }

  /// The tool bar of the volume editor, with its buttons for the preview and the final volume.
  virtual void showVolumeEditToolBar(bool /*show*/) {}

  /// Shows the scan alone beside the 3-D view, to pick the points that match it to the CT.
  virtual void showNPointMesh(oxaPolyData* /*mesh*/) {}
  /// Whether the points of a scan are being matched.
  virtual bool isPointMatching() const { return false; }
  /// The undo step of a point picked for the matching was redone, or undone.
  virtual void redoPickPointOnMesh(const CPointOnMesh& /*point*/) {}
  virtual void undoPickPointOnMesh(const CPointOnMesh& /*point*/) {}
  /// Backspace over the 3-D view: takes the last point picked on the CT for the matching back as
  /// an undo step. True while the matching keeps the CT's points, whether or not one was left.
  virtual bool takeBackLastVolumePick() { return false; }

  WindowSettings& settings() { return m_settings; }
  /// Stores `settings` and the window's geometry.
  virtual void writeSettings() {}

 private:
  WindowSettings m_settings;
};
