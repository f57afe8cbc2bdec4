#include "dialogs/remote/remote_session_choice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "comm/shell_interface.h"
#include "support/prompts/user_prompts.h"

struct DlgChooseRemoteSession::RemoteSessionEntry {
  QString caseId;
  QString remoteUserId;
  QString sessionId;
};

namespace {

constexpr int kEntryRole = Qt::UserRole;

QString choiceText(const char* text) {
  return QCoreApplication::translate("DlgChooseRemoteSessionClass", text);
}

QFont sizedFont(const QFont& base, const QString& family = {}) {
  QFont font = base;
  if (!family.isEmpty()) font.setFamily(family);
  font.setPointSize(12);
  return font;
}

}  // namespace

DlgChooseRemoteSession::DlgChooseRemoteSession(IRemoteSessionHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_host(host) {
  setObjectName("DlgChooseRemoteSessionClass");
  setWindowTitle(choiceText("Select Remote Session"));
  resize(523, 236);
  m_list = new QListWidget;
  m_list->setObjectName("listWidget");
  m_list->setFont(sizedFont(m_list->font()));
  m_reject = new QPushButton(choiceText("Reject Assistance"));
  m_reject->setObjectName("rejectAssistance");
  m_enter = new QPushButton(choiceText("Give Assistance"));
  m_enter->setObjectName("enterSession");
  for (QPushButton* button : {m_reject, m_enter}) {
    button->setFont(sizedFont(button->font(), "Tahoma"));
    button->setEnabled(false);
  }
  auto* layout = new QFormLayout(this);
  layout->setSpacing(6);
  layout->setContentsMargins(11, 11, 11, 11);
  layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  layout->addRow(m_list);
  layout->addRow(m_reject, m_enter);

  connect(m_enter, &QPushButton::clicked, this, &DlgChooseRemoteSession::enterSession);
  connect(m_reject, &QPushButton::clicked, this, &DlgChooseRemoteSession::rejectSession);
  connect(m_list, &QListWidget::itemClicked, this, &DlgChooseRemoteSession::itemClicked);
  connect(m_list, &QListWidget::itemSelectionChanged, this,
          &DlgChooseRemoteSession::itemSelChanged);
}

DlgChooseRemoteSession::~DlgChooseRemoteSession() {
  while (m_list->count() > 0) removeEntry(0);
}

int DlgChooseRemoteSession::requestCount() const { return m_list->count(); }

DlgChooseRemoteSession::RemoteSessionEntry* DlgChooseRemoteSession::entryAt(int row) const {
  QListWidgetItem* item = m_list->item(row);
  return item ? reinterpret_cast<RemoteSessionEntry*>(item->data(kEntryRole).toULongLong())
              : nullptr;
}

void DlgChooseRemoteSession::removeEntry(int row) {
  std::unique_ptr<RemoteSessionEntry> entry(entryAt(row));
  delete m_list->takeItem(row);
}

void DlgChooseRemoteSession::fillRemoteSessionList(const QString& caseId,
                                                   const QString& remoteUserId,
                                                   const QString& sessionId) {
  auto entry =
      std::make_unique<RemoteSessionEntry>(RemoteSessionEntry{caseId, remoteUserId, sessionId});
  QString name = "uname";
  QString alias = "alias";
  if (zarn::ICommObject* shell = m_host.shell()) {
    shell->getUserName(remoteUserId, name);
    shell->getCaseAlias(m_host.userId(), caseId, remoteUserId, alias);
  }
  auto* item = new QListWidgetItem(name + " " + alias);
  item->setData(kEntryRole,
                QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(entry.release())));
  m_list->addItem(item);
}

void DlgChooseRemoteSession::enter(int row) {
  const RemoteSessionEntry& entry = *entryAt(row);
  m_host.participate();
  if (zarn::ICommObject* shell = m_host.shell()) {
    shell->applyConnectionSettings(entry.sessionId, m_host.userId(), entry.remoteUserId, true);
    shell->queueRemoteMessage("enterSession=" + m_host.userId().toStdString() + '\0', false);
  }
  removeEntry(row);
  hide();
}

void DlgChooseRemoteSession::enterSession() {
  const int row = m_list->currentRow();
  const RemoteSessionEntry* entry = entryAt(row);
  if (!entry) return;
  UserPrompts& prompts = m_host.prompts();
  if (entry->caseId == m_host.openCaseId()) {
    prompts.infoSlot(QCoreApplication::translate(
        "Message",
        "Remote Assistance on a case already open. Your local changes to this case will be lost."));
    enter(row);
    itemSelChanged();
    return;
  }
  const zarn::ICommObject* shell = m_host.shell();
  if (shell && shell->isSessionActive() &&
      prompts.show({.text = QCoreApplication::translate(
                        "Remote", "You are already active in another session. Change Sessions ?"),
                    .title = QCoreApplication::translate("Remote", "Tarvelune "),
                    .icon = QMessageBox::Question,
                    .buttons = QMessageBox::Yes | QMessageBox::No,
                    .parent = this})
              .button != QMessageBox::Yes) {
    return;
  }
  if (prompts
          .show({.text = QCoreApplication::translate(
                     "Message", "Save current document and a give assistance on another case ?."),
                 .title = QCoreApplication::translate("Message", "Tarvelune "),
                 .icon = QMessageBox::Question,
                 .buttons = QMessageBox::Yes | QMessageBox::No,
                 .parent = this})
          .button == QMessageBox::Yes) {
    // An own case whose save failed is not left for another: its changes would be lost.
    const bool saved = m_host.openCaseOwner() != m_host.userId() || m_host.saveOpenCase();
    if (!saved) {
      prompts.infoSlot(QCoreApplication::translate(
          "Message", "The case could not be saved. It is not possible to give assistance."));
    } else if (m_host.openSessionCase(entry->caseId)) {
      enter(row);
    } else {
      prompts.infoSlot(QCoreApplication::translate(
          "Message",
          "The case could not be found on the local computer. It is not possible to give "
          "assistance."));
    }
  }
  itemSelChanged();
}

void DlgChooseRemoteSession::rejectSession() {
  const int row = m_list->currentRow();
  const RemoteSessionEntry* entry = entryAt(row);
  if (!entry) return;
  if (zarn::ICommObject* shell = m_host.shell()) {
    shell->applyConnectionSettings(entry->sessionId, m_host.userId(), entry->remoteUserId, true);
    shell->queueRemoteMessage("rejectSession=" + m_host.userId().toStdString() + '\0', false);
  }
  removeEntry(row);
  itemSelChanged();
}

void DlgChooseRemoteSession::itemClicked(QListWidgetItem* item) {
  if (m_list->row(item) >= 0) m_enter->setEnabled(true);
}

void DlgChooseRemoteSession::itemSelChanged() {
  const bool any = m_list->count() > 0;
  m_enter->setEnabled(any);
  m_reject->setEnabled(any);
  if (!any) hide();
}

void DlgChooseRemoteSession::closeEvent(QCloseEvent* event) {
  event->accept();
  hide();
}
