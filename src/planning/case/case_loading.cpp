/*
 * Brings a case that was just read into its start state by running the hooks of each stage in a
 * fixed order, with steps of its own between them. Account settings are applied before the hooks
 * that follow, the mode is settled between the views and their details, and the warning about
 * surfaces comes just before the last stage. The title is worked out separately, from the case's
 * owner and what the shell reports.
 */
#include "planning/case/case_loading.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "comm/shell_interface.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "storage/case_identity.h"
#include "support/dental/object_names.h"
#include "support/prompts/user_prompts.h"
#include "volume/volume_data.h"

namespace {

constexpr int kStartHelp = 8;

}  // namespace

bool CaseLoading::setupAfterLoad(int wantedSliceViewMode) {
  if (!viewsAreReady()) return false;
  // Set before the first stage runs, because hooks read it back through wantedSliceViewMode.
  m_wantedSliceViewMode = wantedSliceViewMode;

  run(LoadStage::Start);
  applyAccountSettings();
  run(LoadStage::Account);
  run(LoadStage::Arch);
  m_doc.session().options().m_bShowImplicitPlanes = false;
  run(LoadStage::Surfaces);
  run(LoadStage::Implants);
  run(LoadStage::DisplayOptions);
  run(LoadStage::Views);
  settleMode();
  run(LoadStage::Details);

  m_doc.ui().request(Refresh::BottomToolbar | Refresh::Menus | Refresh::RenderAll);
  reportSurfacesWithoutMesh();
  run(LoadStage::Shown);
  return true;
}

void CaseLoading::refreshAfterVolumeLoad() {
  run(LoadStage::VolumeShown);
  m_doc.ui().request(Refresh::RenderAll);
}

void CaseLoading::applyAccountSettings() {
  AccountSettings& account = m_doc.account();
  if (!account.loadFromShell()) return;

  const QString notation = account.getSetting("DentalNotationScheme");
  if (account.edition.isFaltrumEdition() && !notation.isEmpty()) {
    // Every scheme other than "2" is passed on as 1, while an empty setting runs no command.
    m_doc.executeCommand(oxaGuiCommand::DentalNotationScheme, notation == "2" ? 2 : 1);
  }
  if (account.isSet("OverridePlaneVisibility")) {
    CaseOptions& options = m_doc.session().options();
    // Each flag takes the result of isSet, so a plane that the account does not set is switched
    // off rather than left as it was.
    options.m_bShowImplicitPlaneAx = account.isSet("ShowImplicitPlaneAx");
    options.m_bShowImplicitPlaneCo = account.isSet("ShowImplicitPlaneCo");
    options.m_bShowImplicitPlaneSa = account.isSet("ShowImplicitPlaneSa");
  }
}

// Such a surface is kept: its side file may only be missing for now, and deleting it would make
// the next save lose it for good.
void CaseLoading::reportSurfacesWithoutMesh() {
  QStringList missing;
  for (const oxaPolyData* surface :
       m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    if (surface->getMesh()) continue;
    missing << QString::fromStdString(getObjectDescription(getObjectUserDataName(surface)));
  }
  if (missing.isEmpty()) return;
  m_doc.prompts().warn(
      QCoreApplication::translate(
          "Message",
          "These surfaces could not be loaded and are not shown. They stay part of the case:") +
      "\n\n" + missing.join('\n'));
}

void CaseLoading::settleMode() {
  CaseSession& session = m_doc.session();
  const bool locked = session.isVersionLocked();
  // A locked version is shown read-only through the active mode alone, since setActiveMode does
  // not touch the chosen mode in m_nMode. The last argument makes the tools refresh even when the
  // mode stays the same.
  session.setActiveMode(locked ? kReadOnlyMode : session.getMode(), true, true);
  if (locked) {
    m_doc.help().hideHelpWindow();
  } else {
    m_doc.help().showHelpForMode(kStartHelp);
  }
}

void CaseLoading::updateCaseTitle() {
  CaseSession& session = m_doc.session();
  const AccountSettings& account = m_doc.account();
  const QString user = account.getUserId();
  const QString owner = session.getUserID();

  QString name;
  if (account.shell && owner == user) {
    name = session.model().getOwnersDescription();
  } else if (account.shell && !owner.isEmpty() && account.shell->ensureConnected()) {
    if (hasVolumes(session.model()))
      account.shell->getCaseAlias(user, session.getCaseID(), owner, name);
    QString permissions;
    if (account.shell->getCasePermissions(user, session.getCaseID(), owner, permissions) &&
        !permissions.contains("Edit")) {
      // setMode replaces the chosen mode as well as the active one, whereas settleMode changes
      // only the active one.
      session.setMode(kReadOnlyMode, false, true);
    }
  }
  // Without a shell, for example, another owner's case is titled Anonymous, and the user's own
  // case takes the patient's name from its first volume.
  if (name.isEmpty())
    name = owner != user ? "Anonymous" : getFirstVolumePatientName(session.model());
  // The description keeps an empty given name's place with a second blank.
  session.setCaseTitle(name.simplified());
}
