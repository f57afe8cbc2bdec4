#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "mainwindow/panel/label_clicks.h"
#include "mainwindow/panel/panel_model.h"
#include "mainwindow/panel/panel_texts.h"
#include "mainwindow/panel/panel_tool_tips.h"
#include "mainwindow/panel/plus_minus_rules.h"

class CTarveluneDoc;
class HelpPresenter;
class MidToolbarLabel;
class ObjectPanel;
class oxaImplant;
class oxaPolyData;
class oxaStent;
class plusMinusBox;
class StepBar;
class ToolbarStrips;

/// The content of both middle toolbars: one panel of the active object, read from the case when
/// the refresh queue asks for it, and the reactions to clicks, steps and the opacity slider, which
/// go to the document's commands or to the implant's own edits.
class MiddleToolbars : public QObject {
 public:
  MiddleToolbars(CTarveluneDoc& doc, StepBar& steps, ToolbarStrips& strips, HelpPresenter& help);
  ~MiddleToolbars() override;

  /// The panel between the rows of views, and the one below a maximised view.
  ObjectPanel& panel() const { return *m_panels[0]; }
  ObjectPanel& maximizedPanel() const { return *m_panels[1]; }
  const PanelModel& model() const { return m_model; }

  /// Reads the case and shows it in both toolbars; `request` -1 empties them.
  void updateMiddleToolbars(int request = 0);
  void clearInfoPanel() { updateMiddleToolbars(-1); }
  /// Raised around a refresh after an object was activated: an empty selection keeps the panel.
  void setForceRefresh(bool force) { m_forceRefresh = force; }

  void label_clicked_slot(int labelId);
  /// An implant where the slice planes cross, at the nearest free tooth of the arch.
  void addImplant_slot();
  /// The plus (+1) or minus (-1) of the value label `labelId`.
  void applyPlusMinus(int labelId, double step);

 private:
  PanelSituation readSituation(int request) const;
  LabelCommandContext commandContext() const;
  LabelClickContext clickContext() const;
  PanelTipSituation tipSituation() const;
  PanelHeaderSituation headerSituation(const PanelSituation& situation) const;
  std::map<int, QString> panelTexts(const PanelSituation& situation) const;
  void showIn(ObjectPanel& panel, const PanelSituation& situation);
  /// A control whose command the program lacks is not shown.
  void hideUnbuiltCommands();

  void carryOut(const LabelClickPlan& plan);
  void editImplant(oxaImplant& implant, PanelEdit edit);
  // The implant's edits through a menu at the mouse or the drill dialog; true when one changed it.
  bool chooseToothNumber(oxaImplant& implant, ObjectPanel& panel);
  bool chooseOuterSleeveDiameter(oxaImplant& implant, ObjectPanel& panel);
  void openDrillDialog(oxaImplant& implant, ObjectPanel& panel);
  bool chooseAbutmentAddOn(oxaImplant& implant, ObjectPanel& panel);
  bool chooseScanBody(oxaImplant& implant, ObjectPanel& panel);
  /// Model and wax-up move together, or no longer.
  void toggleModelGlue();
  void onOpacityChosen(int percent);
  /// The template design of the current version, where it has one.
  oxaStent* design() const;
  /// How the case numbers teeth: 1 FDI, 2 universal.
  int notationScheme() const;
  std::vector<oxaImplant*> versionImplants() const;
  /// One undoable change of the design; none while it is computed, or it or its version is locked.
  bool changeDesign(const std::function<bool(oxaStent&)>& change);
  /// The text imprinted on the template, asked for from the present one.
  void askForImprintLabel();
  PlusMinusSituation plusMinusSituation(int labelId) const;
  /// Opens the box at a value label that the active object lets step.
  void openPlusMinusBox(MidToolbarLabel* label);
  /// Each button works while the active implant's catalogue has a step that way.
  void updatePlusMinusButtons();
  /// Once the mouse is over neither the box nor its label.
  void hidePlusMinusBoxIfLeft();

  CTarveluneDoc& m_doc;
  StepBar& m_steps;
  ToolbarStrips& m_strips;
  HelpPresenter& m_help;
  ObjectPanel* m_panels[2];
  PanelModel m_model;
  bool m_forceRefresh = false;
  plusMinusBox* m_plusMinus;
  QPointer<MidToolbarLabel> m_plusMinusLabel;
};
