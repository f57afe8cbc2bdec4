#pragma once

#include <QWidget>
#include <array>
#include <set>

#include "mainwindow/steps/step_table.h"

class CTarveluneDoc;
class QLabel;
class ToolButton;

/// The row of entries that opens below a step's button. It remembers the highlight and the approval
/// of every step's entries, whichever step it shows.
class processSubmenu : public QWidget {
  Q_OBJECT

 public:
  processSubmenu(CTarveluneDoc& doc, QWidget* parent);

  /// Fills the row with what the step offers now, and shows it.
  void showForStep(int step);
  int currentStep() const { return m_step; }
  /// The command of the entry clicked last since the row shows its step.
  oxaGuiCommand clickedCommand() const { return m_clicked; }
  /// Of a step, in the present state of the case; none whose command the program lacks.
  std::set<int> offeredEntries(int step) const;
  /// For an entry from 1 to `kEntryCount`.
  ToolButton& entryButton(int entry) const { return *m_buttons.at(entry - 1); }

  void setEntryHighlighted(StepPosition at, bool on) { setFlag(m_highlighted, at, on); }
  /// The mark hides the highlight.
  void setEntryApproved(StepPosition at, bool approved) { setFlag(m_approved, at, approved); }

 signals:
  void btn_clicked(oxaGuiCommand command);

 private:
  void setFlag(std::set<StepPosition>& flags, StepPosition at, bool on);
  void paintEntry(int entry);

  CTarveluneDoc& m_doc;
  int m_step = kNoStep;
  oxaGuiCommand m_clicked = oxaGuiCommand::NoGuiCommand;
  std::set<StepPosition> m_highlighted;
  std::set<StepPosition> m_approved;
  QLabel* m_background;
  QLabel* m_leftEnd;
  QLabel* m_rightEnd;
  std::array<ToolButton*, kEntryCount> m_buttons{};
};
