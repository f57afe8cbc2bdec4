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
  /// At most `height` high, its title and button with it: a longer text scrolls. 0 for no limit.
  /// It never gets lower than a few lines.
  void setMostHeight(int height);
  int mostHeight() const { return m_mostHeight; }

  /// Folded, only its title shows, which a click unfolds: its text and close button wait. It
  /// keeps its text all the while.
  void setFolded(bool folded);
  bool isFolded() const { return m_folded; }
  /// How large it is unfolded, its frame with it.
  QSize unfoldedSize() const;
  int unfoldedWidth() const { return unfoldedSize().width(); }
  /// What it says, folded or not.
  QString plainText() const;

  /// The command whose help is shown.
  oxaGuiCommand command() const { return m_command; }
  void setCommand(oxaGuiCommand command) { m_command = command; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void fitText();

  QLabel* m_title;
  QTextEdit* m_text;
  QWidget* m_closeButton;
  /// As high as the text asks, and as high as it may be.
  int m_textHeight = 0;
  int m_mostHeight = 0;
  QPoint m_dragPosition;
  Mode m_mode = kHelp;
  bool m_folded = false;
  oxaGuiCommand m_command = oxaGuiCommand::NoGuiCommand;
};
