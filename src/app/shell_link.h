#pragma once

#include "comm/shell_client.h"
#include "comm/shell_interface.h"
#include "comm/web_uploads.h"

class CTarveluneApp;

/// The application's side of the link to the shell.
class ShellLink final : public IShellClient {
 public:
  explicit ShellLink(CTarveluneApp& app) : m_app(app) {}
  ~ShellLink() override;

  /// Greets the shell and takes in the account's settings. Without "-p=" the account has no shell.
  void connectShell();
  /// Asks whether the case has a newer save; if so, an event follows.
  void checkNewSave();
  /// Tries three times over four seconds, and then tells the user.
  bool isShellAlive();
  /// Does nothing while there is no connection.
  std::weak_ptr<zarn::IPtToShellInterface> shellInterface() const { return m_interface; }

  QString getUserId() const override;
  QString getCaseId() const override;
  void shellGreeted(const ShellGreeting& greeting) override;
  void pipeDisconnected() override { isShellAlive(); }
  void postShellEvent(std::unique_ptr<CTarveluneEvent> event, int priority) override;
  void setPendingSessionEntry() override;
  QWidget* waitDialogParent() const override;
  bool saveVolumeViewImage(const QString& path, int longerSide) override;
  bool saveMainWindowImage(const QString& path, int width) override;

 private:
  CTarveluneApp& m_app;
  /// The connection's last upload is waited for when the link goes.
  WebUploads m_uploads;
  std::shared_ptr<zarn::PtToShellInterface> m_interface =
      std::make_shared<zarn::PtToShellInterface>();
};
