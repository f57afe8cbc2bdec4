#pragma once

#include <QString>
#include <memory>
#include <optional>

class CTarveluneEvent;
class QWidget;

/// What the shell's answer to "ready" held.
struct ShellGreeting {
  std::optional<QString> userId;
  std::optional<QString> userDescription;
  std::optional<QString> language;
};

/// What the link to the shell asks of the application. All calls come on the GUI thread.
class IShellClient {
 public:
  virtual ~IShellClient() = default;

  /// Never empty.
  virtual QString getUserId() const = 0;
  virtual QString getCaseId() const = 0;

  virtual void shellGreeted(const ShellGreeting& greeting) = 0;
  /// Comes from the event loop, so it may wait and show messages.
  virtual void pipeDisconnected() = 0;
  /// Must post the event, not handle it: the pipe is being read.
  virtual void postShellEvent(std::unique_ptr<CTarveluneEvent> event, int priority) = 0;
  /// The shell has started a remote session on the open case.
  virtual void setPendingSessionEntry() = 0;

  /// The parent of the wait dialog; may be null.
  virtual QWidget* waitDialogParent() const = 0;
  /// PNG pictures for the shell's list of cases. False when there is nothing to show.
  virtual bool saveVolumeViewImage(const QString& path, int longerSide) = 0;
  virtual bool saveMainWindowImage(const QString& path, int width) = 0;
};
