#pragma once

#include <QDialog>

#include "support/commands/gui_command.h"

class QLabel;
class QTextEdit;

/// A frameless note beside the views, which the user may drag and close.
class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  enum Mode { kHelp = 1, kInfo = 2 };

  explicit HelpWindow(QWidget* parent = nullptr);

  void setMode(Mode mode);
  void updateTitle();
  /// Shows the window. The text is HTML: escape whatever comes from a case or a user.
  void setHelpText(const QString& html);
  void hideAndReset();

  /// The command whose help is shown.
  oxaGuiCommand command() const { return m_command; }
  void setCommand(oxaGuiCommand command) { m_command = command; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QLabel* m_title;
  QTextEdit* m_text;
  QPoint m_dragPosition;
  Mode m_mode = kHelp;
  oxaGuiCommand m_command = oxaGuiCommand::NoGuiCommand;
};
