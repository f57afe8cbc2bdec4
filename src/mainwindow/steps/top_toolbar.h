#pragma once

#include <QFrame>
#include <QTimer>

#include "mainwindow/steps/main_menu.h"
#include "support/commands/gui_command.h"

class ClickLabel;
class CTarveluneDoc;
class QHBoxLayout;
class QLabel;
class StepRow;
class ToolbarOverflow;
class ToolButton;
struct StepContext;

/// The strip across the top of the window. All of its buttons act by themselves, but for the steps,
/// which are `StepBar`'s.
class TopToolbar : public QFrame {
  Q_OBJECT

 public:
  struct Controls {
    QLabel* labelLogo;
    QLabel* labelProcessStepsDescription;
    ClickLabel* btnSave;
    ToolButton* btnHelp;
    ToolButton* btnAdvanced;
    ToolButton* btnPrintScreen;
    ToolButton* btnUndo;
    ToolButton* btnRedo;
    ToolButton* btnLocked;
    ToolButton* btnSurfMethod;
    ToolButton* btnMoveMethod;
    ToolButton* btnRotateMethod;
    ToolButton* btnCaseStatus;
    ToolButton* btnSendMessage;
    /// Only the volume comparison and the prosthetic steps leave room for it.
    ToolButton* btnCreateOrder;
    ToolButton* btnExit;
  };

  TopToolbar(CTarveluneDoc& doc, const ViewGroup& views, QWidget* parent);

  const Controls& controls() const { return m_controls; }
  StepRow& steps() const { return *m_steps; }
  /// Lays `tools` out right after the step buttons, where the others make room for it, until the
  /// window is too narrow for it too: then it waits behind the arrow with them. It leaves the row
  /// when it is deleted. Its buttons' handlers connected after this run with the arrow's strip
  /// closed.
  void addBesideSteps(QWidget* tools);
  const mainMenu& menus() const { return m_menus; }

  /// Shows the state of the document on every button.
  void updateForState();
  /// Rebuilds the tool tips and the line above the steps.
  void refreshStepButtons();
  /// Undo and redo go by their stack all the same, unless they are hidden.
  void setButtonsEnabled(bool enabled, bool hideUndoRedo = false);
  bool buttonsEnabled() const { return m_buttonsEnabled; }
  /// Null for a command that switches no tool mode.
  ToolButton* getMethodButton(oxaGuiCommand command) const;
  /// Ticks while the save button asks for the first save; a tick changes its look unless a
  /// question waits or the window is out of sight.
  const QTimer& saveBlinkTimer() const { return m_saveBlink; }
  /// Where the buttons go that a narrow window has no room for.
  const ToolbarOverflow& overflow() const { return *m_overflow; }

  /// As narrow as the window may get: with the logo gone and the last buttons moved aside.
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum SaveLook { kStill, kAnimated, kPressed };

  void createControls();
  void layOut();
  void connectControls();
  void updateCommonButtons(const StepContext& context);
  void updateMethodButtons(const StepContext& context);
  void updateUndoRedoBtns();
  void setSaveButtonLook(SaveLook look);
  void btnSaveSlot();
  void showPopup(mainMenu::Kind kind, ToolButton* button);
  QString getUndoToolTip(bool redo) const;

  CTarveluneDoc& m_doc;
  mainMenu m_menus;
  StepRow* m_steps;
  QHBoxLayout* m_stepGroup = nullptr;
  QHBoxLayout* m_rightGroup = nullptr;
  ToolbarOverflow* m_overflow = nullptr;
  QTimer m_saveBlink;
  bool m_saveLit = false;
  Controls m_controls{};
  bool m_buttonsEnabled = true;
  bool m_undoRedoHidden = false;
  /// The save button is at work, and no refresh may change its look.
  bool m_saving = false;
};
