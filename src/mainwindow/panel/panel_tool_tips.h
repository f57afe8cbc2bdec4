#pragma once

#include <QString>
#include <QVector>
#include <optional>
#include <set>

#include "mainwindow/panel/label_commands.h"

class MidToolbarLabel;

/// A plain snapshot of what the middle toolbar's tool tips say; taken on the GUI thread.
struct PanelTipSituation {
  LabelCommandContext commands{};
  /// The active implant's position is locked; the current version's layer is locked, and what the
  /// help says then.
  bool implantLocked = false;
  bool versionLocked = false;
  QString versionLockedHelp{};
  /// Implants of the active version without fixation pins; reference markers and safety pins;
  /// volume-compare surfaces.
  int implantCount = 0;
  int referenceCount = 0;
  int comparisonSurfaceCount = 0;
  /// The volume designer has a current point cloud.
  bool hasPointCloud = false;
  /// The active implant's abutment text, where it has an abutment order code.
  QString abutmentText{};
  /// The active object's kind as messages call it; empty for none.
  QString kindName{};
  /// Of the note whose marker is active.
  QString noteStatusName{};
  bool modelGluedToWaxup = false;
  /// Of the template design's current element: its name, and whether it has points to remove.
  QString elementName{};
  bool elementHasPoints = false;
  /// The active implant can step the value of these labels (4, 5, 9 to 12) up or down.
  std::set<int> steppableLabels{};
};

/// Which command a control of the middle toolbar stands for in the situation, and the tool tips
/// that the controls show. Every answer is computed from the snapshot it was made with.
class MiddleToolbarTexts {
 public:
  explicit MiddleToolbarTexts(PanelTipSituation situation) : m_s(std::move(situation)) {}

  /// `direction` +1 and -1 for the plus and minus halves, 0 for a plain click; a direction that is
  /// not a number stands for no command.
  oxaGuiCommand commandForControl(unsigned controlType, double direction) const;
  /// `quiet` leaves out the hints on locked implants and versions.
  QString tooltipForCommand(oxaGuiCommand command, bool quiet) const;
  /// The tool tips of the controls as such, set once when they are made.
  void setControlTooltips(const QVector<MidToolbarLabel*>& controls) const;
  /// The tool tips of the labels for the active object. A picture that nothing here concerns
  /// keeps its tip; a text label without a rule loses a tip left from another object.
  void updateLabelTooltips(bool quiet, const QVector<MidToolbarLabel*>& labels) const;

  /// What `updateLabelTooltips` gives the label; none where it keeps its tip.
  std::optional<QString> labelTooltip(int labelId, bool showsPicture, bool quiet) const;

 private:
  bool isVolumeDesignerCommand(oxaGuiCommand command) const;
  QString commandText(oxaGuiCommand command, const QString& fallback) const;
  QString abutmentTypeTip() const;
  std::optional<QString> pictureTip(int labelId, bool quiet) const;
  QString textTip(int labelId, bool quiet) const;
  QString deleteTip() const;
  QString kindName() const;
  bool implantActive() const { return m_s.commands.activeIsActiveImplant; }
  bool noDesignMode() const { return m_s.commands.elementType == 0; }

  PanelTipSituation m_s;
};
