/*
 * Carries out on the main window what the planning code asks for through the window interface.
 * Most calls go straight on to the step bar, the view grid, the shortcuts or the point matching,
 * while progress and labels are set on two panels alike, so that the one below a maximised view
 * agrees with the one between the rows. Light refreshes run at once and the others are requested
 * from the refresh queue. Closing runs through prepareToClose, which first asks and saves, and
 * only then ends the session and clears the views.
 */
#include "mainwindow/window_shell.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <array>

#include "casefile/document/document.h"
#include "comm/shell_interface.h"
#include "mainwindow/anchored_help_window.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/keyboard_shortcuts.h"
#include "mainwindow/main_window.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/point_matching.h"
#include "mainwindow/steps/step_bar.h"
#include "mainwindow/steps/volume_edit_bar.h"
#include "mainwindow/view_grid.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

namespace {

// In characters, without the dots that mark a cut.
constexpr int kLongestComment = 20;

// Empty without a current version or without a comment on it. With index 3 and the comment
// "Implant moved to the left side" it gives " '#3: Implant moved to the...'", cut after 20
// characters.
QString versionSuffix(const oxaDocument& model) {
  const ON_Layer* version = model.peekCurrentVersionLayer();
  QString comment;
  if (!version || !getStringAttribute(version, comment, "comment")) return {};

  QString shown;
  for (const QChar character : std::as_const(comment)) {
    // Control characters such as line breaks and tabs would upset a one-line title. They are
    // dropped before the length is measured, and the words beside them join without a space.
    if (character.unicode() >= ' ') shown += character;
  }
  if (shown.size() > kLongestComment) shown = shown.left(kLongestComment) + "...";
  return " '#" + QString::number(version->m_layer_index) + ": " + shown + "'";
}

// The middle toolbar between the rows of views and the one below a maximised view.
std::array<ObjectPanel*, 2> bothPanels(const MainWindow& window) {
  return {&window.middleToolbars().panel(), &window.middleToolbars().maximizedPanel()};
}

// Every answer but Ok counts as a no.
bool confirm(UserPrompts& prompts, const QString& text, const QString& title) {
  return prompts.ask(text, title, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

}  // namespace

WindowShell::WindowShell(MainWindow& window) : m_window(window), m_doc(window.document()) {
  // Code that changes the case or its version can request Refresh::Title instead of refreshing the
  // whole window.
  m_doc.ui().subscribe(Refresh::Title, this, [this] { updateWindowTitle(); });
}

QWidget* WindowShell::widget() const { return &m_window; }

// The step bar, the strips and the title are up to date on return; the parts requested from the
// queue need not be.
void WindowShell::updateGuiForState() {
  m_window.stepBar().updateGuiForState();
  m_window.strips().updateGuiForState();
  updateWindowTitle();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::Menus |
                     Refresh::ViewButtons);
}

void WindowShell::updateWindowTitle() {
  const CaseSession& session = m_doc.session();
  m_window.setWindowTitle(session.caseTitle() + " " + versionSuffix(session.model()));
}

void WindowShell::setToolbarsEnabled(bool enabled) {
  m_window.stepBar().setStepButtonsEnabled(enabled);
}

// Locks the step buttons and the labels of both panels for the run. ComputeStentFinished or
// ComputeStentTerminated has to follow, as they give them back. The progress bars are brought up
// separately, by showComputationProgress.
void WindowShell::ComputeStentStarted() {
  setToolbarsEnabled(false);
  for (ObjectPanel* panel : bothPanels(m_window)) {
    panel->setLabelsEnabled(false);
  }
  updateGuiForState();
}

void WindowShell::ComputeStentFinished() {
  for (ObjectPanel* panel : bothPanels(m_window)) {
    panel->progressBar().hide();
    panel->setLabelsEnabled(true);
  }
  setToolbarsEnabled(true);
  updateGuiForState();
}

void WindowShell::ComputeStentTerminated() {
  m_window.middleToolbars().panel().progressBar().setEnabled(true);
  for (ObjectPanel* panel : bothPanels(m_window)) {
    panel->setLabelsEnabled(true);
  }
  setToolbarsEnabled(true);
  updateGuiForState();
}

void WindowShell::showComputationProgress(int minimum, int maximum) {
  for (ObjectPanel* panel : bothPanels(m_window)) {
    QProgressBar& bar = panel->progressBar();
    bar.setRange(minimum, maximum);
    // setRange keeps an old value that fits the new range: a bar left at 40 would start the next
    // run of 0 to 100 at 40 %.
    bar.reset();
    bar.setEnabled(true);
    bar.show();
  }
}

// Changes the scale during a run without a reset: a value of 30 reads as 50 % of 0 to 60, and as
// 25 % once the range is 0 to 120.
void WindowShell::setComputationProgressRange(int minimum, int maximum) {
  for (ObjectPanel* panel : bothPanels(m_window)) {
    panel->progressBar().setRange(minimum, maximum);
  }
}

// QProgressBar ignores a value outside a range such as 0 to 100, so the range has to be set before
// the values that need it.
void WindowShell::setComputationProgress(int value) {
  for (ObjectPanel* panel : bothPanels(m_window)) {
    panel->progressBar().setValue(value);
  }
}

// False also when the grid refuses: the 3-D view cannot be minimised while a scan is being
// matched.
bool WindowShell::toggleViewMaximized(ViewType view, bool maximize) {
  return m_window.viewGrid().toggleViewMaximized(view, maximize);
}

// With 30, the left view of the upper row gets a share of 0.7.
void WindowShell::setUpperViewSplit(int percent) { m_window.viewGrid().setUpperViewSplit(percent); }

bool WindowShell::isKeyHeld(int key) const { return m_window.shortcuts().isKeyHeld(key); }
bool WindowShell::isPressInLeftHalf() const { return m_window.shortcuts().isPressInLeftHalf(); }

void WindowShell::readSettings(bool geometryOnly) {
  restoreWindowGeometry(m_window);
  if (!geometryOnly) settings().read();
}

void WindowShell::writeSettings() {
  storeWindowGeometry(m_window);
  settings().write();
}

void WindowShell::close() { m_window.close(); }

void WindowShell::ForceToClose() {
  // Has to be set before close(), so that prepareToClose finds it and skips the questions. Nothing
  // here takes it back.
  m_forceClose = true;
  close();
}

bool WindowShell::prepareToClose() {
  // No shortcut may start a command while the questions are open or the case is being taken down.
  // They come back only if the user stays.
  m_window.shortcuts().setEnabled(false);
  m_doc.application().finishSplash();
  // The flag is read again after confirmClose, because ForceToClose may be called while that asks
  // or saves; its refusal then no longer counts.
  if (!m_forceClose) {
    // The save may find a newer one on the server, and the user give way to that.
    if (!confirmClose() && !m_forceClose) {
      m_window.shortcuts().setEnabled(true);
      return false;
    }
    // A close that was forced from the start leaves the stored settings and geometry as they were.
    writeSettings();
  }

  // Nothing below can call off the close, so the steps that cannot be taken back wait until here.
  m_doc.application().stopCheckNewSaveTimer();
  // The partner learns that this side has gone; the channel gives the message its time.
  if (const auto& shell = m_doc.account().shell; shell && shell->isSessionActive()) {
    shell->endSession();
  }
  m_window.helpWindow().hideAndReset();
  m_window.infoWindow().hideAndReset();
  m_doc.session().onRemoveFromViews();
  return true;
}

// Asks one question at most, chosen by what would be lost, and returns true if the window may
// close.
bool WindowShell::confirmClose() {
  const CaseSession& session = m_doc.session();
  UserPrompts& prompts = m_doc.prompts();
  if (!session.needsSave()) {
    return confirm(prompts, QCoreApplication::translate("Message_Exit", "Exit planning software?"),
                   QCoreApplication::translate("Message_Exit", "Exit"));
  }

  // A template is computed, and objects may move, in a locked version too; and the changes of a
  // version left for a locked one are still the case's.
  if ((session.isEditable() || session.hasTemplateChanges() || session.hasChangedVersionLeft()) &&
      !m_doc.storage().isCaseOfOtherUser()) {
    const auto answer = prompts.ask(QCoreApplication::translate("Message_Save", "Save changes?"),
                                    QCoreApplication::translate("Message_Save", "Save"),
                                    QMessageBox::Ok | QMessageBox::No | QMessageBox::Cancel);
    // No closes without saving. Ok closes only if saveCase succeeds, so a failed save keeps the
    // window and its changes, as Cancel does.
    return answer == QMessageBox::No || (answer == QMessageBox::Ok && m_doc.storage().saveCase());
  }
  // Reached with unsaved changes that are not offered for saving, as in a case of another user.
  // Outside kViewingMode the window then closes without a question.
  return session.activeMode() != kViewingMode ||
         confirm(prompts,
                 QCoreApplication::translate("Message",
                                             "Do not create case and lose current planning data?"),
                 QCoreApplication::translate("Message", "Prepare Data"));
}

void WindowShell::showNPointMesh(oxaPolyData* mesh) {
  m_window.pointMatching().showNPointMesh(mesh);
}

bool WindowShell::isPointMatching() const { return m_window.pointMatching().isMatchingScan(); }

void WindowShell::redoPickPointOnMesh(const CPointOnMesh& point) {
  m_window.pointMatching().redoPickPointOnMesh(point);
}

void WindowShell::undoPickPointOnMesh(const CPointOnMesh& point) {
  m_window.pointMatching().undoPickPointOnMesh(point);
}

bool WindowShell::takeBackLastVolumePick() {
  return m_window.pointMatching().takeBackLastVolumePick();
}

// A bar that is already open is replaced by a new one, not kept.
void WindowShell::showVolumeEditToolBar(bool show) {
  if (m_volumeEditBar) {
    m_volumeEditBar->hide();
    // Deleted only once control is back in the event loop, so that the bar may itself be the
    // source of this call.
    m_volumeEditBar->deleteLater();
    // The QPointer would clear itself only at the actual deletion; until then volumeEditBar()
    // would hand out the hidden bar.
    m_volumeEditBar = nullptr;
  }
  if (!show) return;
  m_volumeEditBar = new VolumeEditBar(m_doc, m_window.stepBar().toolbar());
  m_volumeEditBar->show();
  m_volumeEditBar->raise();
}
