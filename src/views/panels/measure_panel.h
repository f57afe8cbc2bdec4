#pragma once

#include <QFrame>

class ClickLabel;
class ICommandSink;
class QLabel;
class QLineEdit;

/// The strip across the top of a slice view while the user measures: a prompt, then the length.
class DlgMeasure : public QFrame {
  Q_OBJECT

 public:
  DlgMeasure(ICommandSink& commands, QWidget* parent);

  void showStartPrompt();
  void showLength(const QString& millimetres);

  /// Wide enough for the prompt to wrap within the strip's height.
  QSize minimumSizeHint() const override;

 public slots:
  /// Ends measuring in all views.
  void close();

 private:
  ICommandSink& m_commands;
  QLabel* m_caption;
  QLineEdit* m_value;
  ClickLabel* m_close;
};
