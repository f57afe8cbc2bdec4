/*
 * Carries one request for a remote session from start to end. It first rules out the cases where
 * no session can start, then lets the user pick a partner, saves the case, starts the session
 * through the shell and waits in a local event loop. The shell starts and ends sessions, while
 * IRemoteSession reports what the partner did. The command at the end runs the same request from
 * the user interface.
 */
#include "planning/objects/remote_planning.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>

#include "comm/shell_interface.h"
#include "dialogs/remote/remote_partner_dialog.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "storage/versions.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

void tellAbove(CTarveluneDoc& doc, const QString& text) {
  doc.prompts().show({.text = text, .staysOnTop = true});
}

bool ownerIsOnline(const std::vector<SharePartner>& partners, const QString& owner) {
  return std::ranges::any_of(partners, [&](const SharePartner& partner) {
    // Anything but the exact text "false" counts as online, an empty value included.
    return partner.uid == owner && partner.isOnline != "false";
  });
}

/// Waits, on events and not on the processor, until the partner joins or refuses or the user gives
/// up. True when the user gave up.
bool waitForPartner(CTarveluneDoc& doc, IRemoteSession& session, const QString& partnerName) {
  QProgressDialog progress(doc.window().widget(),
                           Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
  const QString label =
      tr("Dlg_SelectRemotePartner", "Wait for %1 to join the session").arg(partnerName);
  progress.setLabelText(label);
  progress.setCancelButtonText(tr("Dlg_SelectRemotePartner", "Abort waiting"));
  // An empty range makes Qt show a busy bar, as the length of the wait is unknown.
  progress.setRange(0, 0);
  progress.resize(std::max(500, progress.fontMetrics().horizontalAdvance(label) + 40), 300);
  if (QWidget* window = doc.window().widget()) {
    const QRect area = window->screen()->availableGeometry();
    // Centres the dialog on the window's screen, 100 pixels lower. For a 500 by 300 dialog and an
    // area of 1920 by 1040 at the origin, the corner goes to 959 - 249 = 710 and 519 - 149 + 100 =
    // 470.
    progress.move(area.center() - progress.rect().center() + QPoint(0, 100));
  }
  progress.show();

  bool told = false;
  QEventLoop loop;
  QTimer look;
  // The events of the session end the wait; this only looks again now and then.
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (progress.wasCanceled() || session.partnerJoined() || session.partnerRefused()) loop.quit();
    // Accepting does not end the wait, only joining or refusing does. `told` keeps the label from
    // being set again at every tick.
    if (session.partnerAccepted() && !told) {
      told = true;
      progress.setLabelText(label + tr("Dlg_SelectRemotePartner", " - accepted!"));
    }
  });
  // Ends the loop at once on a cancel, without waiting for the next tick.
  QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
  look.start(50);
  loop.exec();
  // If the partner joined just as the user cancelled, joining wins and the session goes on.
  return progress.wasCanceled() && !session.partnerJoined();
}

}  // namespace

bool requestRemotePlanning(CTarveluneDoc& doc, IRemoteSession& session) {
  const auto shell = doc.account().shell;
  if (!shell) return true;
  // One session at a time: while one runs, its window comes up instead.
  if (shell->isSessionActive()) {
    session.showSessionWindow();
    return true;
  }
  CaseSession& caseSession = doc.session();
  if (areAllVersionsLocked(caseSession.model())) {
    const auto answer = doc.prompts().ask(
        tr("RemoteMessage",
           "All Version of this case are locked.\nYou might not be able to change anything during "
           "remote planning.\nIf you want to modify objects, please save as new version prior to "
           "remote planning.\nContinue remote planning request ?"),
        tr("RemoteMessage", "All version are locked"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) return false;
  }
  const QString user = doc.account().getUserId();
  const QString owner = caseSession.getUserID();
  const QString caseId = caseSession.getCaseID();
  std::vector<SharePartner> partners;
  shell->getListOfOnlineSharePartners(owner, caseId, partners, false);
  if (partners.empty()) {
    tellAbove(doc, tr("RemoteAssistance",
                      "Your computer is not connected to the internet,or this case is not saved "
                      "on the server or shared to someone. Please save on server and/or share to "
                      "someone. (%1,%2)")
                       .arg(owner, caseId));
    return true;
  }
  // An owner who asks is at the computer already, so only a colleague's request needs the owner
  // among the online partners.
  if (user != owner && !ownerIsOnline(partners, owner)) {
    tellAbove(doc, tr("RemoteAssistance",
                      "The owner of this case is not online.,Please inform him to go online for "
                      "remote planning."));
    return true;
  }

  DlgSelectRemotePartner dialog(doc.window().widget(), user, doc.prompts());
  if (!dialog.fillPartnerList(partners)) return false;
  if (dialog.exec() != QDialog::Accepted) return true;
  const QString partner = dialog.selectedPartnerId();
  if (partner.isEmpty()) return true;

  {
    // Lives only in this block, so the wait cursor is gone before the progress window opens.
    const CWaitCursor waiting;
    // The partner opens what is saved: a request on a case that could not be saved stops here.
    if (!doc.storage().saveCase(false, true, true)) return false;
    // Must come before the session starts: a refusal left over from an earlier request would end
    // the new wait at its first tick.
    session.resetPartner();
  }
  if (!shell->startRemoteSession(user, caseId, partner)) {
    doc.prompts().show({.text = tr("Message", "Remote control request failed.")});
    return false;
  }
  // The id stands in for the name in case the shell does not fill one in.
  QString partnerName = partner;
  shell->getUserName(partner, partnerName);
  // Blocks here while events go on being handled; the partner's answer is read from `session`
  // afterwards.
  const bool gaveUp = waitForPartner(doc, session, partnerName);
  // A refusal has ended the session already where its message came.
  if (gaveUp || (session.partnerRefused() && shell->isSessionActive())) shell->endSession();
  if (session.partnerRefused()) {
    doc.prompts().infoSlot(tr("Remote_Control", "Your remote partner refused to assist you"), {},
                           true);
  }
  return false;
}

void addRemotePlanningCommand(CTarveluneDoc& doc, IRemoteSession& session) {
  // The handler keeps references to both objects, so they must outlive the registered command. It
  // drops the result of the request and stops in either case.
  doc.commands().add({oxaGuiCommand::RemoteAssistance, [&doc, &session](Command&) {
                        doc.help().showHelpIfEnabled(oxaGuiCommand::RemoteAssistance);
                        requestRemotePlanning(doc, session);
                        return Ending::Stop;
                      }});
}
