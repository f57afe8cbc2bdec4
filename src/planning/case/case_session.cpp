/*
 * Owns the open case's document and its settings XML, and keeps the state around them: mode, jaw,
 * title, path and modified flag. Resetting the case or changing its jaw or mode runs hooks,
 * through which other code follows along; those that run before a change still find the old state,
 * those after it the new one. The commands registered here act on the same state, and the router's
 * hook marks the case as modified after a modifying command.
 */
#include "planning/case/case_session.h"

#include <tinyxml2.h>

#include <QDir>
#include <ranges>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/application_services.h"
#include "planning/case/case_status.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"

namespace {

constexpr char kEmptySettingsXml[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><oxaRoot><Notes/><Status/><General/></oxaRoot>)";

template <class Number>
std::optional<Number> numberIn(const QString& text) {
  Number value{};
  // Text that readNumber rejects becomes an empty optional, so callers can tell it from a stored
  // 0.
  return readNumber(text, value) ? std::optional(value) : std::nullopt;
}

}  // namespace

// Commands are registered during construction, so the owning object must already have its command
// router when it builds the session.
CaseSession::CaseSession(CTarveluneDoc& doc)
    : m_doc(doc),
      m_pCaseModel(std::make_unique<oxaDocument>()),
      m_settingsXml(std::make_unique<tinyxml2::XMLDocument>()) {
  m_settingsXml->Parse(kEmptySettingsXml);
  addCommands();
}

// Defined here, where both types held by unique_ptr are complete, as deleting them requires.
CaseSession::~CaseSession() = default;

void CaseSession::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.afterModifyingCommand.add([this] { SetModifiedFlag(true); });
  commands.add({oxaGuiCommand::CancelCase, [this](Command&) {
                  // Cleared before closing, so that the window finds no unsaved changes.
                  SetModifiedFlag(false);
                  m_doc.window().close();
                  return Ending::StopWithTrue;
                }});
  commands.add({oxaGuiCommand::SetJawType, [this](Command&) {
                  setCurrentJaw(isUpperJaw() ? kLowerJaw : kUpperJaw);
                  return Ending::Finish;
                }});
  commands.addSwitch(
      oxaGuiCommand::AutoSave, [this] { return m_options.m_bAutoSave; },
      [this](bool on) { m_options.m_bAutoSave = on; });
  addCaseStatusCommands(m_doc);
}

void CaseSession::SetModifiedFlag(bool modified) {
  m_bModified = modified;
  // Clearing the flag also clears these three notes of what has happened; setting it leaves them
  // as they are.
  if (!modified) m_templateComputed = m_objectsMoved = m_changedVersionLeft = false;
}

void CaseSession::resetDocument() {
  // Runs while the document still holds its objects, so hooks can let go of them before they are
  // destroyed.
  beforeReset();
  m_pCaseModel->currentVersion = -1;
  m_pCaseModel->Destroy();
  m_pCaseModel->removedObjects.Destroy();
  m_settingsXml->Parse(kEmptySettingsXml);
}

void CaseSession::removeAllFromViews() {
  // The views drop their share first, because resetDocument destroys the objects that they show.
  onRemoveFromViews();
  resetDocument();
}

void CaseSession::setFilePath(const QString& path) {
  // Redundant parts are resolved first, so "a//b/../c" is kept as "a/c", with backslashes on
  // Windows.
  m_filePath = QDir::toNativeSeparators(QDir::cleanPath(path));
}

void CaseSession::setCaseTitle(const QString& name) {
  // The file name is read at this moment, so a later change of it shows only after the title is
  // set again.
  m_caseTitle = "(" + m_doc.application().getCaseFileName() + ") " + name;
  m_doc.ui().request(Refresh::Title);
}

void CaseSession::setMode(int mode, bool resetCameras, bool refreshTools) {
  m_nMode = mode;
  setActiveMode(mode, resetCameras, refreshTools);
}

void CaseSession::setActiveMode(int mode, bool resetCameras, bool refreshTools) {
  // Asking for the mode already active does nothing, camera reset included, unless the tools are
  // to be refreshed.
  if (mode == m_nActiveMode && !refreshTools) return;
  m_nActiveMode = mode;
  if (refreshTools) onRefreshTools();
  if (resetCameras) onResetCameras();
}

int CaseSession::getActiveVersionIndex() const {
  return m_pCaseModel->getCurrentVersionLayer()->m_layer_index;
}

bool CaseSession::isVersionLocked() const {
  const ON_Layer* version = m_pCaseModel->peekCurrentVersionLayer();
  // Without a layer for the current version the case counts as unlocked.
  return version && version->m_locked;
}

oxaPolyData* CaseSession::findObjectByName(const QString& name) const {
  const auto surfaces = m_pCaseModel->getPolyDataList(Scope::CurrentVersion);
  // The search runs from the end, so of several surfaces with the same name the last in the list
  // wins.
  for (oxaPolyData* surface : surfaces | std::views::reverse) {
    if (getObjectUserDataNameW(surface) == name) return surface;
  }
  return nullptr;
}

void CaseSession::setCurrentJaw(int jaw) {
  // Choosing the current jaw again runs no hooks and requests no refresh.
  if (jaw == m_nCurrentJaw) return;
  beforeJawChange();
  m_nCurrentJaw = jaw;
  afterJawChange();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::TopToolbar | Refresh::RenderAll);
}

bool CaseSession::setCaseIntAttribute(int value, const AttributeKey& key) {
  return m_pCaseModel->setCaseAttribute(QString::number(value), key);
}

bool CaseSession::setCaseDoubleAttribute(double value, const AttributeKey& key) {
  return m_pCaseModel->setCaseAttribute(formatNumber(value), key);
}

std::optional<int> CaseSession::caseInt(const AttributeKey& key) const {
  return numberIn<int>(m_pCaseModel->caseAttributeText(key));
}

std::optional<double> CaseSession::caseDouble(const AttributeKey& key) const {
  return numberIn<double>(m_pCaseModel->caseAttributeText(key));
}

QString CaseSession::getCaseID() const { return m_pCaseModel->caseAttributeText("caseID"); }
QString CaseSession::getUserID() const { return m_pCaseModel->caseAttributeText("UserID"); }
