/*
 * Records what the link to the shell reports to the application, and gives it the user and case
 * ids that the test has set. A greeting can change the user id that is handed out later; the case
 * id changes only when the test sets it. Posted events are kept, not carried out.
 */
#pragma once

#include <vector>

#include "comm/shell_client.h"
#include "support/commands/application_event.h"

/// The application as the link to the shell sees it, without a window.
struct FakeShellClient final : IShellClient {
  QString userId = "356";
  QString userDescription;
  QString caseId;
  int disconnections = 0;
  bool pendingSessionEntry = false;
  std::vector<std::unique_ptr<CTarveluneEvent>> events;

  QString getUserId() const override { return userId; }
  QString getCaseId() const override { return caseId; }
  void shellGreeted(const ShellGreeting& greeting) override {
    // A field missing from the greeting keeps its former value, while one present but empty
    // replaces it.
    userId = greeting.userId.value_or(userId);
    userDescription = greeting.userDescription.value_or(userDescription);
  }
  void pipeDisconnected() override { ++disconnections; }
  void postShellEvent(std::unique_ptr<CTarveluneEvent> event, int) override {
    events.push_back(std::move(event));
  }
  void setPendingSessionEntry() override { pendingSessionEntry = true; }
  QWidget* waitDialogParent() const override { return nullptr; }
  bool saveVolumeViewImage(const QString&, int) override { return false; }
  bool saveMainWindowImage(const QString&, int) override { return false; }
};
