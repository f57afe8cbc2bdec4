#pragma once

#include <QObject>

#include "planning/window_interfaces.h"

class CTarveluneDoc;
class InsertImplantsDlg;
class PredefinedImplantDialog;
class StepBar;
class ViewGrid;
class QWidget;

/// The window's side of placing implants by tooth: the tooth chart and the choice of the preferred
/// implant that a click on a free tooth places. The chart shows the document's implants and turns
/// every click into the document's operations and commands.
///
/// The chart is in use only where the account's "useImplantInsertDialog" reads "1", and it stands
/// in for the axial view until the case's "InsertImplantDialog" reads "hide".
class ImplantChart final : public QObject, public IImplantChart {
  Q_OBJECT

 public:
  ImplantChart(CTarveluneDoc& doc, ViewGrid& views, StepBar& stepBar, QWidget& window);
  ~ImplantChart() override;

  bool execImplantsDialog(bool show) override;
  bool isInsertImplantHidden() const override;
  void setInsertImplantsButtonVisible(bool visible) override;

  bool useImplantInsertDialog() const;
  /// Whether the chart takes the place of the implants step's sub-menu: while it is in use, not
  /// given up for the axial view, not closed by the user, and no implant stands yet.
  bool standsInForSubmenu() const;

  void showImplantsDialog();
  void hideImplantsDialog();
  InsertImplantsDlg& GetInsertImplant() const { return *m_chart; }
  /// Null until the preferred implant is first asked for.
  PredefinedImplantDialog* predefinedDialog() const { return m_predefined; }
  /// Redraws the chart from the document while it is shown.
  void UpdateTeethList();
  /// 1 labels the teeth in FDI, 2 in the universal scheme; any other scheme leaves them.
  void SetDentalNotification(int scheme);
  /// A free tooth takes the preferred implant; an occupied one is activated and changed through
  /// the catalogue.
  void on_implantPositionClicked(int quadrant, int position);

 private:
  PredefinedImplantDialog& predefined();
  /// Runs the choice of the preferred implant; false when the user refuses it.
  bool choosePredefinedImplant();
  void refresh();
  void switchToAxialView();
  void runWithTooth(int quadrant, int position, bool lock);

  CTarveluneDoc& m_doc;
  ViewGrid& m_views;
  StepBar& m_stepBar;
  QWidget& m_window;
  /// Both are children of the window.
  InsertImplantsDlg* m_chart;
  PredefinedImplantDialog* m_predefined = nullptr;
  /// Whether the user accepted a preferred implant in this run.
  bool m_predefinedChosen = false;
  /// The user closed the chart, with its Ok or its window's close button, since it was shown.
  bool m_closedByUser = false;
};
