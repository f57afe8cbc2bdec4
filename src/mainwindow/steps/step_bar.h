#pragma once

#include <functional>

#include <QObject>

#include "mainwindow/steps/step_table.h"
#include "planning/window_interfaces.h"

class CTarveluneDoc;
class TopToolbar;
class ViewGroup;
class processSubmenu;

/// The top toolbar and the sub-menu, and which step is open in them. A click only sends a command:
/// it is the command's owner that opens or closes the step here.
class StepBar final : public QObject, public IStepBar {
 public:
  /// Both widgets become children of `parent`, which is to lay out the toolbar.
  StepBar(CTarveluneDoc& doc, const ViewGroup& views, QWidget& parent);

  TopToolbar& toolbar() const { return *m_toolbar; }
  processSubmenu& submenu() const { return *m_submenu; }

  oxaGuiCommand getActiveCommand() const override { return m_stepCommand; }
  oxaGuiCommand getLastStepCommand() const override { return m_lastStepCommand; }
  int getCurrentProcessStep() const override { return m_currentStep; }
  oxaGuiCommand getStepCommand(int step) const override;
  void setStepCommand(oxaGuiCommand command) override;
  bool isCurrentStepHighlighted() const;
  /// Whether the button of the step that `command` belongs to is switched on.
  bool isStepCommandHighlighted(oxaGuiCommand command) const;

  void showSubmenuForCommand(oxaGuiCommand command, bool on, bool showHelp) override;
  void setSubmenuButtonState(oxaGuiCommand command, bool on, bool showHelp) override;
  void setSubmenuEntryState(oxaGuiCommand command, bool approved) override;
  void setTopToolbarStepState(oxaGuiCommand command, bool approved) override;
  void setTopToolbarButtonState(oxaGuiCommand command, bool on) override;
  void setStepButtonEnabled(oxaGuiCommand command, bool enabled) override;

  /// Shows the step's entries below its button, or hides the sub-menu where the step has none.
  void placeProcessSubmenu(int step);
  /// Whether another window takes the place of the step's sub-menu for now.
  std::function<bool(int step)> submenuStandsAside;
  /// Runs before another step's button starts that step.
  std::function<void()> leavingStep;
  void setStepButtonsEnabled(bool enabled, bool hideUndoRedo = false);
  /// Takes the sub-menu and the highlights away, and shows the steps of the present state.
  void updateGuiForState();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<StepPosition> positionOf(oxaGuiCommand command) const;
  void updateTopToolbar();
  void anchorSubmenu();
  /// Whether the window shows the step open: its button highlighted or its sub-menu up. A refresh
  /// of the whole window shows every step closed, and an approval takes the highlight away.
  bool isStepShownOpen(int step) const;
  /// A step that shows open is closed by its button; any other is opened, also the current step
  /// that the window shows closed, which a click would otherwise close unseen.
  void stepButtonClicked(int step);
  void process_sub_btn_slot(oxaGuiCommand command);
  /// After the last implant was deleted: insert others, or close the step.
  void askAfterLastImplant();

  CTarveluneDoc& m_doc;
  TopToolbar* m_toolbar;
  processSubmenu* m_submenu;
  int m_currentStep = kNoStep;
  oxaGuiCommand m_stepCommand = oxaGuiCommand::NoGuiCommand;
  oxaGuiCommand m_lastStepCommand = oxaGuiCommand::NoGuiCommand;
};
