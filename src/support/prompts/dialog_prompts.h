#pragma once

#include <QPointer>
#include <functional>

#include "support/prompts/user_prompts.h"

/// Prompts as Qt's dialogs. Each message also goes to the diagnostics.
class DialogPrompts final : public UserPrompts {
 public:
  void setMainWindow(QWidget* window) { m_mainWindow = window; }
  /// The title of boxes that bring none, which one edition sets.
  void setDefaultTitle(QString title) { m_defaultTitle = std::move(title); }
  /// Runs before every prompt: it hides the splash screen, behind which a box would be lost.
  void setBeforePrompt(std::function<void()> action) { m_beforePrompt = std::move(action); }
  /// With nobody to answer, as in a batch run or while PRINT_SLICES is set, nothing is shown: every
  /// box answers `NoButton` and every file chooser is cancelled.
  void setUnattended(bool unattended) { m_unattended = unattended; }

  PromptAnswer show(const Prompt& prompt) override;
  QStringList chooseFiles(const FileRequest& request) override;
  QString chooseFromMenu(const MenuRequest& request) override;
  std::optional<QString> askText(const TextRequest& request) override;

 protected:
  /// In the user's settings, beside the window's.
  void storeOpenFolder(const QString& folder) override;
  QString storedOpenFolder() const override;

 private:
  bool prepareToPrompt();
  QMessageBox* createMessageBox(const Prompt& prompt) const;

  QPointer<QWidget> m_mainWindow;
  QString m_defaultTitle;
  std::function<void()> m_beforePrompt;
  bool m_unattended = false;
};

/// Gives `widget` its preferred size in the middle of the screen that shows `reference`, or of the
/// screen under the mouse when that is null.
void centerOnScreen(QWidget& widget, const QWidget* reference);
