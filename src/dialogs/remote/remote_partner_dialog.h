#pragma once

#include <QDialog>
#include <QStringList>
#include <QStringListModel>
#include <vector>

#include "comm/shell_interface.h"

class QListView;
class QModelIndex;
class QPushButton;
class UserPrompts;

/// Lets the user choose, among the online colleagues who share the case, whom to ask for
/// assistance. "Ask for Assistance" waits until a row has been clicked.
class DlgSelectRemotePartner final : public QDialog {
 public:
  DlgSelectRemotePartner(QWidget* parent, QString currentUserId, UserPrompts& prompts);

  /// Lists each partner who is online, has a name and is not the current user. False, telling the
  /// user, when nobody is left.
  bool fillPartnerList(const std::vector<SharePartner>& partners);
  /// Empty while nothing is chosen.
  QString selectedPartnerId() const;
  QString selectedPartnerText() const;

  void handleClicked(const QModelIndex& index);
  void reject() override;

 private:
  QString m_currentUserId;
  UserPrompts& m_prompts;
  QStringListModel m_model;
  QStringList m_partnerIds;
  int m_selectedRow = -1;
  QListView* m_list;
  QPushButton* m_okButton;
};
