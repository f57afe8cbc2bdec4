/*
 * Connects the tooth chart dialog to the plan: clicks on teeth become planner calls and GUI
 * commands, and the chart is then filled again from the document. Before the chart opens through
 * execImplantsDialog(), a preferred implant must be settled, since a click on a free tooth places
 * that one. The step bar's sub-menu and the axial view are alternatives to the chart, so showing,
 * closing or giving it up also places the sub-menu anew. Two things decide which of them is in
 * use: a flag for a chart closed by the user, and a case attribute for one given up.
 */
#include "mainwindow/implant_chart.h"

#include "casefile/document/document.h"
#include "catalogue/catalogue.h"
#include "comm/shell_interface.h"
#include "dialogs/implants/insert_implants_dialog.h"
#include "dialogs/implants/predefined_implant_dialog.h"
#include "implants/implant.h"
#include "mainwindow/steps/step_bar.h"
#include "mainwindow/steps/step_table.h"
#include "mainwindow/view_grid.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_planner.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "views/frames/slice_frames.h"

namespace {

using enum oxaGuiCommand;

constexpr int kFdiScheme = 1;
constexpr int kUniversalScheme = 2;

// A case without the value gives 0, which is neither scheme, so the labels of the chart are left
// as they are.
int notationScheme(const CaseSession& session) {
  return session.caseInt("DentalNotationScheme").value_or(0);
}

}  // namespace

ImplantChart::ImplantChart(CTarveluneDoc& doc, ViewGrid& views, StepBar& stepBar, QWidget& window)
    : m_doc(doc),
      m_views(views),
      m_stepBar(stepBar),
      m_window(window),
      m_chart(new InsertImplantsDlg(&window)) {
  m_chart->setModal(false);
  m_chart->hide();
  if (notationScheme(doc.session()) == kUniversalScheme) m_chart->setAmericanNotation();
  const AccountSettings& account = doc.account();
  if (account.settings.showInsertImplantDetails)
    m_chart->setDetailsVisible(*account.settings.showInsertImplantDetails);

  connect(m_chart, &InsertImplantsDlg::implantPositionClicked, this,
          &ImplantChart::on_implantPositionClicked);
  // Deleting and locking share one slot function; the last argument selects which, false for
  // delete and true for lock.
  connect(m_chart, &InsertImplantsDlg::deleteImplantRequested, this,
          [this](int quadrant, int tooth) { runWithTooth(quadrant, tooth, false); });
  connect(m_chart, &InsertImplantsDlg::unlockImplantRequested, this,
          [this](int quadrant, int tooth) { runWithTooth(quadrant, tooth, true); });
  connect(m_chart, &InsertImplantsDlg::predefinedImplantRequested, this, [this] {
    if (choosePredefinedImplant()) refresh();
  });
  connect(m_chart, &InsertImplantsDlg::switchToAxileView, this, &ImplantChart::switchToAxialView);
  // Closed with no implant placed, the chart left the step without its sub-menu, and so without a
  // way to insert an implant: the sub-menu comes back, and its "Insert implant" the chart.
  connect(m_chart, &QDialog::finished, this, [this] {
    m_closedByUser = true;
    if (m_stepBar.getCurrentProcessStep() == kImplantsStep)
      m_stepBar.placeProcessSubmenu(kImplantsStep);
  });
  connect(&views.axialView(), &vtkView_3::switchToInsertImplantDialog, this,
          &ImplantChart::showImplantsDialog);
  doc.ui().subscribe(Refresh::TeethList, this, [this] { UpdateTeethList(); });
  doc.surroundings().implantChart = this;
}

ImplantChart::~ImplantChart() {
  // Withdraws the registration only if it is still this object's, so a chart registered later is
  // not cut off.
  if (m_doc.surroundings().implantChart == this) m_doc.surroundings().implantChart = nullptr;
}

bool ImplantChart::useImplantInsertDialog() const {
  return m_doc.account().isSet("useImplantInsertDialog");
}

bool ImplantChart::standsInForSubmenu() const {
  return useImplantInsertDialog() && !m_closedByUser &&
         m_doc.session().model().caseAttributeText("InsertImplantDialog") != "hide" &&
         m_doc.implants().getImplants().empty();
}

bool ImplantChart::isInsertImplantHidden() const { return m_chart && m_chart->isHidden(); }

void ImplantChart::setInsertImplantsButtonVisible(bool visible) {
  // The button in the axial view leads back to the chart, so it is offered only where the chart
  // was given up for this case.
  const bool givenUp = m_doc.session().model().caseAttributeText("InsertImplantDialog") == "hide";
  m_views.axialView().setInsertImplantsButtonVisible(visible && useImplantInsertDialog() &&
                                                     givenUp);
}

// Only with a catalogue.
PredefinedImplantDialog& ImplantChart::predefined() {
  if (!m_predefined) {
    const ShellSettings& settings = m_doc.account().settings;
    const ImplantSelection preset{.company = settings.predefinedCompany.value_or(QString()),
                                  .series = settings.predefinedSeries.value_or(QString())};
    // Built at the first need and then kept. The account's company and series are read just this
    // once; later choices live in the dialog itself.
    m_predefined =
        new PredefinedImplantDialog(*m_doc.application().catalogue()->database,
                                    m_doc.account().edition, preset, m_doc.prompts(), &m_window);
  }
  return *m_predefined;
}

bool ImplantChart::choosePredefinedImplant() {
  // Has to come before predefined(), which dereferences the catalogue.
  if (!m_doc.application().catalogue()) return false;
  PredefinedImplantDialog& dialog = predefined();
  if (dialog.exec() != QDialog::Accepted) return false;
  m_predefinedChosen = true;
  const ImplantSelection chosen = dialog.selection();
  if (const auto& shell = m_doc.account().shell)
    shell->setPredefinedImplant(chosen.company.toStdString(), chosen.series.toStdString());
  return true;
}

bool ImplantChart::execImplantsDialog(bool show) {
  if (!m_chart) return true;
  if (!show) {
    hideImplantsDialog();
    return true;
  }
  if (!m_doc.application().catalogue()) return false;
  // The dialog would offer the catalogue's first series; the user is to choose one.
  const bool chosen = m_predefinedChosen ||
                      !m_doc.account().settings.predefinedCompany.value_or(QString()).isEmpty();
  // The user is asked unless a choice exists, from this run or from the account, and the dialog
  // finds it complete. Without a choice, predefined() is not even called here. A refusal returns
  // false and the chart stays closed.
  if (!(chosen && predefined().isComplete()) && !choosePredefinedImplant()) return false;
  SetDentalNotification(notationScheme(m_doc.session()));
  showImplantsDialog();
  return true;
}

void ImplantChart::showImplantsDialog() {
  if (!m_chart) return;
  refresh();
  // Cleared before the sub-menu is placed below, so that standsInForSubmenu() no longer counts the
  // chart as closed by then.
  m_closedByUser = false;
  m_chart->show();
  m_stepBar.setSubmenuButtonState(ImplantInsert, false, false);
  if (m_stepBar.getCurrentProcessStep() == kImplantsStep)
    m_stepBar.placeProcessSubmenu(kImplantsStep);
  const QRect frame = m_window.geometry();
  m_chart->adjustSize();
  m_chart->move(frame.center() - m_chart->rect().center());
  m_chart->raise();
  // The chart and the teeth of the dental notation are two ways of one choice.
  if (m_doc.session().currentJaw() != kNoJaw && m_doc.session().options().m_bShowDentalNotation) {
    m_doc.workflow().prepareProcessStep(ImplantDentalNotation, false);
    m_doc.display().setShowDentalSpline(false);
  }
}

void ImplantChart::hideImplantsDialog() {
  // QDialog does not emit finished() on hide(), so hiding the chart from here does not count as
  // closed by the user.
  if (m_chart) m_chart->hide();
}

void ImplantChart::UpdateTeethList() {
  if (useImplantInsertDialog() && m_chart && m_chart->isVisible()) refresh();
}

void ImplantChart::SetDentalNotification(int scheme) {
  if (m_chart && scheme == kFdiScheme) m_chart->setFdiNotation();
  if (m_chart && scheme == kUniversalScheme) m_chart->setAmericanNotation();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

void ImplantChart::refresh() {
  InsertImplantsDlg::State state;
  const CaseSession& session = m_doc.session();
  state.jaw = session.currentJaw();
  state.americanNotation = notationScheme(session) == kUniversalScheme;
  state.implants = m_doc.implants().placedImplants();
  // Before the preferred implant was first asked for there is no dialog, and the state keeps its
  // default selection.
  if (m_predefined) state.predefined = m_predefined->selection();
  m_chart->UpdateTeeth(std::move(state));
}

void ImplantChart::on_implantPositionClicked(int quadrant, int position) {
  ImplantPlanner& planner = m_doc.implants();
  oxaImplant* implant = planner.findImplantByPosition(quadrant, position);
  const bool existed = implant;
  if (!implant) {
    // The axial view can open the chart without going through execImplantsDialog(), so there may
    // be no preferred implant yet; a click on a free tooth then does nothing.
    if (!m_predefined) return;
    implant = planner.insertImplantFromDescription(quadrant, position, m_predefined->selection());
    if (!implant) return;
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TeethList);
  }
  const bool activated = m_doc.selection().activateImplant(implant, true, true);
  // An implant placed by this same click already is the preferred one, so the change is started
  // only for one that stood there before, and only if it could be activated.
  if (existed && activated)
    m_doc.runGuiCommand(ChangeImplant, kCommandToggle, implant->mesh.ModelObjectId());
  refresh();
}

void ImplantChart::runWithTooth(int quadrant, int position, bool lock) {
  // Quadrant and position form the two-digit tooth number that the commands take: quadrant 3,
  // position 6 gives 36, whichever notation the chart shows.
  const int tooth = 10 * quadrant + position;
  if (!lock) {
    m_doc.runGuiCommand(ImplantDelete, tooth);
  } else if (oxaImplant* implant = m_doc.implants().findImplantByPosition(quadrant, position)) {
    // Activated first, so that the lock command finds this implant as the active one. On a tooth
    // without an implant neither command runs.
    m_doc.runGuiCommand(eActivateObject, 1, implant->ModelObjectId());
    m_doc.runGuiCommand(ImplantLock, tooth);
  }
  refresh();
}

void ImplantChart::switchToAxialView() {
  // Written before the sub-menu is placed below, because standsInForSubmenu() reads it. The mark
  // belongs to the case, whereas m_closedByUser lasts only until the chart is shown again.
  m_doc.session().model().setCaseAttribute("hide", "InsertImplantDialog");
  m_doc.workflow().prepareProcessStep(ImplantDentalNotation, true);
  if (oxaImplant* implant = m_doc.selection().getActiveImplant())
    m_doc.runGuiCommand(eActivateObject, 1, implant->ModelObjectId());
  m_stepBar.placeProcessSubmenu(kImplantsStep);
  m_views.axialView().switchToAxialView();
}
