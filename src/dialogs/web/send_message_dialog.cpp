#include "dialogs/web/send_message_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "comm/phi_data_control.h"
#include "comm/shell_interface.h"
#include "controls/check_box_with_text.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

class Text {
  Q_DECLARE_TR_FUNCTIONS(Dlg_SendMessage)
};

QGroupBox* groupIn(QGridLayout* grid, int row, const QString& title, const char* name,
                   const char* layoutName, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(name);
  auto* layout = new QVBoxLayout(group);
  layout->setObjectName(layoutName);
  grid->addWidget(group, row, 0);
  return group;
}

/// Cancel and Send at the right.
QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* send) {
  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("hboxLayout");
  buttons->setSpacing(6);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addSpacerItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
  buttons->addWidget(cancel);
  buttons->addWidget(send);
  return buttons;
}

}  // namespace

QString messageCaseInfo(const MessageCase& values) {
  QString systemId = values.systemId;
  systemId.remove("ID: ");
  const QString jaw = values.jaw == 0 ? Text::tr("Upper jaw") : Text::tr("Lower jaw");
  const QString patient =
      values.travexEdition ? Text::tr("Patient ID") + ": " + values.patientId.value_or(values.alias)
                           : Text::tr("Patient") + ": " + values.alias;
  return QStringList{Text::tr("Owner") + ": " + values.owner,
                     Text::tr("System ID") + ": " + systemId, Text::tr("Jaw Type") + ": " + jaw,
                     patient}
      .join('\n');
}

DlgSendMessage::DlgSendMessage(const zarn::CPHIDataControl* phi, MessageCase values,
                               zarn::ICommObject* shell, UserPrompts& prompts,
                               std::function<void()> saveCase, QWidget* parent)
    : QDialog(parent),
      m_values(std::move(values)),
      m_shell(shell),
      m_prompts(prompts),
      m_saveCase(std::move(saveCase)) {
  QGridLayout& grid = setupForm();
  const CWaitCursor wait;
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  if (phi && phi->notificationCheckBox && !phi->notificationShortText.empty()) {
    addProtectionBox(*phi, grid);
  }
  m_recipients->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fillDialog();
}

QGridLayout& DlgSendMessage::setupForm() {
  setObjectName("DlgSendMessage");
  resize(403, 677);
  setWindowTitle(tr("Send Message"));
  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");

  QGroupBox* header =
      groupIn(grid, 0, tr("Case Identification"), "groupBox_Header", "verticalLayout_3", this);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  header->setMinimumSize(0, 123);
  m_header = new QTextEdit(header);
  m_header->setObjectName("textEdit_Header");
  m_header->setEnabled(false);
  QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
  expanding.setVerticalStretch(100);
  m_header->setSizePolicy(expanding);
  header->layout()->addWidget(m_header);

  QGroupBox* message =
      groupIn(grid, 1, tr("1. Enter your Message"), "groupBox_2", "verticalLayout", this);
  m_message = new QTextEdit(message);
  m_message->setObjectName("textEdit");
  m_message->setMaximumHeight(200);
  m_message->setToolTip(tr("Please modify the text or enter any additional comment here"));
  message->layout()->addWidget(m_message);

  QGroupBox* recipients =
      groupIn(grid, 2, tr("2. Select Recipient(s)"), "groupBox", "verticalLayout_2", this);
  m_recipients = new QListWidget(recipients);
  m_recipients->setObjectName("listWidget");
  m_recipients->setSortingEnabled(true);
  recipients->layout()->addWidget(m_recipients);

  auto* spare = new QVBoxLayout;
  spare->setObjectName("vboxLayout");
  grid->addLayout(spare, 3, 0);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName("cancelButton");
  m_send = new QPushButton(tr("Send Message"), this);
  m_send->setObjectName("okButton");
  grid->addLayout(buttonRow(cancel, m_send), 4, 0);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_send, &QPushButton::clicked, this, &DlgSendMessage::accept);
  connect(m_recipients, &QListWidget::itemClicked, this, &DlgSendMessage::itemClicked);
  return *grid;
}

void DlgSendMessage::addProtectionBox(const zarn::CPHIDataControl& phi, QGridLayout& grid) {
  auto* box = new CheckBoxWithText(this);
  m_confirmation = box->checkBox();
  box->setText(QString::fromStdString(phi.notificationShortText));
  connect(m_confirmation, &QCheckBox::stateChanged, this, &DlgSendMessage::applySendRule);
  if (!phi.notificationLongText.empty())
    box->setPlainText(QString::fromStdString(phi.notificationLongText));
  box->setTitle("PHI data protection");
  grid.addWidget(box, 3, 0, 1, 1);
  grid.update();
}

void DlgSendMessage::fillDialog() {
  m_recipients->clear();
  std::vector<SharePartner> partners;
  if (m_shell)
    m_shell->getListOfOnlineSharePartners(m_values.userId, m_values.caseId, partners, true);
  for (const SharePartner& partner : partners) {
    if (partner.name.trimmed().isEmpty()) continue;
    auto* item = new QListWidgetItem(partner.name, m_recipients);
    item->setData(Qt::UserRole, partner.uid);
  }

  m_message->clear();
  m_header->clear();
  m_header->setPlainText(messageCaseInfo(m_values));
  m_send->setEnabled(false);

  if (m_recipients->count() == 0) {
    new QListWidgetItem(
        Text::tr("The list of shared people is empty\nPlease make sure that:\n- you are online\n- "
                 "the case is saved on the server\n- the case is shared with friends or the "
                 "service center\nPlease call the 'send message' function again, when the\n"
                 "mentioned requirements are fullfilled"),
        m_recipients);
    m_send->hide();
    m_message->hide();
  }
}

void DlgSendMessage::applySendRule() {
  m_send->setEnabled(!m_recipients->selectedItems().isEmpty() &&
                     (!m_confirmation || m_confirmation->isChecked()));
}

void DlgSendMessage::itemClicked(QListWidgetItem*) { applySendRule(); }

void DlgSendMessage::accept() {
  const QString message = m_message->toPlainText();
  if (message.isEmpty()) {
    m_prompts.show(
        {.text = QCoreApplication::translate("SendMessage", "Please enter your comment!"),
         .title = QCoreApplication::translate("SendMessage", "Comment"),
         .icon = QMessageBox::Critical,
         .buttons = QMessageBox::Yes,
         .parent = this});
    return;
  }
  QStringList recipients;
  for (const QListWidgetItem* item : m_recipients->selectedItems()) {
    recipients << item->data(Qt::UserRole).toString();
  }
  m_send->setEnabled(false);
  if (!recipients.isEmpty()) {
    if (m_saveCase) m_saveCase();
    if (!m_shell || !m_shell->sendEmailNotification(m_header->toPlainText(), message, recipients)) {
      // What the user wrote stays, to be sent again or copied.
      m_prompts.warn(Text::tr("The message was not sent. Your text is kept: please try again "
                              "later."),
                     tr("Send Message"));
      applySendRule();
      return;
    }
  }
  done(0);
}
