#pragma once

#include "dialogs/remote/remote_session_choice.h"

class CTarveluneDoc;

/// The program as the choice of a remote session sees it.
class RemoteSessionHost final : public IRemoteSessionHost {
 public:
  explicit RemoteSessionHost(CTarveluneDoc& doc) : m_doc(doc) {}

  zarn::ICommObject* shell() const override;
  UserPrompts& prompts() const override;
  QString userId() const override;
  QString openCaseId() const override;
  QString openCaseOwner() const override;
  bool saveOpenCase() override;
  /// Only an id of letters, digits, "-" and "_" names a folder of the user's own cases.
  bool openSessionCase(const QString& caseId) override;
  void participate() override;

 private:
  CTarveluneDoc& m_doc;
};
