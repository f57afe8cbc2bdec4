#include "dialogs/remote/remote_partner_dialog.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>

#include "support/prompts/user_prompts.h"

DlgSelectRemotePartner::DlgSelectRemotePartner(QWidget* parent, QString currentUserId,
                                               UserPrompts& prompts)
    : QDialog(parent), m_currentUserId(std::move(currentUserId)), m_prompts(prompts) {
  setObjectName("DlgSelectRemotePartnerClass");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(QCoreApplication::translate("DlgSelectRemotePartnerClass",
                                             "Select Remote Assistance Partner"));
  resize(469, 223);

  m_list = new QListView;
  m_list->setObjectName("listView");
  m_list->setModel(&m_model);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* cancel =
      new QPushButton(QCoreApplication::translate("DlgSelectRemotePartnerClass", "Cancel"));
  cancel->setObjectName("cancelButton");
  m_okButton = new QPushButton(
      QCoreApplication::translate("DlgSelectRemotePartnerClass", "Ask for Assistance"));
  m_okButton->setObjectName("okButton");
  m_okButton->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(m_okButton);
  auto* layout = new QFormLayout(this);
  layout->addRow(m_list);
  layout->addRow(buttons);

  connect(m_list, &QListView::clicked, this, &DlgSelectRemotePartner::handleClicked);
  connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &DlgSelectRemotePartner::reject);
}

bool DlgSelectRemotePartner::fillPartnerList(const std::vector<SharePartner>& partners) {
  QStringList texts;
  for (const SharePartner& partner : partners) {
    // Only the exact "false" says offline.
    if (partner.isOnline == "false" || partner.name.isEmpty() || partner.uid == m_currentUserId)
      continue;
    texts << partner.name + " " + partner.perms;
    m_partnerIds << partner.uid;
  }
  if (texts.isEmpty()) {
    m_prompts.infoSlot(QCoreApplication::translate(
        "Info", "None of your collegues who share this case is online"));
    return false;
  }
  m_model.setStringList(texts);
  m_okButton->setEnabled(false);
  return true;
}

QString DlgSelectRemotePartner::selectedPartnerId() const {
  return m_partnerIds.value(m_selectedRow);
}

QString DlgSelectRemotePartner::selectedPartnerText() const {
  return m_model.stringList().value(m_selectedRow);
}

void DlgSelectRemotePartner::handleClicked(const QModelIndex& index) {
  m_selectedRow = index.row();
  m_okButton->setEnabled(m_selectedRow >= 0);
}

void DlgSelectRemotePartner::reject() {
  m_selectedRow = -1;
  QDialog::reject();
}
