/*
 * Reduces the convenience calls to a Prompt for the virtual show(), and works out where file
 * choosers start. That choice draws on the case folder, which its current owner supplies through a
 * callback, and on the folder last remembered, which a subclass may store beyond the run.
 */
#include "support/prompts/user_prompts.h"

#include <QDir>
#include <QFileInfo>

#include "support/files/platform.h"

void UserPrompts::infoSlot(const QString& msg, const QString& title, bool bModal,
                           bool bShowNotRepeat, bool* pbRepeatValue) {
  const PromptAnswer answer =
      show({.text = msg, .title = title, .modal = bModal, .offerNotToRepeat = bShowNotRepeat});
  // Written only after a modal box that made the offer, since other boxes bring back no tick. The
  // sense is reversed: a ticked "don't show" stores false.
  if (bModal && bShowNotRepeat && pbRepeatValue) *pbRepeatValue = !answer.doNotRepeat;
}

void UserPrompts::debugSlot(const QString& text) {
  show({.text = text, .title = "Tarvelune Internal Info:", .staysOnTop = true});
}

void UserPrompts::handleDicomReadError(const QString& message, const QString& title) {
  infoSlot(message, title, true);
}

void UserPrompts::showTimedMessageBox(const QString& message, const QString& title,
                                      int milliseconds) {
  show({.text = message, .title = title, .modal = false, .closeAfterMilliseconds = milliseconds});
}

QMessageBox::StandardButton UserPrompts::showCenteredInfoBox(const QString& title,
                                                             const QString& text,
                                                             QMessageBox::StandardButtons buttons,
                                                             QWidget* parent, bool atCursor) {
  return show({.text = text,
               .title = title,
               .buttons = buttons,
               .atCursor = atCursor,
               .parent = parent})
      .button;
}

void UserPrompts::warn(const QString& text, const QString& title) {
  show({.text = text, .title = title, .icon = QMessageBox::Warning});
}

void UserPrompts::critical(const QString& text, const QString& title, const QString& reason) {
  show({.text = text, .title = title, .icon = QMessageBox::Critical, .informativeText = reason});
}

// NoButton can come back although it was not among the choices, for instance when nobody is there
// to answer, so callers must not take "not No" for Yes.
QMessageBox::StandardButton UserPrompts::ask(const QString& text, const QString& title,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
  return show({.text = text,
               .title = title,
               .icon = QMessageBox::Question,
               .buttons = buttons,
               .defaultButton = defaultButton})
      .button;
}

void showCrashLocation(UserPrompts& prompts, const QString& location) {
  if (!qEnvironmentVariableIsSet("TL_findCrashUI")) return;
  // One count for all locations: "main" and then "load" give the titles "main (1)" and "load (2)".
  static int counter = 0;
  prompts.infoSlot("location=" + location, location + QString(" (%1)").arg(++counter));
}

// The callback is kept and run anew at each request, so what it uses must live until the release
// or until another owner takes over.
void UserPrompts::setCaseFolder(const void* owner, std::function<QString()> folder) {
  m_caseFolderOwner = owner;
  m_caseFolder = std::move(folder);
}

void UserPrompts::releaseCaseFolder(const void* owner) {
  // An earlier owner that releases late must not remove its successor's folder: after A sets, B
  // sets and A releases, B's stays.
  if (owner != m_caseFolderOwner) return;
  m_caseFolderOwner = nullptr;
  m_caseFolder = nullptr;
}

void UserPrompts::rememberOpenFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  // Made absolute, because a relative path would mean another place in a run with a different
  // working folder.
  m_openFolder = QFileInfo(folder).absoluteFilePath();
  storeOpenFolder(m_openFolder);
}

namespace {

bool isDirectory(const QString& folder) {
  return !folder.isEmpty() && QFileInfo(folder).isAbsolute() && QFileInfo(folder).isDir();
}

bool isWithin(const QString& folder, const QString& root) {
  const QString inner = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString outer = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
  // The added slash keeps siblings apart: "/data/cases2" is not within "/data/cases".
  return inner == outer || inner.startsWith(outer + '/');
}

}  // namespace

// Each candidate is checked again here, as a folder may have vanished since it was set. The stored
// one is read only when this run remembers none that still exists.
QString UserPrompts::openFolder() const {
  const QString ofCase = m_caseFolder ? m_caseFolder() : QString();
  if (isDirectory(ofCase) && !isWithin(ofCase, getDataRoot())) return ofCase;
  if (isDirectory(m_openFolder)) return m_openFolder;
  if (const QString stored = storedOpenFolder(); isDirectory(stored)) return stored;
  return QDir::homePath();
}

// A relative start never counts as whole. With "/scans" as the open folder, opening "jaw.stl"
// starts at "/scans/jaw.stl"; saving "/gone/plan.pdf" with the case in "/cases/7" proposes
// "/cases/7/plan.pdf". The proposed file itself need not exist, only its folder.
FileRequest UserPrompts::placed(FileRequest request) const {
  const QFileInfo start(request.start);
  const bool folderKind = request.kind == FileRequest::Folder;
  // A folder that exists, or a file in one.
  if (start.isAbsolute() && (start.isDir() || (!folderKind && start.absoluteDir().exists())))
    return request;
  const bool opens =
      request.kind == FileRequest::OpenFile || request.kind == FileRequest::OpenFiles;
  QString fallback;
  if (opens) {
    fallback = openFolder();
  } else {
    // Saving and choosing a folder may start inside the data root, unlike opening, and ignore the
    // remembered folder.
    fallback = m_caseFolder ? m_caseFolder() : QString();
    if (!isDirectory(fallback)) fallback = QDir::homePath();
  }
  // For a folder request the last part of the missing path is dropped, as it names no file.
  const QString name = folderKind || request.start.isEmpty() ? QString() : start.fileName();
  request.start = name.isEmpty() ? fallback : QDir(fallback).filePath(name);
  return request;
}
